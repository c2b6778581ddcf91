/*
 * Models one NAND chip cycle by cycle. Command, address and data cycles advance a clock and a
 * sequence state, and a completed sequence loads, programs or erases. A load points the page
 * register at a stored page or fills it, data cycles walk it with one pointer, and a program ANDs
 * it into the stored page. Contents change at once; the busy time that follows is a clock value
 * that later cycles reach. Array pages are references into a page store, and a missing reference
 * means erased. The run methods take many cycles in one step while no event can fall among them.
 */
#include "sim/hw/nand_chip.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "sim/hw/host_order.h"

namespace sim {

// A block's stored pages (none = erased) and its per-page program counts.
// Allocated on the first program of the block, never for an erased block.
struct NandChip::Block {
  // In the initialisers the argument `pages` is the parameter, which hides the member of the same
  // name.
  explicit Block(uint32_t pages) : pages(pages), program_counts(pages, 0) {}
  std::vector<PageRef> pages;
  std::vector<uint32_t> program_counts;
  // Number of non-empty entries in `pages`. PutRef and FreePage keep it in step, and BlockErased
  // relies on it instead of scanning the pages.
  uint32_t stored = 0;
};

namespace {

// Decides for OtpEntryStep whether a byte inside the OTP entry sequence must also act as an
// ordinary command. It answers by page size alone, so 0x30 counts for large pages and 0x01 and
// 0x50 for small ones.
bool KnownCommand(uint8_t cmd, bool large_page) {
  switch (cmd) {
    case 0xFF: case 0x70: case 0x90: case 0x00: case 0x80: case 0x10: case 0x60: case 0xD0:
      return true;
    case 0x30:
      return large_page;
    case 0x01: case 0x50:
      return !large_page;
    default:
      return false;
  }
}

}  // namespace

// Styles 3, 5, 6 and 7 take the default of five cycles; the chip's constructor rejects styles
// above 7.
unsigned NandGeometry::AddressCycles() const {
  switch (addr_style) {
    case 0: return 3;
    case 1: case 2: case 4: return 4;
    default: return 5;
  }
}

// A tiny chip: 72 units a page and 16 blocks of 8 pages, 128 pages in all. Fields not set here
// keep their member defaults.
NandGeometry NandGeometry::Small() {
  NandGeometry g;
  g.main_units = 64;
  g.spare_units = 8;
  g.pages_per_block = 8;
  g.blocks = 16;
  return g;
}

// Checks the geometry before anything is allocated, so later code can index by row and column
// without checking the configuration again. Throws std::invalid_argument when a check fails.
NandChip::NandChip(const NandChipConfig& config, std::shared_ptr<PageStore> store)
    : config_(config) {
  const NandGeometry& g = config_.geometry;
  if ((g.bus_width != 8 && g.bus_width != 16) || g.addr_style > 7 || g.PageUnits() == 0 ||
      g.pages_per_block == 0 || g.blocks == 0) {
    throw std::invalid_argument("NandChip: unsupported geometry");
  }
  // Two row cycles reach 65536 rows and three reach 16777216; a chip with more would have pages no
  // address could select.
  if (uint64_t{g.Rows()} > (uint64_t{1} << (8 * g.RowCycles()))) {
    throw std::invalid_argument("NandChip: rows do not fit the address cycles");
  }
  // One column byte reaches 256 units of an area (the x8 main area has two
  // halves, 0x00 and 0x01); two reach 65536 units.
  const uint32_t main_reach = g.LargePage() ? 0x10000 : (g.bus_width == 8 ? 512 : 256);
  // A small page's spare area is reached through its own command, so its 256 units are checked
  // apart from the main area. On a large page the column runs straight on from main to spare, so
  // the whole page has to fit.
  if (g.main_units > main_reach || (g.LargePage() ? g.PageUnits() > 0x10000 : g.spare_units > 256)) {
    throw std::invalid_argument("NandChip: page does not fit the column cycles");
  }
  page_units_ = g.PageUnits();
  unit_bytes_ = g.UnitBytes();
  unit_mask_ = g.bus_width == 16 ? 0xFFFF : 0x00FF;
  // Chips can share stored pages only when their page sizes match. For a null store or another
  // page size the chip gets a store of its own.
  store_ = store && store->PageBytes() == g.PageBytes() ? std::move(store)
                                                        : std::make_shared<PageStore>(g.PageBytes());
  blocks_.resize(g.blocks);
  scratch_.assign(g.PageBytes(), 0xFF);
  erase_counts_.assign(g.blocks, 0);
  bad_.assign(g.blocks, false);
  page_reg_.assign(page_units_, unit_mask_);
  erased_units_.assign(page_units_, unit_mask_);
  // reg_ points into page_reg_'s buffer, so page_reg_ must not be resized from here on.
  reg_ = page_reg_.data();
  warnings_.reserve(kMaxWarningEntries);
}

NandChip::~NandChip() = default;

// ---------------------------------------------------------------- time

void NandChip::Refresh() {
  // Sets how far the pointer may run in ReadRunView and WriteRun without a cycle needing
  // individual treatment. Zero limits refuse a run, so whatever changes a condition tested here
  // has to lead to a new Refresh. Tracing turns runs off because each cycle must then be recorded.
  read_end_ = 0;
  write_end_ = 0;
  if (!fast_ || !present_ || !powered_ || ce_high_ || busy_ || trace_capacity_ != 0) return;
  // The cycle that reaches next_event_ is left to Tick. With the clock at 100 and an event at 110,
  // room is 9: nine cycles bring the clock to 109 and the tenth goes the slow way.
  const uint64_t room = next_event_ > clock_ + 1 ? next_event_ - clock_ - 1 : 0;
  const uint32_t end = static_cast<uint32_t>(std::min<uint64_t>(page_units_, uint64_t{ptr_} + room));
  if (unit_bytes_ != 2) return;
  if (seq_ == Seq::kNone && out_ == Out::kPage) {
    read_end_ = end;
  } else if (seq_ == Seq::kProgData && prog_data_ && otp_progress_ == 0 && reg_ == page_reg_.data()) {
    // After the first data cycle: a data cycle has nothing left to note.
    write_end_ = end;
  }
}

void NandChip::Tick() {
  ++clock_;
  if (clock_ >= next_event_) HandleEvents();
}

// Lets time pass without bus cycles. One HandleEvents call after the jump is enough, since it
// handles every event that is due by the new clock.
void NandChip::Advance(uint64_t ticks) {
  if (!present_ || !powered_) return;
  const Refresher refresh(*this);
  clock_ += ticks;
  advanced_ += ticks;
  if (clock_ >= next_event_) HandleEvents();
}

// Returns false for a hung chip, which no amount of time makes ready.
bool NandChip::RunUntilIdle() {
  if (!busy_) return true;
  if (hung_) return false;
  Advance(ready_at_ - clock_);
  return true;
}

// Ends a busy period that has run out and applies the bad marks that are due. Erasing an entry
// moves the next one into index i, so i advances only when the entry stays.
void NandChip::HandleEvents() {
  if (busy_ && !hung_ && clock_ >= ready_at_) busy_ = false;
  for (size_t i = 0; i < grow_events_.size();) {
    if (grow_events_[i].at <= clock_) {
      GrowBadMark(grow_events_[i].block);
      grow_events_.erase(grow_events_.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
  UpdateNextEvent();
}

// Keeps next_event_ as the earliest pending time, or the largest value when nothing is pending, so
// that Tick needs a single comparison. A hung chip adds no ready time. The run limits depend on
// the result and are refreshed last.
void NandChip::UpdateNextEvent() {
  next_event_ = (busy_ && !hung_) ? ready_at_ : UINT64_MAX;
  for (const GrowEvent& e : grow_events_) next_event_ = std::min(next_event_, e.at);
  Refresh();
}

// With the clock at 500 and 20 ticks, ready_at_ is 520. The 19 cycles after this one find the chip
// busy; the 20th finds it ready, because Tick runs before the callers test busy_. Zero ticks start
// no busy period.
void NandChip::GoBusy(uint32_t ticks) {
  if (ticks == 0) return;
  busy_ = true;
  ready_at_ = clock_ + ticks;
  UpdateNextEvent();
}

// An idle, writable chip gives 0xE0, the same chip after a failed operation 0xE1, and a busy one
// without a failure 0x80.
uint8_t NandChip::Status() const {
  uint8_t s = 0;
  if (!write_protect_) s |= 0x80;
  if (!busy_) s |= 0x60;
  if (fail_) s |= 0x01;
  return s;
}

// ---------------------------------------------------------------- pins

void NandChip::SetChipEnableHigh(bool high) {
  // Deselecting leaves the command sequence and the pointer as they are, so a sequence can go on
  // once the chip is selected again.
  if (high == ce_high_) return;
  ce_high_ = high;
  Refresh();
  TraceEvent(high ? NandTraceKind::kCeHigh : NandTraceKind::kCeLow, false, high ? 1 : 0);
}

void NandChip::SetPower(bool on) {
  if (on == powered_) return;
  // Both edges drop the sequence, the mode and a hang; Reset leaves a hang in place. Stored pages,
  // counters and the clock are kept.
  powered_ = on;
  TraceEvent(on ? NandTraceKind::kPowerOn : NandTraceKind::kPowerOff, false, on ? 1 : 0);
  busy_ = false;
  hung_ = false;
  seq_ = Seq::kNone;
  out_ = Out::kPage;
  fail_ = false;
  otp_mode_ = false;
  otp_progress_ = 0;
  pointer_cmd_ = 0x00;
  addr_latched_ = false;
  ptr_ = 0;
  UpdateNextEvent();
}

// ---------------------------------------------------------------- cycles

// Common to every cycle: whether the chip takes it. A powered chip's clock
// advances whether or not it is selected.
bool NandChip::Accept(NandTraceKind kind, uint16_t value) {
  if (!present_) return false;
  if (!powered_) {
    Warn(NandWarning::kCycleWhileUnpowered, value);
    TraceEvent(kind, true, value);
    return false;
  }
  // Ticks before the chip-enable test, so cycles meant for another chip on the bus also count
  // towards this one's busy time. The tick may end the busy period, which is why callers look at
  // busy_ only after Accept.
  Tick();
  if (ce_high_) {
    Warn(NandWarning::kCycleWhileDeselected, value);
    TraceEvent(kind, true, value);
    return false;
  }
  return true;
}

void NandChip::WriteCommand(uint16_t value) {
  const Refresher refresh(*this);
  const uint8_t cmd = static_cast<uint8_t>(value);
  if (!Accept(NandTraceKind::kCommand, cmd)) return;
  if (busy_) {
    // A busy chip takes status (0x70) and reset (0xFF) and refuses the rest. Status does not end
    // the busy period; it just switches what data reads return.
    const bool taken = cmd == 0x70 || cmd == 0xFF;
    TraceEvent(NandTraceKind::kCommand, !taken, cmd);
    if (cmd == 0x70) {
      seq_ = Seq::kNone;
      out_ = Out::kStatus;
    } else if (cmd == 0xFF) {
      Warn(NandWarning::kResetWhileBusy, cmd);
      Reset();
    } else {
      Warn(NandWarning::kCycleWhileBusy, cmd);
    }
    return;
  }
  TraceEvent(NandTraceKind::kCommand, false, cmd);
  Command(cmd);
}

void NandChip::WriteAddress(uint16_t value) {
  const Refresher refresh(*this);
  const uint8_t byte = static_cast<uint8_t>(value);
  if (!Accept(NandTraceKind::kAddress, byte)) return;
  TraceEvent(NandTraceKind::kAddress, busy_, byte);
  if (busy_) {
    Warn(NandWarning::kCycleWhileBusy, byte);
    return;
  }
  // An address or data write cycle between two commands breaks the OTP entry sequence.
  otp_progress_ = 0;
  switch (seq_) {
    case Seq::kReadAddr:
    case Seq::kIdAddr:
    case Seq::kProgAddr:
    case Seq::kEraseAddr:
      // AddressComplete moves seq_ on at the last expected byte, so addr_ is not written past
      // addr_expected_. One byte more lands in the cases below, which warn and drop the sequence.
      addr_[addr_count_++] = byte;
      if (addr_count_ == addr_expected_) AddressComplete();
      return;
    case Seq::kReadConfirm:
    case Seq::kProgData:
    case Seq::kEraseConfirm:
      Warn(NandWarning::kWrongAddressCycles, seq_cmd_);
      seq_ = Seq::kNone;
      return;
    case Seq::kNone:
      Warn(NandWarning::kAddressWithoutCommand, byte);
      return;
  }
}

void NandChip::WriteDataCycle(uint16_t value) {
  const Refresher refresh(*this);
  value &= unit_mask_;
  if (!Accept(NandTraceKind::kDataWrite, value)) return;
  TraceEvent(NandTraceKind::kDataWrite, busy_, value);
  if (busy_) {
    Warn(NandWarning::kCycleWhileBusy, value);
    return;
  }
  otp_progress_ = 0;
  // Data has arrived before the address was complete. The program is dropped, so a later 0x10
  // finds no data phase to confirm.
  if (seq_ == Seq::kProgAddr) {
    Warn(NandWarning::kWrongAddressCycles, seq_cmd_);
    seq_ = Seq::kNone;
    return;
  }
  if (seq_ != Seq::kProgData) {
    Warn(NandWarning::kDataWithoutProgram, value);
    return;
  }
  // The pointer stops at the page end. Further values are discarded with one warning for the
  // sequence rather than one per cycle.
  if (ptr_ < page_units_) {
    OwnRegister();
    page_reg_[ptr_++] = value;
    prog_data_ = true;
  } else if (!column_warned_) {
    column_warned_ = true;
    Warn(NandWarning::kColumnBeyondPage, ptr_);
  }
}

uint16_t NandChip::ReadDataCycle() {
  const Refresher refresh(*this);
  const uint16_t hold = config_.bus_hold;
  // When the chip does not take the cycle it drives nothing, and the reader sees the configured
  // bus-hold value.
  if (!Accept(NandTraceKind::kDataRead, hold)) return hold;
  // Example: 0x00, address, 0x30, then 0x70 to poll the status, then 0x00 alone. Reading restarts
  // at the latched column, not where an earlier read stopped.
  if (seq_ == Seq::kReadAddr && addr_count_ == 0 && addr_latched_) {
    // A bare read command after status reads: back to data output.
    seq_ = Seq::kNone;
    out_ = Out::kPage;
    ptr_ = AreaBase() + latched_col_;
  } else if (seq_ == Seq::kReadAddr || seq_ == Seq::kIdAddr || seq_ == Seq::kProgAddr ||
             seq_ == Seq::kEraseAddr) {
    Warn(NandWarning::kWrongAddressCycles, seq_cmd_);
    seq_ = Seq::kNone;
  } else if (seq_ == Seq::kReadConfirm) {
    // The page register still holds whatever it held before.
    Warn(NandWarning::kReadWithoutConfirm, latched_row_);
    seq_ = Seq::kNone;
  }
  uint16_t v;
  if (out_ == Out::kStatus) {
    v = Status();
  } else {
    if (busy_) Warn(NandWarning::kCycleWhileBusy, 0);
    if (out_ == Out::kId) {
      if (config_.id.empty()) {
        v = hold;
      } else {
        // The ID bytes repeat from the first when read past the end.
        v = config_.id[id_index_];
        if (++id_index_ == config_.id.size()) id_index_ = 0;
      }
    } else if (ptr_ < page_units_) {
      v = reg_[ptr_++];
    } else {
      if (!column_warned_) {
        column_warned_ = true;
        Warn(NandWarning::kColumnBeyondPage, ptr_);
      }
      v = unit_mask_;
    }
  }
  // An 8-bit chip drives just the lower lines: with a hold value of 0xFFFF and data 0x45, the
  // result is 0xFF45.
  if (unit_bytes_ == 1) v = static_cast<uint16_t>((hold & 0xFF00) | (v & 0x00FF));
  TraceEvent(NandTraceKind::kDataRead, false, v);
  return v;
}

bool NandChip::ReadRun(uint16_t* out, uint32_t count) {
  const uint16_t* src = ReadRunView(count);
  if (src == nullptr) return false;
  std::copy(src, src + count, out);
  return true;
}

const uint16_t* NandChip::ReadRunView(uint32_t count) {
  // Returns null with nothing changed when the run does not fit, so the caller can fall back to
  // single cycles. The sum is 64-bit so that a large count cannot wrap past the limit.
  if (uint64_t{ptr_} + count > read_end_) return nullptr;
  const uint16_t* src = reg_ + ptr_;
  // Pointer and clock move by the same count, so the limit from Refresh stays right without a new
  // one: each unit read uses up one cycle of room. The returned view points into the register and
  // holds until the register is next loaded, cleared or written.
  ptr_ += count;
  clock_ += count;
  return src;
}

bool NandChip::WriteRun(const uint16_t* values, uint32_t count) {
  // The same bargain as ReadRunView. write_end_ is above zero only once a single data cycle has
  // set prog_data_, so the first value of a program has to go through WriteDataCycle.
  if (uint64_t{ptr_} + count > write_end_) return false;
  if (count == 0) return true;
  OwnRegister();
  std::copy(values, values + count, page_reg_.data() + ptr_);
  ptr_ += count;
  clock_ += count;
  return true;
}

bool NandChip::AddressRun(const uint8_t* bytes, unsigned count) {
  // All or nothing: on false no byte was taken. The conditions match what WriteAddress would find
  // on each cycle, namely no trace, no warning, no event reached and no byte too many.
  if (!fast_ || !present_ || !powered_ || ce_high_ || busy_ || trace_capacity_ != 0) return false;
  if (clock_ + count >= next_event_ || addr_count_ + count > addr_expected_) return false;
  if (seq_ != Seq::kReadAddr && seq_ != Seq::kIdAddr && seq_ != Seq::kProgAddr && seq_ != Seq::kEraseAddr)
    return false;
  if (count == 0) return true;
  const Refresher refresh(*this);
  clock_ += count;
  otp_progress_ = 0;
  for (unsigned k = 0; k < count; ++k) addr_[addr_count_++] = bytes[k];
  if (addr_count_ == addr_expected_) AddressComplete();
  return true;
}

// ---------------------------------------------------------------- commands

// Follows the OTP entry sequence. Returns true when the command was taken as
// part of it and is not to be processed as a command of its own.
bool NandChip::OtpEntryStep(uint8_t cmd) {
  const std::vector<uint8_t>& entry = config_.otp.entry;
  if (entry.empty()) return false;
  // A wrong byte restarts the sequence but may itself be the first step. For an entry A, B, the
  // input A, A, B still enters: the second A fails as step two and counts as step one.
  if (cmd != entry[otp_progress_]) otp_progress_ = 0;
  if (cmd != entry[otp_progress_]) return false;
  if (++otp_progress_ == entry.size()) {
    otp_progress_ = 0;
    otp_mode_ = true;
    seq_ = Seq::kNone;
    return true;
  }
  // Halfway through, an ordinary command keeps its progress here and is also carried out, since
  // the sequence may just be ordinary use. A byte that means nothing else is swallowed, which
  // avoids an unknown-command warning.
  if (KnownCommand(cmd, Geometry().LargePage())) return false;
  seq_ = Seq::kNone;
  return true;
}

// Opens an address phase. addr_latched_ and the latched address stay, because a bare 0x00 or 0x30
// after a status read returns to the page loaded earlier.
void NandChip::StartAddressed(Seq seq, unsigned expected) {
  seq_ = seq;
  addr_count_ = 0;
  addr_expected_ = expected;
  prog_data_ = false;
  column_warned_ = false;
}

void NandChip::Command(uint8_t cmd) {
  if (OtpEntryStep(cmd)) return;
  // The listed commands hang the chip: busy with no ready time, which only SetPower ends here.
  if (std::find(never_ready_cmds_.begin(), never_ready_cmds_.end(), cmd) !=
      never_ready_cmds_.end()) {
    seq_ = Seq::kNone;
    busy_ = true;
    hung_ = true;
    UpdateNextEvent();
    return;
  }
  const NandGeometry& g = Geometry();
  const bool large = g.LargePage();
  const Seq previous = seq_;
  seq_cmd_ = cmd;
  switch (cmd) {
    case 0xFF:
      Reset();
      return;
    case 0x70:
      seq_ = Seq::kNone;
      out_ = Out::kStatus;
      return;
    case 0x90:
      StartAddressed(Seq::kIdAddr, 1);
      return;
    case 0x01:
      if (large || g.bus_width != 8) break;
      [[fallthrough]];
    case 0x50:
      if (large) break;
      [[fallthrough]];
    case 0x00:
      // The area choice outlasts this command and applies to a later 0x80 too. On a 512 + 16 unit
      // page, 0x50 followed by 0x80 and column 3 programs unit 515.
      if (!large) pointer_cmd_ = cmd;
      StartAddressed(Seq::kReadAddr, g.AddressCycles());
      return;
    case 0x30:
      if (!large) break;
      if (previous == Seq::kReadConfirm) {
        LoadPage();
      } else if (previous == Seq::kReadAddr && addr_count_ == 0 && addr_latched_) {
        // The page register already holds the latched page: output again.
        seq_ = Seq::kNone;
        out_ = Out::kPage;
        ptr_ = latched_col_;
      } else {
        ConfirmOutOfSequence(previous, Seq::kReadAddr, cmd);
      }
      return;
    case 0x80:
      // Units that get no data stay all ones, and ANDing ones leaves the stored bits alone. This
      // is what makes programming part of a page work.
      ClearRegister();
      StartAddressed(Seq::kProgAddr, g.AddressCycles());
      return;
    case 0x10:
      if (previous == Seq::kProgData) {
        Program();
      } else {
        ConfirmOutOfSequence(previous, Seq::kProgAddr, cmd);
      }
      return;
    case 0x60:
      StartAddressed(Seq::kEraseAddr, g.RowCycles());
      return;
    case 0xD0:
      if (previous == Seq::kEraseConfirm) {
        Erase();
      } else {
        ConfirmOutOfSequence(previous, Seq::kEraseAddr, cmd);
      }
      return;
    default:
      break;
  }
  Warn(NandWarning::kUnknownCommand, cmd);
  seq_ = Seq::kNone;
}

void NandChip::ConfirmOutOfSequence(Seq previous, Seq addressSeq, uint8_t cmd) {
  // The right setup with its address unfinished is a wrong cycle count; any other state means
  // there was no setup.
  Warn(previous == addressSeq ? NandWarning::kWrongAddressCycles : NandWarning::kConfirmWithoutSetup,
       cmd);
  seq_ = Seq::kNone;
}

uint32_t NandChip::AreaBase() const {
  switch (pointer_cmd_) {
    case 0x01: return Geometry().main_units / 2;
    case 0x50: return Geometry().main_units;
    default: return 0;
  }
}

// Turns the collected bytes into column and row, lowest byte first, and picks the next state. With
// two column cycles, 0x10 0x08 0x05 0x01 gives column 0x0810 (2064) and row 0x0105 (261); with 64
// pages a block that is block 4, page 5.
void NandChip::AddressComplete() {
  const NandGeometry& g = Geometry();
  if (seq_ == Seq::kIdAddr) {
    seq_ = Seq::kNone;
    out_ = Out::kId;
    id_index_ = 0;
    return;
  }
  if (seq_ == Seq::kEraseAddr) {
    latched_row_ = 0;
    for (unsigned i = 0; i < g.RowCycles(); ++i) latched_row_ |= uint32_t{addr_[i]} << (8 * i);
    seq_ = Seq::kEraseConfirm;
    return;
  }
  const unsigned cols = g.ColumnCycles();
  latched_col_ = addr_[0] | (cols > 1 ? uint32_t{addr_[1]} << 8 : 0);
  latched_row_ = 0;
  for (unsigned i = 0; i < g.RowCycles(); ++i) latched_row_ |= uint32_t{addr_[cols + i]} << (8 * i);
  addr_latched_ = true;
  if (seq_ == Seq::kProgAddr) {
    ptr_ = AreaBase() + latched_col_;
    // The sequence continues although the column is off the page. Setting column_warned_ keeps the
    // data cycles that follow from repeating the warning.
    if (ptr_ >= page_units_) {
      column_warned_ = true;
      Warn(NandWarning::kColumnBeyondPage, ptr_);
    }
    seq_ = Seq::kProgData;
    return;
  }
  // Read: a small-page chip loads now, a large-page chip waits for 0x30.
  if (g.LargePage()) {
    seq_ = Seq::kReadConfirm;
  } else {
    LoadPage();
  }
}

bool NandChip::RowValid(uint32_t row) {
  bool ok;
  if (otp_mode_) {
    // The first comparison must come before the subtraction, which would wrap for a row below
    // first_row.
    ok = row >= config_.otp.first_row && row - config_.otp.first_row < config_.otp.rows;
  } else {
    ok = row < Geometry().Rows();
  }
  if (!ok) Warn(NandWarning::kRowBeyondChip, row);
  return ok;
}

void NandChip::LoadPage() {
  seq_ = Seq::kNone;
  out_ = Out::kPage;
  column_warned_ = false;
  const uint32_t row = latched_row_;
  if (!RowValid(row)) {
    // A row outside the chip reads as erased, and the chip still goes busy as for any load.
    LoadRegister(row, nullptr, nullptr);
  } else if (otp_mode_) {
    LoadRegister(row, nullptr, OtpStored(row));
  } else {
    LoadRegister(row, ArrayRef(row), nullptr);
  }
  ptr_ = AreaBase() + latched_col_;
  if (ptr_ >= page_units_) {
    column_warned_ = true;
    Warn(NandWarning::kColumnBeyondPage, ptr_);
  }
  GoBusy(config_.timing.read_ticks);
}

void NandChip::Program() {
  seq_ = Seq::kNone;
  fail_ = false;
  // A write-protected chip ignores the confirm without going busy; fail_ is already cleared, so
  // the status shows no failure.
  if (write_protect_) return;
  const uint32_t row = latched_row_;
  if (!prog_data_) {
    // Confirm without data: nothing is programmed.
    GoBusy(config_.timing.program_ticks);
    return;
  }
  GoBusy(config_.timing.program_ticks);
  if (!RowValid(row)) {
    fail_ = true;
    return;
  }
  if (!otp_mode_) {
    const uint32_t ppb = Geometry().pages_per_block;
    Block& b = EnsureBlock(row / ppb);
    // Counted before the failure check, so a row set to fail also adds to the counters while its
    // contents stay unchanged.
    ++b.program_counts[row % ppb];
    ++program_total_;
    if (std::find(fail_program_rows_.begin(), fail_program_rows_.end(), row) !=
        fail_program_rows_.end()) {
      fail_ = true;
      return;
    }
  }
  const uint8_t* old = otp_mode_ ? nullptr : ArrayPage(row);
  if (old == nullptr && !otp_mode_) {
    // An erased page takes the register as it is; the next DUT of a gang
    // finds the page the last one stored.
    const uint8_t* bytes = RegisterBytes();
    if (PageRef same = store_->SameAsLast(bytes)) {
      if (!same.AllOnes()) PutRef(row, std::move(same));
      return;
    }
    if (!RegisterAllOnes()) PutPage(row, bytes);
    return;
  }
  // A register of ones would clear no bit, so no new page is stored.
  if (RegisterAllOnes()) return;
  if (otp_mode_) {
    uint8_t* page = OtpPage(row);
    AndRegisterInto(page, page);
    return;
  }
  uint8_t* page = scratch_.data();
  AndRegisterInto(old, page);
  PutPage(row, page);
}

// The page register (after a program's data, its own units) in the
// stored form: an x16 register as it is, an x8 register's bytes in the
// scratch page.
const uint8_t* NandChip::RegisterBytes() {
  const uint16_t* reg = page_reg_.data();
  if (unit_bytes_ == 2) return reinterpret_cast<const uint8_t*>(reg);
  for (uint32_t i = 0; i < page_units_; ++i) scratch_[i] = static_cast<uint8_t>(reg[i]);
  return scratch_.data();
}

// `old` (stored form) ANDed with the page register into `page` (which
// may be `old`), four units at a time.
void NandChip::AndRegisterInto(const uint8_t* old, uint8_t* page) const {
  const uint16_t* reg = page_reg_.data();
  const uint32_t units = page_units_;
  if (unit_bytes_ != 2) {
    // Programming can clear bits but not set them: a stored 0xF0 programmed with 0x3C becomes
    // 0x30.
    for (uint32_t i = 0; i < units; ++i) page[i] = static_cast<uint8_t>(old[i] & reg[i]);
    return;
  }
  uint32_t i = 0;
  for (; i + 4 <= units; i += 4) {
    uint64_t four;
    uint64_t stored;
    // Each group is read in full before it is written, which is what allows `page` and `old` to be
    // the same buffer. Register and stored units are both in host order, so no byte swap is
    // needed.
    std::memcpy(&four, reg + i, 8);
    std::memcpy(&stored, old + 2 * i, 8);
    stored &= four;
    std::memcpy(page + 2 * i, &stored, 8);
  }
  for (; i < units; ++i) SetStoredUnit(page, i, static_cast<uint16_t>(StoredUnit(old, i) & reg[i]));
}

// x16 pages are stored as the host holds their units; bus order puts
// the upper byte of each first.
void NandChip::BusOrderCopy(const uint8_t* in, uint8_t* out) const {
  // The same swap serves both directions. On a little-endian host the unit 0x1234 lies in memory
  // as 34 12 and comes out as 12 34. The second loop handles what is left after the groups of
  // eight bytes.
  const size_t size = scratch_.size();
  if (unit_bytes_ != 2 || !kHostLittleEndian) {
    std::memmove(out, in, size);
    return;
  }
  size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    uint64_t four;
    std::memcpy(&four, in + i, 8);
    four = BusOrderUnits(four);
    std::memcpy(out + i, &four, 8);
  }
  for (; i + 2 <= size; i += 2) {
    const uint8_t upper = in[i + 1];
    out[i + 1] = in[i];
    out[i] = upper;
  }
}

uint16_t NandChip::StoredUnit(const uint8_t* page, uint32_t unit) const {
  if (unit_bytes_ != 2) return page[unit];
  uint16_t value;
  // Copied with memcpy because a byte buffer need not be aligned for a 16-bit access.
  std::memcpy(&value, page + 2 * size_t{unit}, 2);
  return value;
}

void NandChip::SetStoredUnit(uint8_t* page, uint32_t unit, uint16_t value) const {
  if (unit_bytes_ != 2) {
    page[unit] = static_cast<uint8_t>(value);
    return;
  }
  std::memcpy(page + 2 * size_t{unit}, &value, 2);
}

void NandChip::Erase() {
  seq_ = Seq::kNone;
  fail_ = false;
  if (write_protect_) return;
  GoBusy(config_.timing.erase_ticks);
  const uint32_t row = latched_row_;
  if (otp_mode_ || !RowValid(row)) {
    fail_ = true;  // OTP pages cannot be erased
    return;
  }
  const uint32_t block = row / Geometry().pages_per_block;
  ++erase_counts_[block];
  ++erase_total_;
  const bool listed = std::find(fail_erase_blocks_.begin(), fail_erase_blocks_.end(), block) !=
                      fail_erase_blocks_.end();
  // A failing erase is counted and takes its busy time, but the pages keep their contents.
  if (listed || (bad_[block] && config_.bad_mark.erase_fails)) {
    fail_ = true;
    return;
  }
  FreeBlockPages(block);
  // The erase has just removed the mark along with the pages, so a bad block gets it back and
  // still reads as bad.
  if (bad_[block]) ApplyMark(block);
}

void NandChip::Reset() {
  seq_ = Seq::kNone;
  out_ = Out::kPage;
  fail_ = false;
  otp_mode_ = false;
  otp_progress_ = 0;
  pointer_cmd_ = 0x00;
  id_index_ = 0;
  prog_data_ = false;
  // A hung chip stays hung through a reset. Otherwise the reset's busy time starts from the
  // current clock and replaces that of the operation it interrupts. The page register is not
  // touched.
  if (!hung_) GoBusy(config_.timing.reset_ticks);
}

// ---------------------------------------------------------------- storage

NandChip::Block& NandChip::EnsureBlock(uint32_t block) {
  std::unique_ptr<Block>& b = blocks_[block];
  if (!b) b = std::make_unique<Block>(Geometry().pages_per_block);
  return *b;
}

const uint8_t* NandChip::OtpStored(uint32_t row) const {
  for (const auto& p : otp_pages_) {
    if (p.first == row) return p.second.data();
  }
  return nullptr;
}

const PageRef* NandChip::ArrayRef(uint32_t row) const {
  // The row has to be inside the chip, since blocks_ is indexed unchecked; callers test it
  // beforehand.
  const uint32_t ppb = Geometry().pages_per_block;
  const Block* b = blocks_[row / ppb].get();
  return b && b->pages[row % ppb] ? &b->pages[row % ppb] : nullptr;
}

const uint8_t* NandChip::ArrayPage(uint32_t row) const {
  const PageRef* page = ArrayRef(row);
  return page ? page->Bytes() : nullptr;
}

// Hands out the scratch page, which x8 programs and the bus-order conversion also use, so the copy
// must be finished with before any of them runs.
uint8_t* NandChip::PageCopy(uint32_t row) {
  const uint8_t* src = ArrayPage(row);
  if (src) {
    std::memcpy(scratch_.data(), src, scratch_.size());
  } else {
    std::fill(scratch_.begin(), scratch_.end(), uint8_t{0xFF});
  }
  return scratch_.data();
}

void NandChip::PutPage(uint32_t row, const uint8_t* bytes) { PutRef(row, store_->Intern(bytes)); }

void NandChip::PutRef(uint32_t row, PageRef held) {
  const uint32_t ppb = Geometry().pages_per_block;
  Block& b = EnsureBlock(row / ppb);
  PageRef& page = b.pages[row % ppb];
  // An occupied entry is replaced without counting it again. `held` must refer to a page, or the
  // counts would include an empty entry.
  if (!page) {
    ++b.stored;
    ++stored_pages_;
  }
  page = std::move(held);
}

void NandChip::PutOrFreeBusPage(uint32_t row, const uint8_t* bus_bytes) {
  BusOrderCopy(bus_bytes, scratch_.data());
  PutOrFreePage(row, scratch_.data());
}

void NandChip::PutOrFreePage(uint32_t row, const uint8_t* bytes) {
  // An all-ones page is dropped instead of stored, so PageErased and BlockErased report it as
  // erased.
  if (BytesAllOnes(bytes, scratch_.size())) {
    FreePage(row);
  } else {
    PutPage(row, bytes);
  }
}

uint8_t* NandChip::OtpPage(uint32_t row) {
  for (auto& p : otp_pages_) {
    if (p.first == row) return p.second.data();
  }
  otp_pages_.emplace_back(row, std::vector<uint8_t>(Geometry().PageBytes(), 0xFF));
  return otp_pages_.back().second.data();
}

void NandChip::FreePage(uint32_t row) {
  const uint32_t ppb = Geometry().pages_per_block;
  Block* b = blocks_[row / ppb].get();
  if (!b || !b->pages[row % ppb]) return;
  // Only the reference goes; the block's program counts stay and carry on over erases.
  b->pages[row % ppb].Reset();
  --b->stored;
  --stored_pages_;
}

void NandChip::FreeBlockPages(uint32_t block) {
  const uint32_t ppb = Geometry().pages_per_block;
  for (uint32_t p = 0; p < ppb; ++p) FreePage(block * ppb + p);
}

bool NandChip::FlipsOnRow(uint32_t row) const {
  for (const Flip& f : flips_) {
    if (f.row == row && f.unit < page_units_) return true;
  }
  return false;
}

// For x16 pages without flips this just points the register at the data, with no copy. reg_page_
// holds the reference, so the register stays valid when the array page is then replaced or erased.
// OTP data, x8 pages and pages with flips are copied into page_reg_.
void NandChip::LoadRegister(uint32_t row, const PageRef* stored, const uint8_t* otp) {
  reg_page_.Reset();
  const bool flips = !otp_mode_ && FlipsOnRow(row);
  if (unit_bytes_ == 2 && otp == nullptr && !flips) {
    // The register reads the stored page (never changed while held) or
    // the erased units.
    if (stored != nullptr) reg_page_ = *stored;
    reg_ = stored != nullptr ? reinterpret_cast<const uint16_t*>(reg_page_.Bytes()) : erased_units_.data();
    return;
  }
  const uint8_t* src = otp != nullptr ? otp : stored != nullptr ? stored->Bytes() : nullptr;
  uint16_t* reg = page_reg_.data();
  reg_ = reg;
  if (src == nullptr) {
    std::copy(erased_units_.begin(), erased_units_.end(), reg);
  } else if (unit_bytes_ == 2) {
    std::memcpy(reg, src, size_t{page_units_} * 2);
  } else {
    for (uint32_t i = 0; i < page_units_; ++i) reg[i] = src[i];
  }
  if (!flips) return;
  for (const Flip& f : flips_) {
    // Flips change the register copy, not the stored page, so each load shows the same wrong bits.
    // On an x8 chip a mask of 0x0101 is cut to 0x01 and turns 0xFF into 0xFE.
    if (f.row == row && f.unit < page_units_) reg[f.unit] ^= (f.mask & unit_mask_);
  }
}

void NandChip::OwnRegister() {
  if (reg_ == page_reg_.data()) return;
  // Copy first, release after: reg_ may point into the page that reg_page_ holds. Writing through
  // it would change a page that other rows can share.
  std::copy(reg_, reg_ + page_units_, page_reg_.begin());
  reg_ = page_reg_.data();
  reg_page_.Reset();
}

void NandChip::ClearRegister() {
  reg_page_.Reset();
  reg_ = page_reg_.data();
  if (unit_mask_ == 0xFFFF) {
    std::memset(page_reg_.data(), 0xFF, page_reg_.size() * sizeof(uint16_t));
  } else {
    std::fill(page_reg_.begin(), page_reg_.end(), unit_mask_);
  }
}

bool NandChip::RegisterAllOnes() const {
  for (uint16_t u : page_reg_) {
    if (u != unit_mask_) return false;
  }
  return true;
}

// ANDs the bad mark into the mark unit (or the whole spare area) of every
// mark page.
void NandChip::ApplyMark(uint32_t block) {
  const NandGeometry& g = Geometry();
  const bool whole = config_.bad_mark.whole_spare;
  const uint32_t first = g.main_units + (whole ? 0 : config_.bad_mark.spare_unit);
  const uint32_t end = whole ? page_units_ : first + 1;
  // A mark position beyond the page leaves the block unmarked.
  if (first >= page_units_) return;
  for (uint32_t page : config_.bad_mark.pages) {
    if (page >= g.pages_per_block) continue;
    const uint32_t row = block * g.pages_per_block + page;
    uint8_t* p = PageCopy(row);
    for (uint32_t unit = first; unit < end; ++unit)
      SetStoredUnit(p, unit, static_cast<uint16_t>(StoredUnit(p, unit) & config_.bad_mark.value));
    PutPage(row, p);
  }
}

// ---------------------------------------------------------------- contents

uint16_t NandChip::Unit(uint32_t block, uint32_t page, uint32_t unit) const {
  const NandGeometry& g = Geometry();
  // Positions outside the chip read as erased, as in the other content getters below.
  if (block >= g.blocks || page >= g.pages_per_block || unit >= page_units_) return unit_mask_;
  const uint8_t* p = ArrayPage(block * g.pages_per_block + page);
  return p ? StoredUnit(p, unit) : unit_mask_;
}

std::vector<uint8_t> NandChip::PageBytes(uint32_t block, uint32_t page) const {
  const NandGeometry& g = Geometry();
  std::vector<uint8_t> out(g.PageBytes(), 0xFF);
  if (block >= g.blocks || page >= g.pages_per_block) return out;
  const uint8_t* p = ArrayPage(block * g.pages_per_block + page);
  if (p) BusOrderCopy(p, out.data());
  return out;
}

bool NandChip::SetPageBytes(uint32_t block, uint32_t page, const std::vector<uint8_t>& bytes) {
  const NandGeometry& g = Geometry();
  // The size must match exactly, since the conversion copies a full page.
  if (block >= g.blocks || page >= g.pages_per_block || bytes.size() != g.PageBytes()) return false;
  PutOrFreeBusPage(block * g.pages_per_block + page, bytes.data());
  return true;
}

bool NandChip::PageErased(uint32_t block, uint32_t page) const {
  const NandGeometry& g = Geometry();
  if (block >= g.blocks || page >= g.pages_per_block) return true;
  const Block* b = blocks_[block].get();
  return !b || !b->pages[page];
}

bool NandChip::BlockErased(uint32_t block) const {
  if (block >= Geometry().blocks) return true;
  const Block* b = blocks_[block].get();
  return !b || b->stored == 0;
}

std::vector<uint32_t> NandChip::UsedBlocks() const {
  std::vector<uint32_t> used;
  for (uint32_t i = 0; i < blocks_.size(); ++i) {
    if (!BlockErased(i)) used.push_back(i);
  }
  return used;
}

std::vector<uint8_t> NandChip::SaveBlock(uint32_t block) const {
  const NandGeometry& g = Geometry();
  const uint32_t bytes = g.PageBytes();
  // The result has the full block size even for an erased or invalid block, with pages in order
  // and bytes in bus order, the form LoadBlock takes.
  std::vector<uint8_t> out(size_t{bytes} * g.pages_per_block, 0xFF);
  if (block >= g.blocks || !blocks_[block]) return out;
  const Block& b = *blocks_[block];
  for (uint32_t p = 0; p < g.pages_per_block; ++p) {
    if (b.pages[p]) BusOrderCopy(b.pages[p].Bytes(), out.data() + size_t{p} * bytes);
  }
  return out;
}

bool NandChip::LoadBlock(uint32_t block, const std::vector<uint8_t>& bytes) {
  const NandGeometry& g = Geometry();
  const uint32_t page_bytes = g.PageBytes();
  if (block >= g.blocks || bytes.size() != size_t{page_bytes} * g.pages_per_block) return false;
  for (uint32_t p = 0; p < g.pages_per_block; ++p) {
    // Replaces every page of the block, and pages of ones become erased. Program and erase counts
    // do not change, as no chip operation took place.
    PutOrFreeBusPage(block * g.pages_per_block + p, bytes.data() + size_t{p} * page_bytes);
  }
  return true;
}

std::vector<uint8_t> NandChip::OtpPageBytes(uint32_t row) const {
  std::vector<uint8_t> out(Geometry().PageBytes(), 0xFF);
  // Looks the page up without creating it, so reading an unused row does not add it to OtpRows.
  if (const uint8_t* p = OtpStored(row)) BusOrderCopy(p, out.data());
  return out;
}

bool NandChip::SetOtpPageBytes(uint32_t row, const std::vector<uint8_t>& bytes) {
  if (bytes.size() != Geometry().PageBytes()) return false;
  BusOrderCopy(bytes.data(), OtpPage(row));
  return true;
}

std::vector<uint32_t> NandChip::OtpRows() const {
  std::vector<uint32_t> rows;
  for (const auto& p : otp_pages_) rows.push_back(p.first);
  return rows;
}

// ---------------------------------------------------------------- counters

uint32_t NandChip::ProgramCount(uint32_t block, uint32_t page) const {
  if (block >= Geometry().blocks || page >= Geometry().pages_per_block) return 0;
  const Block* b = blocks_[block].get();
  return b ? b->program_counts[page] : 0;
}

uint32_t NandChip::EraseCount(uint32_t block) const {
  return block < Geometry().blocks ? erase_counts_[block] : 0;
}

}  // namespace sim
