// The accelerated controller's page state machine: the control register's
// commands (program a page, compare one, reset), its status, and the runs
// of bus cycles a command makes on the enabled DUTs from the block RAM's
// page buffers and address slots. The register layout and the named bits
// are in fpga_layout.h.
#include <cstring>

#include "sim/hw/fpga_controller.h"
#include "sim/hw/fpga_layout.h"
#include "sim/hw/nand_chip.h"

namespace sim {

using namespace fpga;

namespace {

// The NAND commands the state machine sends.
constexpr uint8_t kNandRead = 0x00;
constexpr uint8_t kNandReadConfirm = 0x30;
constexpr uint8_t kNandProgramSetup = 0x80;
constexpr uint8_t kNandProgramConfirm = 0x10;
constexpr uint8_t kNandReadStatus = 0x70;
constexpr uint16_t kNandStatusFail = 0x01;

uint32_t BitCount(uint32_t v) {
  uint32_t n = 0;
  for (; v != 0; v &= v - 1) ++n;
  return n;
}

}  // namespace

void FpgaController::SmReset() {
  SmRegRef(kCtrl) = 0;
  SmRegRef(kCompQ) = 0;
  SmRegRef(kBitErr) = 0;
  sm_busy_left_ = 0;
  sm_dut_busy_ = 0;
}

void FpgaController::SmControl(uint32_t value) {
  // Only the accelerated versions carry the state machine; on the others
  // the control register takes nothing and the status stays 0.
  if (!Accelerated()) return;
  if (value & kCmdReset) {
    SmReset();
    SmRegRef(kCtrl) = kCmdReset;
    return;
  }
  SmRegRef(kCtrl) = 0;
  if (value & kCmdAny) SmRun(value & kCmdAny);
}

uint32_t FpgaController::SmStatus() {
  uint32_t status = 0;
  if (faults_.reset_keeps_ctrl) status |= kStatusInReset;
  if (faults_.sm_stuck_busy) status |= kStatusBusy;
  if (sm_busy_left_ > 0) {
    --sm_busy_left_;
    return status | kStatusBusy;
  }
  status |= static_cast<uint32_t>(sm_dut_busy_ | faults_.dut_stuck_busy) << kStatusDutBusyShift;
  return status & kStatusBits;
}

unsigned FpgaController::SmWidth() const {
  return ((SmReg(kCount) >> kCountWidthShift) & kCountWidthMask) == kCountWidth8 ? 8 : 16;
}

uint32_t FpgaController::SmUnits() const { return SmReg(kStart) & kStartUnits; }

bool FpgaController::SmOwnsBus(bool* cle_ok, bool* ale_ok) const {
  const uint32_t sw1 = SmReg(kSwitch1);
  const uint32_t sw2 = SmReg(kSwitch2);
  const uint32_t opt = SmReg(kPinOpt);
  // Lines the state machine drives for CLE and ALE, by its pin options.
  uint32_t cle_line = (opt & kPinOptCleA29) ? 29 : 17;
  uint32_t ale_line = (opt & kPinOptAleA30) ? 30 : (opt & kPinOptAleA28) ? 28 : 18;
  if (wiring_.legacy) {
    cle_line = wiring_.cle_line;
    ale_line = wiring_.ale_line;
  }
  *cle_ok = (sw2 & wiring_.CleBit()) != 0 && cle_line == wiring_.cle_line;
  *ale_ok = (sw2 & wiring_.AleBit()) != 0 && ale_line == wiring_.ale_line;
  return sw1 != 0;
}

uint32_t FpgaController::BufferBase(bool second) const {
  return second ? (FpgaRevision() >= 4 ? kSecondBufferRev4 : kSecondBufferRev3) : 0u;
}

uint16_t FpgaController::BufferUnit(bool second, uint32_t unit) const {
  const uint32_t base = BufferBase(second);
  const unsigned width = SmWidth();
  const uint32_t byte = base + unit * (width / 8);
  if (byte >= kBramBytes) return bus_hold_;
  const uint32_t word = Word(byte / 4);
  if (width == 16) return static_cast<uint16_t>((byte & 2) ? word & 0xFFFFu : word >> 16);
  return static_cast<uint16_t>((word >> (24 - 8 * (byte & 3))) & 0xFFu);
}

const uint16_t* FpgaController::BufferUnits(bool second) {
  const uint32_t units = SmUnits();
  const uint32_t base = BufferBase(second);
  if (SmWidth() == 16 && base + 2 * units <= kBramBytes) return bram_.data() + base / 2;
  // Kept from one command to the next while the block RAM and the layout
  // stay the same (a blank check compares every page with one buffer).
  const BufferKey key{bram_writes_, base, units, SmWidth()};
  if (buffer_valid_ && key == buffer_key_) return buffer_units_.data();
  buffer_key_ = key;
  buffer_valid_ = true;
  buffer_units_.resize(units);
  for (uint32_t u = 0; u < units; ++u) buffer_units_[u] = BufferUnit(second, u);
  return buffer_units_.data();
}

void FpgaController::SmRun(uint32_t command) {
  ++sm_commands_;
  SmRegRef(kCompQ) = 0;
  SmRegRef(kBitErr) = 0;
  sm_dut_busy_ = 0;
  sm_busy_left_ = sm_busy_polls_;
  unsigned mask = 0;
  for (unsigned n = 0; n < 4; ++n)
    if (DutEnabled(n) && !dies_[n].empty()) mask |= 1u << n;
  const bool second = (SmReg(kStart) & kStartSecond) != 0;
  if (command & kCmdProgram)
    SmProgram(mask, second);
  else
    SmCompare(mask, second);
}

void FpgaController::SmCommandCycle(unsigned dut_mask, uint8_t command) {
  bool cle_ok = false;
  bool ale_ok = false;
  if (!SmOwnsBus(&cle_ok, &ale_ok)) return;
  for (unsigned n = 0; n < 4; ++n)
    if (dut_mask & (1u << n)) ChipWrite(n, cle_ok ? Cycle::kCommand : Cycle::kData, command);
}

void FpgaController::SmAddress(unsigned dut_mask, bool second) {
  bool cle_ok = false;
  bool ale_ok = false;
  if (!SmOwnsBus(&cle_ok, &ale_ok)) return;
  const uint32_t cycles = SmReg(kCount) & kCountAddrCycles;
  const uint32_t slot = (kSlotByteOff / 4) + (second ? 8u : 0u);
  const unsigned count = cycles < 8 ? cycles : 8;
  // Slot word k holds cycle k's byte of DUT n in bits 8n .. 8n + 7. The
  // DUTs' cycles are independent: DUT by DUT, as one run where a chip can.
  for (unsigned n = 0; n < 4; ++n) {
    if ((dut_mask & (1u << n)) == 0) continue;
    uint8_t bytes[8];
    for (unsigned k = 0; k < count; ++k) bytes[k] = static_cast<uint8_t>(Word(slot + k) >> (8 * n));
    NandChip* chip = fast_ && ale_ok ? single_[n] : nullptr;
    if (chip != nullptr && chip->AddressRun(bytes, count)) continue;
    for (unsigned k = 0; k < count; ++k) ChipWrite(n, ale_ok ? Cycle::kAddress : Cycle::kData, bytes[k]);
  }
}

void FpgaController::SmWaitReady(unsigned dut_mask) {
  for (unsigned n = 0; n < 4; ++n) {
    if ((dut_mask & (1u << n)) == 0) continue;
    if (!RunDutUntilIdle(n)) sm_dut_busy_ = static_cast<uint8_t>(sm_dut_busy_ | (1u << n));
  }
}

void FpgaController::SmProgram(unsigned dut_mask, bool second) {
  bool cle_ok = false;
  bool ale_ok = false;
  if (!SmOwnsBus(&cle_ok, &ale_ok)) return;
  const uint32_t data_mask = SmReg(kSwitch1);
  SmCommandCycle(dut_mask, kNandProgramSetup);
  SmAddress(dut_mask, second);
  const uint32_t units = SmUnits();
  const uint16_t* buffer = BufferUnits(second);
  // The data lines the state machine does not drive read 0.
  const uint16_t* data = buffer;
  if (SmWidth() != 16 || (data_mask & 0xFFFFu) != 0xFFFFu) {
    read_units_.resize(units);
    for (uint32_t u = 0; u < units; ++u) read_units_[u] = static_cast<uint16_t>(buffer[u] & data_mask);
    data = read_units_.data();
  }
  for (unsigned n = 0; n < 4; ++n)
    if (dut_mask & (1u << n)) ChipWriteData(n, data, units);
  SmCommandCycle(dut_mask, kNandProgramConfirm);
  SmWaitReady(dut_mask);

  // Program status of every DUT that became ready.
  const unsigned ready = dut_mask & ~static_cast<unsigned>(sm_dut_busy_);
  SmCommandCycle(ready, kNandReadStatus);
  uint32_t failed = 0;
  for (unsigned n = 0; n < 4; ++n)
    if ((ready & (1u << n)) && (ChipRead(n) & kNandStatusFail)) failed |= 1u << n;

  const bool interleaved = (SmReg(kCount) & kCountInterleaved) != 0;
  if (interleaved && (ready & ~failed) != 0) {
    SmCompare(ready & ~failed, second);
    SmRegRef(kBitErr) = 0;
  }
  SmRegRef(kCompQ) |= failed;
}

void FpgaController::SmCompare(unsigned dut_mask, bool second) {
  bool cle_ok = false;
  bool ale_ok = false;
  if (!SmOwnsBus(&cle_ok, &ale_ok)) return;
  const uint32_t count = SmReg(kCount);
  SmCommandCycle(dut_mask, kNandRead);
  SmAddress(dut_mask, second);
  if (count & kCountSecondReadCmd) SmCommandCycle(dut_mask, kNandReadConfirm);
  SmWaitReady(dut_mask);
  const unsigned ready = dut_mask & ~static_cast<unsigned>(sm_dut_busy_);
  const uint32_t width_mask = SmWidth() == 8 ? 0xFFu : 0xFFFFu;
  const uint32_t compare = width_mask & ~static_cast<uint32_t>(compare_mask_);
  uint32_t errors[4] = {0, 0, 0, 0};
  const uint32_t units = SmUnits();
  const uint16_t* expected = BufferUnits(second);
  // DUTs whose chips read one stored page (the same units in the same
  // place, never changed while read) count the same errors.
  const uint16_t* counted = nullptr;
  uint32_t counted_errors = 0;
  for (unsigned n = 0; n < 4; ++n) {
    if ((ready & (1u << n)) == 0) continue;
    const uint16_t* read = ChipReadDataView(n, units);
    if (read == counted) {
      errors[n] = counted_errors;
      continue;
    }
    // An unchanged page (erased against an erased buffer, most of all)
    // needs no walk.
    if (std::memcmp(read, expected, units * sizeof(uint16_t)) != 0) {
      for (uint32_t u = 0; u < units; ++u) {
        const uint32_t diff = (read[u] ^ expected[u]) & compare;
        if (diff != 0) errors[n] += BitCount(diff);
      }
    }
    if (read != read_units_.data()) {
      counted = read;
      counted_errors = errors[n];
    }
  }
  uint32_t comp_q = 0;
  uint32_t bit_err = 0;
  for (unsigned n = 0; n < 4; ++n) {
    if (errors[n] == 0) continue;
    comp_q |= 1u << n;
    if (errors[n] > kBitErrMax) comp_q |= 1u << (n + kCompQOverShift);
    bit_err |= (errors[n] > kBitErrMax ? kBitErrMax : errors[n]) << (4 * n);
  }
  SmRegRef(kCompQ) |= comp_q;
  SmRegRef(kBitErr) = bit_err;
}

}  // namespace sim
