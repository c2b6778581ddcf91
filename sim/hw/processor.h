// The processor side of the hardware stand-in: the internal-memory-map
// register, the external-interrupt mask, the microsecond system clock, the
// memory controller's chip-select registers and the controller's 16-bit
// timer.
#pragma once

#include <cstdint>

#include "sim/hw/address_map.h"
#include "sim/hw/bus.h"

namespace sim {

// The free-running microsecond clock behind platform::SystemClockGet. It
// advances deterministically: by a fixed step on every reading (1 us by
// default) and by what `delay` and tests add. It wraps at 2^32.
class SystemClock {
 public:
  static uint32_t Now();  // the value the next reading returns
  static uint32_t Read();  // returns Now(), then advances by the step
  static void Set(uint32_t us);
  static void Advance(uint64_t us);
  static void SetStepPerRead(uint32_t us);
  static void Reset();  // 0, step 1
};

// The external-interrupt mask of the processor.
class Interrupts {
 public:
  static bool Enabled();
  // Number of ExtIntDisable calls since the last reset.
  static uint32_t DisableCount();
  static void Reset();
};

// The memory controller's base (BRn) and option (ORn) registers of the
// eight chip selects, at IMMR base + 0x100 + 8n and + 0x104 + 8n. They are
// plain 32-bit registers. A board is identified by the chip select whose
// base register holds the FPGA's base address: chip select 3 on board 1,
// chip select 0 on board 2. Option register bits 7-4 hold the FPGA
// access wait states.
class MemoryController : public BusDevice {
 public:
  static constexpr unsigned kChipSelects = 8;

  MemoryController();
  // Board 1, 2, or 0 (neither chip select points at the FPGA), with the
  // wait states in the board's option register.
  void SetBoardType(unsigned board, uint32_t waitStates = 5);
  uint32_t Base(unsigned cs) const { return br_[cs]; }
  uint32_t Option(unsigned cs) const { return or_[cs]; }
  uint32_t WaitStates(unsigned cs) const { return (or_[cs] >> 4) & 0xF; }
  uint32_t Writes() const { return writes_; }

  uint32_t Read(uint32_t addr, unsigned width) override;
  void Write(uint32_t addr, unsigned width, uint32_t value) override;

 private:
  uint32_t* Reg(uint32_t addr);
  uint32_t br_[kChipSelects] = {};
  uint32_t or_[kChipSelects] = {};
  uint32_t writes_ = 0;
};

// The controller's free-running 16-bit timer at 0xFA20099C: every read
// returns the count and then advances it by the step (1 by default), so
// that it ticks between reads.
class ControllerTimer : public BusDevice {
 public:
  void Set(uint16_t count) { count_ = count; }
  void SetStep(uint16_t step) { step_ = step; }
  uint16_t Count() const { return count_; }
  uint32_t Reads() const { return reads_; }

  uint32_t Read(uint32_t addr, unsigned width) override;
  void Write(uint32_t addr, unsigned width, uint32_t value) override;

 private:
  uint16_t count_ = 0;
  uint16_t step_ = 1;
  uint32_t reads_ = 0;
};

}  // namespace sim
