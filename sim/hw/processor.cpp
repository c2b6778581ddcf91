/*
 * Simulates the processor-side devices that timing, interrupt and board-detection code touches.
 * The clock and the interrupt mask are process-wide atomics, so the static classes and the
 * platform functions at the end work on the same state, which lasts from one test to the next
 * until the Reset calls. The chip-select registers and the 16-bit timer are instead held by each
 * device object.
 */
#include "sim/hw/processor.h"

#include <atomic>
#include <cstdio>

#include "platform/regs.h"

namespace sim {
namespace {

std::atomic<uint32_t> clockNow{0};
std::atomic<uint32_t> clockStep{1};
std::atomic<bool> interruptsEnabled{true};
std::atomic<uint32_t> disableCount{0};

// IMMR: internal-register base in the upper 16 bits, part number below.
constexpr uint32_t kImmrPartNumber = 0x0050;

}  // namespace

uint32_t SystemClock::Now() { return clockNow.load(); }
// fetch_add returns the value before the step, and unsigned wrap is defined: at 0xFFFFFFFF with
// step 1 it returns 0xFFFFFFFF and leaves 0.
uint32_t SystemClock::Read() { return clockNow.fetch_add(clockStep.load()); }
void SystemClock::Set(uint32_t us) { clockNow.store(us); }
void SystemClock::Advance(uint64_t us) { clockNow.fetch_add(static_cast<uint32_t>(us)); }
void SystemClock::SetStepPerRead(uint32_t us) { clockStep.store(us); }
void SystemClock::Reset() {
  clockNow.store(0);
  clockStep.store(1);
}

bool Interrupts::Enabled() { return interruptsEnabled.load(); }
uint32_t Interrupts::DisableCount() { return disableCount.load(); }
void Interrupts::Reset() {
  interruptsEnabled.store(true);
  disableCount.store(0);
}

MemoryController::MemoryController() { SetBoardType(1); }

void MemoryController::SetBoardType(unsigned board, uint32_t waitStates) {
  // Clearing every pair first keeps a change from board 1 to board 2 from leaving the FPGA base in
  // chip select 3 as well.
  for (unsigned cs = 0; cs < kChipSelects; ++cs) br_[cs] = or_[cs] = 0;
  // Chip select 0 holds the boot flash on board 1; elsewhere it is unused.
  const uint32_t fpga = (addr::kFpgaBase & 0xFFFF8000u) | 0x1;  // valid bit
  const uint32_t option = 0xFFFE0000u | ((waitStates & 0xF) << 4);
  if (board == 1) {
    br_[0] = 0xFE000001u;
    or_[0] = 0xFE000000u;
    br_[3] = fpga;
    or_[3] = option;
  } else if (board == 2) {
    br_[0] = fpga;
    or_[0] = option;
  }
}

uint32_t* MemoryController::Reg(uint32_t addr) {
  const uint32_t offset = addr - addr::kMemCtrlBase;
  // An address below the base wraps to a huge offset, so the one range test rejects both ends.
  // Offset 0x1C passes: 28 / 8 is 3 and 28 % 8 is 4, giving or_[3].
  if (offset % 4 != 0 || offset / 8 >= kChipSelects) return nullptr;
  return offset % 8 == 0 ? &br_[offset / 8] : &or_[offset / 8];
}

uint32_t MemoryController::Read(uint32_t addr, unsigned width) {
  uint32_t* reg = Reg(addr);
  if (reg == nullptr || width != 32) return 0;
  return *reg;
}

void MemoryController::Write(uint32_t addr, unsigned width, uint32_t value) {
  uint32_t* reg = Reg(addr);
  if (reg == nullptr || width != 32) return;
  *reg = value;
  ++writes_;
}

uint32_t ControllerTimer::Read(uint32_t, unsigned) {
  ++reads_;
  const uint16_t value = count_;
  count_ = static_cast<uint16_t>(count_ + step_);
  return value;
}

void ControllerTimer::Write(uint32_t, unsigned, uint32_t) {}

}  // namespace sim

namespace platform {

uint32_t ImmrRead() { return sim::addr::kImmrBase | sim::kImmrPartNumber; }

uint32_t ExtIntDisable() {
  sim::disableCount.fetch_add(1);
  // exchange returns the previous state, so a nested disable yields 0 and its restore leaves
  // interrupts off until the outer restore passes 1.
  return sim::interruptsEnabled.exchange(false) ? 1u : 0u;
}

void ExtIntRestore(uint32_t state) { sim::interruptsEnabled.store(state != 0); }

uint32_t SystemClockGet() { return sim::SystemClock::Read(); }

}  // namespace platform
