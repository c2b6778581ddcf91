/*
 * Decodes programmer bus accesses into NAND bus cycles, register accesses and block RAM accesses.
 * Gang cycles follow a cached plan built from the selectors and the attached dies, while
 * single-socket cycles go straight to the read DUT. Chip-enable levels are recomputed whenever
 * wiring, dies, host pins or the registers feeding them change, and the cycle routines rely on the
 * level each chip then holds. Block operations take a direct path when it has the same effect as
 * single accesses; otherwise they fall back to the bus base class.
 */
#include "sim/hw/fpga_controller.h"

#include <algorithm>
#include <cstring>

#include "ByteOrder.h"
#include "sim/hw/fpga_layout.h"
#include "sim/hw/host_order.h"
#include "sim/hw/nand_chip.h"

namespace sim {

using namespace fpga;

namespace {

// The bit of a host pin's group in the extended pin register, or -1 for a
// pin without one.
int ExtGroupShift(uint32_t pin) {
  // Each group is four bits wide, one bit per DUT, so the caller adds the DUT number to the
  // result. Pins 4 and 8 share the group at bit 16.
  switch (pin) {
    case 225: return 0;
    case 226: return 4;
    case 227: return 8;
    case 228: return 12;
    case 4:
    case 8: return 16;
    case 26: return 20;
    default: return -1;
  }
}

// Any width other than 8 or 16 counts as 32 bits.
uint32_t WidthMask(unsigned width) {
  return width == 8 ? 0xFFu : width == 16 ? 0xFFFFu : 0xFFFFFFFFu;
}

}  // namespace

// The RAM is held as 16-bit halves, hence half as many elements as bytes.
FpgaController::FpgaController() : bram_(kBramBytes / 2, 0) { SetVersion(0xF111, 5); }

FpgaController::~FpgaController() = default;

void FpgaController::SetVersion(uint16_t version, uint8_t revision) {
  SetFpgaVersion(version);
  SetFpgaRevision(revision);
}

// The offset is in bytes from the FPGA base and must lie in kSmFirst..kSmLast; nothing checks it
// here. This is the stored value, without the live status or forced bits that OtherRead adds.
uint32_t FpgaController::SmReg(uint32_t offset) const { return sm_regs_[(offset - kSmFirst) / 4]; }

uint32_t& FpgaController::SmRegRef(uint32_t offset) { return sm_regs_[(offset - kSmFirst) / 4]; }

// Takes an offset from the FPGA base, not from the start of the RAM, and does not wrap as bus
// reads do.
uint32_t FpgaController::BramWord(uint32_t offset) const {
  return Word((offset - kBramOff) / 4);
}

bool FpgaController::Accelerated() const {
  return FpgaVersion() == 0xF110 || FpgaVersion() == 0xF111;
}

// ---- Socket selection ----

// The host keeps the DUT register's mask in step with the sockets it has
// failed or switched off.
bool FpgaController::DutEnabled(unsigned dut) const { return ((Dut() >> (12 + dut)) & 1u) != 0; }

void FpgaController::SetWiring(const AdapterWiring& wiring) {
  wiring_ = wiring;
  // The plan's cycle type depends on the CLE and ALE lines, and a wiring change does not move the
  // selector epoch, so the plan must be dropped by hand.
  PlanStale();
  for (auto& dies : dies_)
    if (!dies.empty()) dies.front().ce_pin = wiring.ce_pin;
  UpdateChipEnables();
}

// Replaces all dies of the DUT, and null leaves it empty. The new die starts with its host pin
// high, so outside legacy wiring it stays deselected until HostPinSet drives the pin low. The
// pointer is only borrowed: the chip must outlive its use here.
void FpgaController::SetChip(unsigned dut, NandChip* chip) {
  dies_[dut].clear();
  if (chip != nullptr) dies_[dut].push_back({chip, wiring_.ce_pin, true});
  single_[dut] = chip;
  PlanStale();
  UpdateChipEnables();
}

void FpgaController::AddDie(unsigned dut, NandChip* chip, uint32_t ce_pin) {
  dies_[dut].push_back({chip, ce_pin, true});
  // A second die clears the shortcut, which moves the DUT to DiesRead and DiesWrite, where
  // selection decides who answers.
  single_[dut] = dies_[dut].size() == 1 ? chip : nullptr;
  PlanStale();
  UpdateChipEnables();
}

NandChip* FpgaController::Chip(unsigned dut, unsigned die) const {
  return die < dies_[dut].size() ? dies_[dut][die].chip : nullptr;
}

void FpgaController::HostPinSet(uint32_t pin, uint32_t level) {
  // Legacy chip enables come from the address-line register, so the pin level is neither used nor
  // remembered.
  if (wiring_.legacy) return;
  bool any = false;
  for (auto& dies : dies_) {
    for (Die& die : dies) {
      if (die.ce_pin != pin) continue;
      die.host_ce_high = level != 0;
      any = true;
    }
  }
  if (any) UpdateChipEnables();
}

// Works out every die's level from scratch, so it has to run after each change to the wiring, the
// dies, a host pin level, kSelAdx, kSelExtCfg or kExtPin.
void FpgaController::UpdateChipEnables() {
  const uint32_t adx = Selector(kSelAdx);
  const bool ext_on = (Selector(kSelExtCfg) & kExtPinEnable) != 0;
  const uint32_t ext = SmReg(kExtPin);
  for (unsigned n = 0; n < 4; ++n) {
    for (const Die& die : dies_[n]) {
      bool high = wiring_.legacy ? ((adx >> n) & 1u) != 0 : die.host_ce_high;
      // Revision 5 and later: a DUT-specific chip enable in the pin's group.
      const int shift = ExtGroupShift(die.ce_pin);
      // The extended group can only raise a chip enable, never lower it. For pin 8 the shift is
      // 16, so DUT 2 is deselected by bit 18.
      if (!wiring_.legacy && ext_on && shift >= 0 && ((ext >> (shift + n)) & 1u) != 0) high = true;
      // The chip is told of level changes only, not of every recomputation.
      if (die.chip->ChipEnableHigh() != high) die.chip->SetChipEnableHigh(high);
    }
  }
}

// Reads the level the chip holds, so it is right only once UpdateChipEnables has run.
bool FpgaController::Selected(const Die& die) const { return !die.chip->ChipEnableHigh(); }

// ---- Processor-driven cycles ----

FpgaController::Cycle FpgaController::ProcessorCycle() const {
  const uint32_t adx = Selector(kSelAdx);
  // CLE is tested first, so a cycle with both lines high counts as a command.
  if (adx & wiring_.CleBit()) return Cycle::kCommand;
  if (adx & wiring_.AleBit()) return Cycle::kAddress;
  return Cycle::kData;
}

// One die answers whether it is selected or not (deselected, it does not
// drive the bus and notes the cycle); several answer together.
uint16_t FpgaController::ChipRead(unsigned dut) {
  NandChip* chip = single_[dut];
  return chip != nullptr ? chip->ReadData() : DiesRead(dut);
}

uint16_t FpgaController::DiesRead(unsigned dut) {
  const std::vector<Die>& dies = dies_[dut];
  // No chip at all: the read returns the configured hold value.
  if (dies.empty()) return bus_hold_;
  bool driven = false;
  // All ones leaves the first ANDed value unchanged. Two dies driving 0xFFF0 and 0xFF0F give
  // 0xFF00.
  uint16_t value = 0xFFFF;
  for (const Die& die : dies) {
    if (!Selected(die)) continue;
    value = static_cast<uint16_t>(value & die.chip->ReadData());
    driven = true;
  }
  return driven ? value : dies.front().chip->ReadData();
}

void FpgaController::Deliver(NandChip* chip, Cycle cycle, uint16_t value) {
  switch (cycle) {
    case Cycle::kCommand: chip->WriteCommand(value); break;
    case Cycle::kAddress: chip->WriteAddress(value); break;
    case Cycle::kData: chip->WriteData(value); break;
  }
}

// One die takes the cycle whether it is selected or not; of several, the
// selected ones do.
void FpgaController::ChipWrite(unsigned dut, Cycle cycle, uint16_t value) {
  NandChip* chip = single_[dut];
  if (chip == nullptr) {
    DiesWrite(dut, cycle, value);
  } else if (cycle == Cycle::kData) {
    chip->WriteData(value);
  } else {
    Deliver(chip, cycle, value);
  }
}

void FpgaController::DiesWrite(unsigned dut, Cycle cycle, uint16_t value) {
  const std::vector<Die>& dies = dies_[dut];
  if (dies.empty()) return;
  bool delivered = false;
  for (const Die& die : dies) {
    if (!Selected(die)) continue;
    Deliver(die.chip, cycle, value);
    delivered = true;
  }
  // With no die selected the first one sees the cycle (and notes it).
  if (!delivered) Deliver(dies.front().chip, cycle, value);
}

// A DUT's cycles are independent of the other DUTs', so the state machine
// makes a page's data cycles DUT by DUT; a single die takes them as one run
// where it can. Where the chip declines a run, one cycle goes the full way
// and the rest is offered again.
void FpgaController::ChipWriteData(unsigned dut, const uint16_t* values, uint32_t count) {
  NandChip* chip = fast_ ? single_[dut] : nullptr;
  for (uint32_t u = 0; u < count; ++u) {
    // The run offered is always the whole remainder, so an accepted one finishes the job. After a
    // refusal a single cycle is made and the shorter remainder is offered.
    if (chip != nullptr && chip->WriteRun(values + u, count - u)) return;
    ChipWrite(dut, Cycle::kData, values[u]);
  }
}

void FpgaController::ChipReadData(unsigned dut, uint16_t* out, uint32_t count) {
  NandChip* chip = fast_ ? single_[dut] : nullptr;
  for (uint32_t u = 0; u < count; ++u) {
    if (chip != nullptr && chip->ReadRun(out + u, count - u)) return;
    out[u] = ChipRead(dut);
  }
}

const uint16_t* FpgaController::ChipReadDataView(unsigned dut, uint32_t count) {
  NandChip* chip = fast_ ? single_[dut] : nullptr;
  if (chip != nullptr) {
    if (const uint16_t* units = chip->ReadRunView(count)) return units;
  }
  // Without a view the cycles are made into the shared scratch buffer, which the next fallback or
  // WriteReadPairs16 overwrites, whichever DUT it is for.
  read_units_.resize(count);
  ChipReadData(dut, read_units_.data(), count);
  return read_units_.data();
}

// The dies of a DUT share its ready/busy line, selected or not.
bool FpgaController::RunDutUntilIdle(unsigned dut) {
  // The loop does not stop at the first die that fails, so each die gets its run. A DUT without
  // dies counts as idle.
  bool idle = true;
  for (const Die& die : dies_[dut])
    if (!die.chip->RunUntilIdle()) idle = false;
  return idle;
}

void FpgaController::MakePlan() {
  GangPlan plan;
  plan.epoch = SelectorEpoch();
  plan.cycle = ProcessorCycle();
  // Every per-DUT enable bit must be set; a partial setting writes the common value to all.
  plan.per_dut = (Selector(kSelDataEn) & kPerDutDataAll) == kPerDutDataAll;
  plan.per_socket = (Selector(kSelLegacy) & kPerSocketCompare) != 0;
  const unsigned enabled = EnabledDutMask();
  bool single = true;
  // Enabled DUTs are packed to the front: mask 0b1010 gives dut = {1, 3} and count 2. Result bits
  // and selectors must therefore use dut[k], not k.
  for (unsigned n = 0; n < 4; ++n) {
    if (((enabled >> n) & 1u) == 0) continue;
    plan.dut[plan.count] = n;
    plan.chip[plan.count] = single_[n];
    plan.own[plan.count] = static_cast<uint16_t>(Selector(kSelDutData0 + n));
    if (single_[n] == nullptr) single = false;
    ++plan.count;
  }
  plan.single = single;
  // data_run implies that every planned chip pointer is non-null, which GangWrite relies on to
  // call the chips directly.
  plan.data_run = plan.cycle == Cycle::kData && !plan.per_dut && single;
  plan_ = plan;
}

void FpgaController::GangWrite(uint16_t value) {
  ++gang_writes_;
  const GangPlan& plan = Plan();
  if (plan.data_run) {
    for (unsigned k = 0; k < plan.count; ++k) plan.chip[k]->WriteData(value);
    return;
  }
  for (unsigned k = 0; k < plan.count; ++k) ChipWrite(plan.dut[k], plan.cycle, plan.per_dut ? plan.own[k] : value);
}

uint16_t FpgaController::GangRead() {
  ++gang_reads_;
  const GangPlan& plan = Plan();
  // A set mask bit means "ignore". With mask 0x0001, 0xA5A5 against 0xA5A4 is no mismatch; with
  // mask 0 the same pair on DUT 2 returns 0x0004.
  const auto care = static_cast<uint16_t>(~compare_mask_);
  uint16_t flags = 0;
  for (unsigned k = 0; k < plan.count; ++k) {
    const unsigned n = plan.dut[k];
    const uint16_t v = plan.chip[k] != nullptr ? plan.chip[k]->ReadData() : DiesRead(n);
    LatchSelector(kSelDutRead0 + n, v);
    const uint16_t expected = plan.per_socket ? plan.own[k] : compare_value_;
    if (((v ^ expected) & care) != 0) flags = static_cast<uint16_t>(flags | (1u << n));
  }
  return flags;
}

// Uses the read DUT whether or not it is enabled, and latches the value as a gang read does, but
// compares nothing.
uint16_t FpgaController::SingleRead() {
  const unsigned dut = ReadDut();
  const uint16_t v = ChipRead(dut);
  LatchSelector(kSelDutRead0 + dut, v);
  return v;
}

void FpgaController::SingleWrite(uint16_t value) { ChipWrite(ReadDut(), ProcessorCycle(), value); }

// ---- Register decoding ----

uint32_t FpgaController::Hold(uint32_t addr, uint32_t value) const {
  // Bits are held when a value is stored, so a fault injected later shows only after the next
  // write. High is applied after low and wins where both name a bit: 0x0F with low 0x01 and high
  // 0x80 becomes 0x8E.
  if (!faults_.stuck_low.empty()) {
    const auto it = faults_.stuck_low.find(addr);
    if (it != faults_.stuck_low.end()) value &= ~it->second;
  }
  if (!faults_.stuck_high.empty()) {
    const auto it = faults_.stuck_high.find(addr);
    if (it != faults_.stuck_high.end()) value |= it->second;
  }
  return value;
}

uint32_t FpgaController::Read(uint32_t addr, unsigned width) {
  // The data ports and the block RAM take most accesses: straight to them.
  if (!logging_) {
    if (addr == addr::kGangDataPort) return GangRead();
    if (addr == addr::kSingleDataPort) return SingleRead();
    if (addr - addr::kFpgaBase >= kBramOff) return BramRead(addr, width);
  }
  const uint32_t value = ProgrammerRegisters::Read(addr, width);
  // Logged after the access because the entry holds the returned value; writes are logged
  // beforehand, with the value as the driver sent it.
  if (logging_) access_log_.push_back({false, addr, width, value});
  return value;
}

void FpgaController::Write(uint32_t addr, unsigned width, uint32_t value) {
  if (!logging_) {
    if (addr == addr::kGangDataPort) {
      GangWrite(static_cast<uint16_t>(value));
      return;
    }
    if (addr == addr::kComparePort) {
      compare_value_ = static_cast<uint16_t>(Hold(addr, value));
      return;
    }
    if (addr - addr::kFpgaBase >= kBramOff) {
      BramWrite(addr, width, value);
      return;
    }
  }
  if (logging_) access_log_.push_back({true, addr, width, value});
  ProgrammerRegisters::Write(addr, width, value);
}

uint32_t FpgaController::SelectorRead(uint32_t n, unsigned width) {
  return Selector(n) & WidthMask(width);
}

void FpgaController::SelectorWrite(uint32_t n, unsigned width, uint32_t value) {
  if (n == kSelVersion) return;  // read only
  const uint32_t mask = WidthMask(width);
  // A narrow write replaces only the low bits: 0xABCD written 16 bits wide over 0x12345678 stores
  // 0x1234ABCD.
  uint32_t stored = (Selector(n) & ~mask) | (value & mask);
  if (n == kSelBusMode && bus_mode_8bit_) stored &= 0xFFu;
  SetSelector(n, Hold(addr::SelectorAddr(n), stored));
  // Must follow the store, since the chip enables are worked out from the new selector values.
  if (n == kSelAdx || n == kSelExtCfg) UpdateChipEnables();
}

// The block RAM repeats over the rest of the block; words are big-endian.
uint32_t FpgaController::BramRead(uint32_t addr, unsigned width) const {
  const uint32_t off = addr - addr::kFpgaBase;
  // The mask wraps the offset into the RAM, which needs kBramBytes to be a power of two.
  const uint32_t word = Word(((off - kBramOff) & (kBramBytes - 1)) / 4);
  if (width == 32) return word;
  // Lower addresses hold upper bits: a byte at offset 1 is shifted by 24 - 8 = 16, a halfword at
  // offset 2 by 0.
  const unsigned shift = (32 - width) - 8 * (off & 3);
  return (word >> shift) & WidthMask(width);
}

void FpgaController::BramWrite(uint32_t addr, unsigned width, uint32_t value) {
  // The count is part of the key of the copied page buffer, so each store must advance it or an
  // outdated copy would still match.
  ++bram_writes_;
  const uint32_t off = addr - addr::kFpgaBase;
  const size_t index = ((off - kBramOff) & (kBramBytes - 1)) / 4;
  if (width == 32) {
    SetWord(index, Hold(addr, value));
  } else {
    const unsigned shift = (32 - width) - 8 * (off & 3);
    const uint32_t mask = WidthMask(width) << shift;
    // Faults are keyed by word address, so the merged word is held under the aligned address, not
    // the byte's own.
    SetWord(index, Hold(addr & ~3u, (Word(index) & ~mask) | ((value << shift) & mask)));
  }
}

uint16_t* FpgaController::BramRun(uint32_t addr, size_t count) {
  const uint32_t off = addr - addr::kFpgaBase;
  const uint32_t first = ((off - kBramOff) & (kBramBytes - 1)) / 4;
  // The run must start on a word and end within the RAM, since the direct pointer cannot wrap as
  // single accesses do.
  const bool in_bram = off >= kBramOff && (off & 3u) == 0 && first + count <= kBramBytes / 4;
  return !logging_ && in_bram ? bram_.data() + 2 * size_t{first} : nullptr;
}

void FpgaController::WriteBlock32(uint32_t addr, const uint32_t* words, size_t count) {
  uint16_t* target = BramRun(addr, count);
  if (target == nullptr) {
    BusDevice::WriteBlock32(addr, words, count);
    return;
  }
  bram_writes_ += count;
  if (faults_.stuck_low.empty() && faults_.stuck_high.empty()) {
    // A word's halves in memory, upper first: on a little-endian host the
    // word with its halves swapped (a loop the compiler widens).
    for (size_t k = 0; k < count; ++k) {
      // 0x11223344 becomes 0x33441122, which a little-endian host lays out as the halves 0x1122,
      // 0x3344.
      const uint32_t halves = kHostLittleEndian ? (words[k] << 16) | (words[k] >> 16) : words[k];
      std::memcpy(target + 2 * k, &halves, 4);
    }
    return;
  }
  // With faults present each word is held under its own address, and the word index is recovered
  // from the target pointer.
  for (size_t k = 0; k < count; ++k) SetWord(static_cast<size_t>(target - bram_.data()) / 2 + k,
                                             Hold(addr + 4 * static_cast<uint32_t>(k), words[k]));
}

void FpgaController::WriteBlockBe32(uint32_t addr, const uint8_t* bytes, size_t count) {
  uint16_t* target = BramRun(addr, count);
  if (target == nullptr || !faults_.stuck_low.empty() || !faults_.stuck_high.empty()) {
    BusDevice::WriteBlockBe32(addr, bytes, count);
    return;
  }
  // Counted on the direct path only, as word-by-word writes count themselves in BramWrite.
  bram_writes_ += count;
  // Each word's halves are its bytes two by two, upper byte first: bus
  // order, four halves at a time.
  const size_t pairs = count / 2;
  // Two words are eight bytes, or four halves, per step. With a count of 5 this covers words 0 to
  // 3, and the last word is loaded from byte 16 below.
  for (size_t i = 0; i < pairs; ++i) {
    uint64_t four;
    std::memcpy(&four, bytes + 8 * i, 8);
    four = BusOrderUnits(four);
    std::memcpy(target + 4 * i, &four, 8);
  }
  if (count % 2 != 0) SetWord(static_cast<size_t>(target - bram_.data()) / 2 + count - 1,
                              byteorder::LoadBe32(bytes + 4 * (count - 1)));
}

size_t FpgaController::FindDifference32(uint32_t addr, const uint32_t* expected, size_t count) {
  const uint16_t* halves = BramRun(addr, count);
  // Stuck bits were already applied when the words were stored, so the halves can be compared as
  // they are.
  if (halves == nullptr) return BusDevice::FindDifference32(addr, expected, count);
  // Ends as the index of the first differing word, or as count when all match.
  size_t k = 0;
  while (k < count && ((uint32_t{halves[2 * k]} << 16) | halves[2 * k + 1]) == expected[k]) ++k;
  return k;
}

void FpgaController::WriteRepeat16(uint32_t addr, const uint16_t* values, size_t count) {
  if (logging_ || addr != addr::kGangDataPort || !Plan().data_run) {
    BusDevice::WriteRepeat16(addr, values, count);
    return;
  }
  gang_writes_ += count;
  const GangPlan& plan = Plan();
  for (unsigned k = 0; k < plan.count; ++k) ChipWriteData(plan.dut[k], values, static_cast<uint32_t>(count));
}

uint16_t FpgaController::WriteReadPairs16(uint32_t write_addr, const uint16_t* values, uint32_t read_addr,
                                          size_t count) {
  // A stuck bit on the compare port would change the values being compared, so such runs go
  // through the single writes that apply it.
  const bool compare_holds = faults_.stuck_low.count(addr::kComparePort) == 0 &&
                             faults_.stuck_high.count(addr::kComparePort) == 0;
  // The count of zero has to be turned away here, because the code below reads element units - 1.
  if (logging_ || count == 0 || write_addr != addr::kComparePort || read_addr != addr::kGangDataPort ||
      !compare_holds || !Plan().single) {
    return BusDevice::WriteReadPairs16(write_addr, values, read_addr, count);
  }
  gang_reads_ += count;
  const GangPlan& plan = Plan();
  const auto units = static_cast<uint32_t>(count);
  const auto care = static_cast<uint16_t>(~compare_mask_);
  read_units_.resize(units);
  uint16_t flags = 0;
  for (unsigned k = 0; k < plan.count; ++k) {
    const unsigned n = plan.dut[k];
    ChipReadData(n, read_units_.data(), units);
    // Only the last unit is latched, which is what the same reads made one by one would leave.
    LatchSelector(kSelDutRead0 + n, read_units_[units - 1]);
    // Differences are gathered over the whole run, so a DUT's flag is set if any of its units
    // differs in a bit that counts.
    uint16_t differ = 0;
    if (plan.per_socket) {
      for (uint32_t u = 0; u < units; ++u) differ = static_cast<uint16_t>(differ | (read_units_[u] ^ plan.own[k]));
    } else {
      for (uint32_t u = 0; u < units; ++u) differ = static_cast<uint16_t>(differ | (read_units_[u] ^ values[u]));
    }
    if ((differ & care) != 0) flags = static_cast<uint16_t>(flags | (1u << n));
  }
  // Leaves the compare register as the last write of the run would.
  compare_value_ = values[units - 1];
  return flags;
}

uint32_t FpgaController::OtherRead(uint32_t addr, unsigned width) {
  const uint32_t off = addr - addr::kFpgaBase;
  if (off >= kBramOff) return BramRead(addr, width);
  switch (off) {
    case kGangOff: return GangRead();
    case kSingleOff: return SingleRead();
    case kCompareOff: return compare_value_;
    case kMaskOff: return compare_mask_;
    case kWord13Off: return host_word13_;
    default: break;
  }
  if (off >= kSmFirst && off <= kSmLast) {
    uint32_t value = SmReg(off);
    // Reading the control register gives the live status, not what was stored there.
    if (off == kCtrl) value = SmStatus();
    // Forced bits are added to the value read and never stored, so SmReg still shows the real
    // result.
    if (off == kCompQ) value |= faults_.comp_q_force;
    if (off == kBitErr) value |= faults_.biterr_force;
    return value & WidthMask(width);
  }
  // An access that hits no register is counted and recorded as a fault, and the read yields 0.
  ++unknown_accesses_;
  RecordFault("read", addr, width);
  return 0;
}

void FpgaController::OtherWrite(uint32_t addr, unsigned width, uint32_t value) {
  const uint32_t off = addr - addr::kFpgaBase;
  if (off >= kBramOff) {
    BramWrite(addr, width, value);
    return;
  }
  switch (off) {
    case kGangOff: GangWrite(static_cast<uint16_t>(value)); return;
    case kSingleOff: SingleWrite(static_cast<uint16_t>(value)); return;
    case kCompareOff: compare_value_ = static_cast<uint16_t>(Hold(addr, value)); return;
    case kMaskOff: compare_mask_ = static_cast<uint16_t>(value); return;
    case kWord13Off: host_word13_ = value; return;
    default: break;
  }
  if (off >= kSmFirst && off <= kSmLast) {
    // A control write is handed over as a command before the plain store below, so Hold is not
    // applied to it here.
    if (off == kCtrl) {
      SmControl(value);
      return;
    }
    if (off == kCompQ || off == kBitErr) return;  // read only
    SmRegRef(off) = Hold(addr, value);
    // Bits of this register can deselect dies, so the levels are refreshed once it is stored.
    if (off == kExtPin) UpdateChipEnables();
    return;
  }
  ++unknown_accesses_;
  RecordFault("write", addr, width);
}

}  // namespace sim
