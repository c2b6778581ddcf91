#include "sim/hw/fpga_controller.h"

#include <cstring>

#include "sim/hw/nand_chip.h"

namespace sim {

namespace {

// Offsets in the register block.
constexpr uint32_t kSmFirst = 0x0080;
constexpr uint32_t kSmLast = 0x00FC;
constexpr uint32_t kGangOff = 0x1000;
constexpr uint32_t kSingleOff = 0x1100;
constexpr uint32_t kCompareOff = 0x1200;
constexpr uint32_t kMaskOff = 0x1204;
constexpr uint32_t kWord13Off = 0x1300;
constexpr uint32_t kBramOff = 0x10000;
constexpr uint32_t kBramBytes = 0x8000;
constexpr uint32_t kSlotByteOff = 0x2000;  // address slots, from the BRAM start

// State-machine registers, as offsets from the block base.
constexpr uint32_t kCtrl = 0x80;
constexpr uint32_t kCount = 0x84;
constexpr uint32_t kStart = 0x88;
constexpr uint32_t kCompQ = 0x8C;
constexpr uint32_t kSwitch1 = 0x90;
constexpr uint32_t kSwitch2 = 0x94;
constexpr uint32_t kPinOpt = 0xA0;
constexpr uint32_t kBitErr = 0xA4;
constexpr uint32_t kExtPin = 0xA8;

constexpr unsigned kSelDutData0 = 0;
constexpr unsigned kSelAdx = 4;
constexpr unsigned kSelExtCfg = 5;
constexpr unsigned kSelDut = 6;
constexpr unsigned kSelDataEn = 7;
constexpr unsigned kSelBusMode = 9;
constexpr unsigned kSelVersion = 12;
constexpr unsigned kSelDutRead0 = 13;
constexpr unsigned kSelLegacy = 26;

constexpr uint32_t kPerSocketCompare = 0x0008;
constexpr uint32_t kExtPinEnable = 0x4000;

uint32_t BitCount(uint32_t v) {
  uint32_t n = 0;
  for (; v != 0; v &= v - 1) ++n;
  return n;
}

// The bit of a host pin's group in the extended pin register, or -1 for a
// pin without one.
int ExtGroupShift(uint32_t pin) {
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

uint32_t WidthMask(unsigned width) {
  return width == 8 ? 0xFFu : width == 16 ? 0xFFFFu : 0xFFFFFFFFu;
}

}  // namespace

FpgaController::FpgaController() : bram_(kBramBytes / 4, 0) { SetVersion(0xF111, 5); }

FpgaController::~FpgaController() = default;

void FpgaController::SetVersion(uint16_t version, uint8_t revision) {
  SetFpgaVersion(version);
  SetFpgaRevision(revision);
}

uint32_t FpgaController::SmReg(uint32_t offset) const { return sm_regs_[(offset - kSmFirst) / 4]; }

uint32_t FpgaController::BramWord(uint32_t offset) const {
  return bram_[(offset - kBramOff) / 4];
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
  for (auto& dies : dies_)
    if (!dies.empty()) dies.front().ce_pin = wiring.ce_pin;
  UpdateChipEnables();
}

void FpgaController::SetChip(unsigned dut, NandChip* chip) {
  dies_[dut].clear();
  if (chip != nullptr) dies_[dut].push_back({chip, wiring_.ce_pin, true});
  single_[dut] = chip;
  UpdateChipEnables();
}

void FpgaController::AddDie(unsigned dut, NandChip* chip, uint32_t ce_pin) {
  dies_[dut].push_back({chip, ce_pin, true});
  single_[dut] = dies_[dut].size() == 1 ? chip : nullptr;
  UpdateChipEnables();
}

NandChip* FpgaController::Chip(unsigned dut, unsigned die) const {
  return die < dies_[dut].size() ? dies_[dut][die].chip : nullptr;
}

void FpgaController::HostPinSet(uint32_t pin, uint32_t level) {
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

void FpgaController::UpdateChipEnables() {
  const uint32_t adx = Selector(kSelAdx);
  const bool ext_on = (Selector(kSelExtCfg) & kExtPinEnable) != 0;
  const uint32_t ext = sm_regs_[(kExtPin - kSmFirst) / 4];
  for (unsigned n = 0; n < 4; ++n) {
    for (const Die& die : dies_[n]) {
      bool high = wiring_.legacy ? ((adx >> n) & 1u) != 0 : die.host_ce_high;
      // Revision 5 and later: a DUT-specific chip enable in the pin's group.
      const int shift = ExtGroupShift(die.ce_pin);
      if (!wiring_.legacy && ext_on && shift >= 0 && ((ext >> (shift + n)) & 1u) != 0) high = true;
      if (die.chip->ChipEnableHigh() != high) die.chip->SetChipEnableHigh(high);
    }
  }
}

bool FpgaController::Selected(const Die& die) const { return !die.chip->ChipEnableHigh(); }

// ---- Processor-driven cycles ----

FpgaController::Cycle FpgaController::ProcessorCycle() const {
  const uint32_t adx = Selector(kSelAdx);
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
  if (dies.empty()) return bus_hold_;
  bool driven = false;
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

// The dies of a DUT share its ready/busy line, selected or not.
bool FpgaController::RunDutUntilIdle(unsigned dut) {
  bool idle = true;
  for (const Die& die : dies_[dut])
    if (!die.chip->RunUntilIdle()) idle = false;
  return idle;
}

void FpgaController::GangWrite(uint16_t value) {
  ++gang_writes_;
  const Cycle cycle = ProcessorCycle();
  const bool per_dut = (Selector(kSelDataEn) & 0xFFFFu) == 0xFFFFu;
  const unsigned enabled = EnabledDutMask();
  for (unsigned n = 0; n < 4; ++n) {
    if (((enabled >> n) & 1u) == 0) continue;
    const uint16_t v = per_dut ? static_cast<uint16_t>(Selector(kSelDutData0 + n)) : value;
    ChipWrite(n, cycle, v);
  }
}

uint16_t FpgaController::GangRead() {
  ++gang_reads_;
  const bool per_socket = (Selector(kSelLegacy) & kPerSocketCompare) != 0;
  const unsigned enabled = EnabledDutMask();
  uint16_t flags = 0;
  for (unsigned n = 0; n < 4; ++n) {
    if (((enabled >> n) & 1u) == 0) continue;
    const uint16_t v = ChipRead(n);
    SetSelector(kSelDutRead0 + n, v);
    const uint16_t expected =
        per_socket ? static_cast<uint16_t>(Selector(kSelDutData0 + n)) : compare_value_;
    if (((v ^ expected) & static_cast<uint16_t>(~compare_mask_)) != 0)
      flags = static_cast<uint16_t>(flags | (1u << n));
  }
  return flags;
}

uint16_t FpgaController::SingleRead() {
  const unsigned dut = ReadDut();
  const uint16_t v = ChipRead(dut);
  SetSelector(kSelDutRead0 + dut, v);
  return v;
}

void FpgaController::SingleWrite(uint16_t value) { ChipWrite(ReadDut(), ProcessorCycle(), value); }

// ---- Register decoding ----

uint32_t FpgaController::Hold(uint32_t addr, uint32_t value) const {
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
  uint32_t stored = (Selector(n) & ~mask) | (value & mask);
  if (n == kSelBusMode && bus_mode_8bit_) stored &= 0xFFu;
  SetSelector(n, Hold(addr::SelectorAddr(n), stored));
  if (n == kSelAdx || n == kSelExtCfg) UpdateChipEnables();
}

// The block RAM repeats over the rest of the block; words are big-endian.
uint32_t FpgaController::BramRead(uint32_t addr, unsigned width) const {
  const uint32_t off = addr - addr::kFpgaBase;
  const uint32_t word = bram_[((off - kBramOff) & (kBramBytes - 1)) / 4];
  if (width == 32) return word;
  const unsigned shift = (32 - width) - 8 * (off & 3);
  return (word >> shift) & WidthMask(width);
}

void FpgaController::BramWrite(uint32_t addr, unsigned width, uint32_t value) {
  ++bram_writes_;
  const uint32_t off = addr - addr::kFpgaBase;
  uint32_t& word = bram_[((off - kBramOff) & (kBramBytes - 1)) / 4];
  if (width == 32) {
    word = Hold(addr, value);
  } else {
    const unsigned shift = (32 - width) - 8 * (off & 3);
    const uint32_t mask = WidthMask(width) << shift;
    word = Hold(addr & ~3u, (word & ~mask) | ((value << shift) & mask));
  }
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
    uint32_t value = sm_regs_[(off - kSmFirst) / 4];
    if (off == kCtrl) value = SmStatus();
    if (off == kCompQ) value |= faults_.comp_q_force;
    if (off == kBitErr) value |= faults_.biterr_force;
    return value & WidthMask(width);
  }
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
    if (off == kCtrl) {
      SmControl(value);
      return;
    }
    if (off == kCompQ || off == kBitErr) return;  // read only
    sm_regs_[(off - kSmFirst) / 4] = Hold(addr, value);
    if (off == kExtPin) UpdateChipEnables();
    return;
  }
  ++unknown_accesses_;
  RecordFault("write", addr, width);
}

// ---- Page state machine ----

void FpgaController::SmReset() {
  sm_regs_[(kCtrl - kSmFirst) / 4] = 0;
  sm_regs_[(kCompQ - kSmFirst) / 4] = 0;
  sm_regs_[(kBitErr - kSmFirst) / 4] = 0;
  sm_busy_left_ = 0;
  sm_dut_busy_ = 0;
}

void FpgaController::SmControl(uint32_t value) {
  // Only the accelerated versions carry the state machine; on the others
  // the control register takes nothing and the status stays 0.
  if (!Accelerated()) return;
  if (value & 0x10000u) {
    SmReset();
    sm_regs_[(kCtrl - kSmFirst) / 4] = 0x10000u;
    return;
  }
  sm_regs_[(kCtrl - kSmFirst) / 4] = 0;
  if (value & 0x700u) SmRun(value & 0x700u);
}

uint32_t FpgaController::SmStatus() {
  uint32_t status = 0;
  if (faults_.reset_keeps_ctrl) status |= 0x10000u;
  if (faults_.sm_stuck_busy) status |= 1u;
  if (sm_busy_left_ > 0) {
    --sm_busy_left_;
    return status | 1u;
  }
  status |= static_cast<uint32_t>(sm_dut_busy_ | faults_.dut_stuck_busy) << 4;
  return status & 0x100FFu;
}

unsigned FpgaController::SmWidth() const {
  return ((sm_regs_[(kCount - kSmFirst) / 4] >> 8) & 7u) == 3 ? 8 : 16;
}

uint32_t FpgaController::SmUnits() const { return sm_regs_[(kStart - kSmFirst) / 4] & 0xFFFFu; }

bool FpgaController::SmOwnsBus(bool* cle_ok, bool* ale_ok) const {
  const uint32_t sw1 = sm_regs_[(kSwitch1 - kSmFirst) / 4];
  const uint32_t sw2 = sm_regs_[(kSwitch2 - kSmFirst) / 4];
  const uint32_t opt = sm_regs_[(kPinOpt - kSmFirst) / 4];
  // Lines the state machine drives for CLE and ALE, by its pin options.
  uint32_t cle_line = (opt & 0x0C000000u) ? 29 : 17;
  uint32_t ale_line = (opt & 0x20000000u) ? 30 : (opt & 0x02000000u) ? 28 : 18;
  if (wiring_.legacy) {
    cle_line = wiring_.cle_line;
    ale_line = wiring_.ale_line;
  }
  *cle_ok = (sw2 & wiring_.CleBit()) != 0 && cle_line == wiring_.cle_line;
  *ale_ok = (sw2 & wiring_.AleBit()) != 0 && ale_line == wiring_.ale_line;
  return sw1 != 0;
}

uint32_t FpgaController::BufferBase(bool second) const {
  return second ? (FpgaRevision() >= 4 ? 0x4000u : 0x1000u) : 0u;
}

uint16_t FpgaController::BufferUnit(bool second, uint32_t unit) const {
  const uint32_t base = BufferBase(second);
  const unsigned width = SmWidth();
  const uint32_t byte = base + unit * (width / 8);
  if (byte >= kBramBytes) return bus_hold_;
  const uint32_t word = bram_[byte / 4];
  if (width == 16) return static_cast<uint16_t>((byte & 2) ? word & 0xFFFFu : word >> 16);
  return static_cast<uint16_t>((word >> (24 - 8 * (byte & 3))) & 0xFFu);
}

// Kept from one command to the next while the block RAM and the layout
// stay the same (a blank check compares every page with one buffer).
const std::vector<uint16_t>& FpgaController::BufferUnits(bool second) {
  const uint32_t units = SmUnits();
  const uint32_t base = BufferBase(second);
  const BufferKey key{bram_writes_, base, units, SmWidth()};
  if (buffer_valid_ && key == buffer_key_) return buffer_units_;
  buffer_key_ = key;
  buffer_valid_ = true;
  buffer_units_.resize(units);
  uint16_t* out = buffer_units_.data();
  if (SmWidth() == 16 && base + 2 * units <= kBramBytes) {
    // Two units a word, the upper one first.
    const uint32_t* word = bram_.data() + base / 4;
    for (uint32_t u = 0; u + 1 < units; u += 2, ++word) {
      out[u] = static_cast<uint16_t>(*word >> 16);
      out[u + 1] = static_cast<uint16_t>(*word);
    }
    if (units % 2 != 0) out[units - 1] = static_cast<uint16_t>(*word >> 16);
  } else {
    for (uint32_t u = 0; u < units; ++u) out[u] = BufferUnit(second, u);
  }
  return buffer_units_;
}

void FpgaController::SmRun(uint32_t command) {
  ++sm_commands_;
  sm_regs_[(kCompQ - kSmFirst) / 4] = 0;
  sm_regs_[(kBitErr - kSmFirst) / 4] = 0;
  sm_dut_busy_ = 0;
  sm_busy_left_ = sm_busy_polls_;
  unsigned mask = 0;
  for (unsigned n = 0; n < 4; ++n)
    if (DutEnabled(n) && !dies_[n].empty()) mask |= 1u << n;
  const bool second = (sm_regs_[(kStart - kSmFirst) / 4] & 0x20000000u) != 0;
  if (command & 0x100u)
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
  const uint32_t cycles = sm_regs_[(kCount - kSmFirst) / 4] & 7u;
  const uint32_t slot = (kSlotByteOff / 4) + (second ? 8u : 0u);
  for (uint32_t k = 0; k < cycles && k < 8; ++k) {
    const uint32_t word = bram_[slot + k];
    for (unsigned n = 0; n < 4; ++n)
      if (dut_mask & (1u << n))
        ChipWrite(n, ale_ok ? Cycle::kAddress : Cycle::kData,
                  static_cast<uint16_t>((word >> (8 * n)) & 0xFFu));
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
  const uint32_t data_mask = sm_regs_[(kSwitch1 - kSmFirst) / 4];
  SmCommandCycle(dut_mask, 0x80);
  SmAddress(dut_mask, second);
  const uint32_t units = SmUnits();
  const std::vector<uint16_t>& buffer = BufferUnits(second);
  std::vector<uint16_t>& data = read_units_;
  data.resize(units);
  for (uint32_t u = 0; u < units; ++u) data[u] = static_cast<uint16_t>(buffer[u] & data_mask);
  for (unsigned n = 0; n < 4; ++n)
    if (dut_mask & (1u << n)) ChipWriteData(n, data.data(), units);
  SmCommandCycle(dut_mask, 0x10);
  SmWaitReady(dut_mask);

  // Program status of every DUT that became ready.
  const unsigned ready = dut_mask & ~static_cast<unsigned>(sm_dut_busy_);
  SmCommandCycle(ready, 0x70);
  uint32_t failed = 0;
  for (unsigned n = 0; n < 4; ++n)
    if ((ready & (1u << n)) && (ChipRead(n) & 0x01u)) failed |= 1u << n;

  const bool interleaved = (sm_regs_[(kCount - kSmFirst) / 4] & 0x20u) != 0;
  if (interleaved && (ready & ~failed) != 0) {
    SmCompare(ready & ~failed, second);
    sm_regs_[(kBitErr - kSmFirst) / 4] = 0;
  }
  sm_regs_[(kCompQ - kSmFirst) / 4] |= failed;
}

void FpgaController::SmCompare(unsigned dut_mask, bool second) {
  bool cle_ok = false;
  bool ale_ok = false;
  if (!SmOwnsBus(&cle_ok, &ale_ok)) return;
  const uint32_t count = sm_regs_[(kCount - kSmFirst) / 4];
  SmCommandCycle(dut_mask, 0x00);
  SmAddress(dut_mask, second);
  if (count & 0x10u) SmCommandCycle(dut_mask, 0x30);
  SmWaitReady(dut_mask);
  const unsigned ready = dut_mask & ~static_cast<unsigned>(sm_dut_busy_);
  const uint32_t width_mask = SmWidth() == 8 ? 0xFFu : 0xFFFFu;
  const uint32_t compare = width_mask & ~static_cast<uint32_t>(compare_mask_);
  uint32_t errors[4] = {0, 0, 0, 0};
  const uint32_t units = SmUnits();
  const std::vector<uint16_t>& expected = BufferUnits(second);
  read_units_.resize(units);
  for (unsigned n = 0; n < 4; ++n) {
    if ((ready & (1u << n)) == 0) continue;
    ChipReadData(n, read_units_.data(), units);
    // An unchanged page (erased against an erased buffer, most of all)
    // needs no walk.
    if (std::memcmp(read_units_.data(), expected.data(), units * sizeof(uint16_t)) == 0) continue;
    for (uint32_t u = 0; u < units; ++u) {
      const uint32_t diff = (read_units_[u] ^ expected[u]) & compare;
      if (diff != 0) errors[n] += BitCount(diff);
    }
  }
  uint32_t comp_q = 0;
  uint32_t bit_err = 0;
  for (unsigned n = 0; n < 4; ++n) {
    if (errors[n] == 0) continue;
    comp_q |= 1u << n;
    if (errors[n] > 15) comp_q |= 1u << (n + 4);
    bit_err |= (errors[n] > 15 ? 15u : errors[n]) << (4 * n);
  }
  sm_regs_[(kCompQ - kSmFirst) / 4] |= comp_q;
  sm_regs_[(kBitErr - kSmFirst) / 4] = bit_err;
}

}  // namespace sim
