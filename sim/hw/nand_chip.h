// A simulated NAND flash chip, driven one bus cycle at a time.
//
// The controller model calls one of the cycle functions for every bus cycle
// that reaches this chip (a command cycle while CLE is set, an address cycle
// while ALE is set, a data write or a data read otherwise) and routes chip
// enable and power to it. The chip answers as a NAND device does:
//
//   0xFF                  reset: abandons any sequence, clears the failure
//                         status bit, leaves OTP mode, busy for reset ticks
//   0x90, addr 0x00       read ID: data reads return the ID units in turn
//                         (maker, device, then any further units, repeating)
//   0x70                  read status: every data read returns the status
//                         until the next command; the data pointer stays
//   0x00, addr..., 0x30   read (large page): 0x30 loads the page into the page
//                         register, busy for read ticks, then data output at
//                         the latched column. A bare 0x00 (no address) after
//                         status reads returns to data output at the latched
//                         column without a new load; so does a bare 0x00 0x30.
//   0x00/0x01/0x50, addr  read (small page, one column cycle): the last address
//                         cycle loads the page; 0x00 points into the main
//                         area, 0x01 into its second half (x8), 0x50 into the
//                         spare area
//   0x80, addr, data, 0x10  program: 0x80 clears the page register to all 1s,
//                         data loads from the latched column, 0x10 ANDs the
//                         register into the page (bits only go from 1 to 0)
//                         and goes busy for program ticks
//   0x60, row, 0xD0       erase: the block becomes all 1s, busy for erase ticks
//   OTP entry sequence    (configurable command bytes) array access then goes
//                         to the OTP pages until reset
//
// A command that does not fit the current sequence abandons it and starts its
// own; a program without data or without confirm programs nothing. While the
// chip is busy only 0x70 and 0xFF are taken (0xFF while busy is a protocol
// warning); other commands, address and data writes are ignored with a
// warning, and a data read outside status mode returns the page register with
// a warning. A chip hung by the never-ready fault stays busy until power off.
//
// Status: bit 7 set = not write-protected, bit 6 (and 5) set = ready, bit 0 set
// after a failed program or erase, kept until the next program, erase or
// reset. Idle and ready is 0xE0; busy is 0x80.
//
// Units: on an x16 chip a bus unit is 16 bits; unit n of a page is bytes 2n
// (upper 8 bits) and 2n + 1 (lower 8 bits) of the page's bytes, which is the
// order of every raw page access, save and load here. On an x8 chip a unit is
// one byte; data reads put the bus-hold value on the upper 8 lines.
//
// Address cycles by style (column cycles first, low byte first, then the row
// = block * pages per block + page, low byte first):
//   style 0: 1 column + 2 row (3)    style 1: 1 column + 3 row (4)
//   styles 2, 4: 2 column + 2 row (4)
//   styles 3, 5, 6, 7: 2 column + 3 row (5)
// An erase sends the row cycles only. Styles 0 and 1 are small-page chips
// (the read loads after the last address cycle), the others large-page chips
// (the read needs 0x30). The column counts bus units.
//
// Time: the chip has its own clock counted in bus cycles. Every cycle that
// reaches a powered chip advances it by one (status reads and cycles while
// chip enable is high included), and Advance() moves it on explicitly for the
// host's wait service. An operation is busy until its ready tick.
//
// Storage is sparse: only pages that hold a 0 bit are stored, so an erased
// page costs nothing, and programming all-1s data allocates nothing. Stored
// pages live in a PageStore, which chips can share: a page that several
// chips (or several rows) hold with the same bytes is held once. An x16
// chip stores a page as the page register holds it (its units as the host
// holds 16-bit values), so that a load or a program moves the units as
// they are; the bus byte order is made where a page is taken or handed
// over as bytes. After a load the register reads from the stored page
// itself until a program set-up, a bit-error fault on the row or an x8
// chip needs a register of its own.
//
// Effects of program and erase are applied at the confirm cycle; the busy
// time only delays ready. A chip that fails an operation (fault) leaves the
// array as it was.
//
// Per-cycle work is O(1) and allocation-free in the steady state (the bus
// trace is a preallocated ring; warnings allocate only when one is raised).
// On an x16 chip a data cycle that only moves a unit to or from the page
// register takes a short path; so does a run of them (ReadRun, WriteRun)
// for the controller's state machine. Either has exactly the effect of the
// full path, which every other cycle takes (trace on, busy, a sequence to
// follow, a warning to raise, an event due).
//
// The cycles, the array and time are in nand_chip.cpp, the injected faults
// in nand_chip_faults.cpp, the protocol warnings and the bus trace in
// nand_chip_trace.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sim/hw/page_store.h"

namespace sim {

// Shape of one chip (or one die).
struct NandGeometry {
  unsigned bus_width = 16;        // 8 or 16
  uint32_t main_units = 2048;     // main-area units per page
  uint32_t spare_units = 64;      // spare-area units per page
  uint32_t pages_per_block = 64;
  uint32_t blocks = 2048;
  unsigned addr_style = 5;        // 0..7, see above

  uint32_t PageUnits() const { return main_units + spare_units; }
  uint32_t UnitBytes() const { return bus_width / 8; }
  uint32_t PageBytes() const { return PageUnits() * UnitBytes(); }
  uint32_t Rows() const { return blocks * pages_per_block; }
  unsigned ColumnCycles() const { return addr_style <= 1 ? 1 : 2; }
  unsigned AddressCycles() const;  // 3, 4 or 5 by style
  unsigned RowCycles() const { return AddressCycles() - ColumnCycles(); }
  bool LargePage() const { return addr_style >= 2; }

  // The device of the module: x16, 2048 + 64 words, 64 pages, 2048 blocks,
  // style 5.
  static NandGeometry Default() { return NandGeometry(); }
  // Same shape, small enough for fast tests: x16, 64 + 8 words, 8 pages,
  // 16 blocks, style 5.
  static NandGeometry Small();
};

// Busy times in ticks (bus cycles of this chip).
struct NandTiming {
  uint32_t read_ticks = 4;
  uint32_t program_ticks = 12;
  uint32_t erase_ticks = 20;
  uint32_t reset_ticks = 3;
};

// What a factory-bad block carries and how it behaves.
struct NandBadMarkConfig {
  uint32_t spare_unit = 0;                   // spare unit of the mark
  std::vector<uint32_t> pages = {0, 1};      // mark pages of a block
  uint16_t value = 0x0000;                   // the mark unit's value
  bool whole_spare = false;  // every spare unit of the mark pages carries the value
  bool erase_fails = true;  // erase of a bad block fails; else it keeps the mark
};

// One-time-programmable area.
struct NandOtpConfig {
  std::vector<uint8_t> entry;  // command bytes that enter OTP mode; empty = none
  uint32_t first_row = 0;      // rows reachable in OTP mode
  uint32_t rows = 0;
};

struct NandChipConfig {
  NandGeometry geometry;
  NandTiming timing;
  std::vector<uint16_t> id = {0x00EC, 0x00BC};  // units after 0x90 0x00
  NandBadMarkConfig bad_mark;
  NandOtpConfig otp;
  uint16_t bus_hold = 0xFFFF;  // what a read returns when the chip does not drive
};

// The faults a test can inject, as named cases that tests iterate over.
enum class NandFault : uint8_t {
  kEmptySocket,      // no chip: cycles ignored, reads return bus-hold
  kWrongMakerId,     // value = maker unit read instead of the configured one
  kWrongDeviceId,    // value = device unit
  kFactoryBadBlock,  // block carries the bad mark (kept across erase)
  kProgramFailure,   // program of block/page fails (status bit 0)
  kEraseFailure,     // erase of block fails (status bit 0)
  kNeverReady,       // value = command byte; after it the chip stays busy until power off
  kWriteProtect,     // status bit 7 clear; program and erase do nothing
  kBitErrors,        // value = XOR mask on reads of block/page/unit (a weak cell)
  kGrowingBadMark,   // block gets the bad mark `after_cycles` ticks after injection (0 = now)
  kOtpContents,      // OTP page at block/page holds `bytes` (page bytes, bus order)
};

inline constexpr NandFault kAllNandFaults[] = {
    NandFault::kEmptySocket,     NandFault::kWrongMakerId,  NandFault::kWrongDeviceId,
    NandFault::kFactoryBadBlock, NandFault::kProgramFailure, NandFault::kEraseFailure,
    NandFault::kNeverReady,      NandFault::kWriteProtect,  NandFault::kBitErrors,
    NandFault::kGrowingBadMark,  NandFault::kOtpContents,
};

const char* NandFaultName(NandFault fault);

struct NandFaultSpec {
  NandFault fault = NandFault::kEmptySocket;
  uint32_t block = 0;
  uint32_t page = 0;
  uint32_t unit = 0;
  uint16_t value = 0;
  uint64_t after_cycles = 0;
  std::vector<uint8_t> bytes;
};

// Protocol misuse the chip notices; a test can fail on any of them.
enum class NandWarning : uint8_t {
  kDataWithoutProgram,   // data write outside a program's data phase
  kWrongAddressCycles,   // too few or too many address cycles for the command
  kRowBeyondChip,        // row beyond the chip (or the OTP area in OTP mode)
  kColumnBeyondPage,     // data pointer ran past the page's last unit
  kCycleWhileUnpowered,  // a cycle reached the chip while its supply was off
  kCycleWhileDeselected, // a cycle reached the chip while chip enable was high
  kResetWhileBusy,       // 0xFF while an operation was in progress
  kCycleWhileBusy,       // a cycle other than 0x70, 0xFF or a status read while busy
  kUnknownCommand,       // a command byte the chip does not know
  kAddressWithoutCommand,  // address cycle outside an addressed command
  kConfirmWithoutSetup,  // 0x30, 0x10 or 0xD0 without the sequence it confirms
  kReadWithoutConfirm,   // large page: data read after 0x00 + address, before 0x30
  kCount
};

const char* NandWarningName(NandWarning warning);

struct NandWarningEntry {
  NandWarning kind;
  uint64_t tick;    // chip clock when it was raised
  uint32_t detail;  // command, row or column involved
};

enum class NandTraceKind : uint8_t {
  kCommand, kAddress, kDataWrite, kDataRead, kCeHigh, kCeLow, kPowerOn, kPowerOff
};

struct NandTraceEntry {
  uint64_t tick;
  NandTraceKind kind;
  bool ignored;    // the chip did not take the cycle (deselected, off, busy)
  uint16_t value;  // command, address byte, data written or read
};

class NandChip {
 public:
  // A chip holds its pages in `store` when it is given one of the chip's
  // page size (chips that share a store hold identical pages once), else
  // in a store of its own.
  explicit NandChip(const NandChipConfig& config = NandChipConfig(),
                    std::shared_ptr<PageStore> store = nullptr);
  ~NandChip();
  NandChip(const NandChip&) = delete;
  NandChip& operator=(const NandChip&) = delete;

  const NandChipConfig& Config() const { return config_; }
  const NandGeometry& Geometry() const { return config_.geometry; }

  // ---- Bus cycles. Each advances the clock by one tick when powered. ----
  // Only the low 8 bits of a command or address cycle count.
  void WriteCommand(uint16_t value);
  void WriteAddress(uint16_t value);
  // x16: a 16-bit unit; x8: the low byte.
  void WriteData(uint16_t value);
  // Returns what the chip drives; the bus-hold value when it does not drive
  // (no chip, power off, chip enable high).
  uint16_t ReadData();

  // ---- Runs of data cycles (the controller's state machine). ----
  // The effect of `count` ReadData() calls in a row, their values put in
  // `out`, when each of them would only return the next unit of the page
  // register: an x16 chip selected, ready and in page data output, the run
  // inside the page, the trace off, no event due. Otherwise false, with
  // nothing done: the caller makes the cycles one by one.
  bool ReadRun(uint16_t* out, uint32_t count);
  // ReadRun without the copy: where ReadRun would take the run, the chip
  // takes it and returns the `count` units it would have put in `out` (valid
  // until the chip's next cycle; chips that read one stored page at one
  // column return the same units); otherwise nullptr, with nothing done.
  const uint16_t* ReadRunView(uint32_t count);
  // The same for `count` WriteData() calls in a program's data phase,
  // after its first data cycle.
  bool WriteRun(const uint16_t* values, uint32_t count);
  // The same for `count` WriteAddress() calls that each only take the next
  // address byte of a command's address phase: the chip selected, ready,
  // the trace off, no event due and the phase not overrun (the last cycle
  // may complete it).
  bool AddressRun(const uint8_t* bytes, unsigned count);
  // The short paths on (the default) or off; off, every cycle takes the
  // full path and the runs answer false.
  void SetFastPaths(bool on) {
    fast_ = on;
    Refresh();
  }

  // ---- Pins. ----
  // Chip enable is active low: high = deselected. A deselected chip ignores
  // cycles and does not drive the bus; it keeps its state and an operation in
  // progress goes on.
  void SetChipEnableHigh(bool high);
  bool ChipEnableHigh() const { return ce_high_; }
  // Power off: cycles are ignored, reads return bus-hold, busy ends, the array
  // and counters survive. Power on: the chip comes up idle, out of OTP mode,
  // with the failure bit clear.
  void SetPower(bool on);
  bool Powered() const { return powered_; }
  // Whether a read now would be driven by the chip.
  bool DrivesBus() const { return present_ && powered_ && !ce_high_; }
  void SetBusHold(uint16_t value) { config_.bus_hold = value; }

  // ---- Time. ----
  uint64_t Clock() const { return clock_; }
  // Moves the clock on by ticks (powered chips only); busy may end.
  void Advance(uint64_t ticks);
  // Advances until ready. False if the chip never becomes ready (fault).
  bool RunUntilIdle();
  // Ready/busy line: true while an operation is in progress.
  bool IsBusy() const { return busy_; }
  bool InOtpMode() const { return otp_mode_; }
  uint8_t Status() const;

  // ---- Faults. ----
  void Inject(const NandFaultSpec& fault);
  void SetPresent(bool present) {
    present_ = present;
    Refresh();
  }
  void SetWriteProtect(bool on) { write_protect_ = on; }
  void SetId(const std::vector<uint16_t>& id) { config_.id = id; }
  void SetFactoryBad(uint32_t block);
  bool IsFactoryBad(uint32_t block) const;
  void FailProgramAt(uint32_t block, uint32_t page);
  void FailEraseAt(uint32_t block);
  void NeverReadyAfter(uint8_t command);
  void FlipOnRead(uint32_t block, uint32_t page, uint32_t unit, uint16_t xor_mask);
  // Puts the bad mark on a block now (a block that went bad in the socket);
  // it stays across erase like a factory mark.
  void GrowBadMark(uint32_t block);
  // The same, after `cycles` more ticks of this chip's clock.
  void GrowBadMarkAfter(uint32_t block, uint64_t cycles);
  // Changes stored bits once (XOR), whatever was programmed.
  void PokeBits(uint32_t block, uint32_t page, uint32_t unit, uint16_t xor_mask);

  // ---- Contents (bus byte order; page_bytes = Geometry().PageBytes()). ----
  uint16_t Unit(uint32_t block, uint32_t page, uint32_t unit) const;
  std::vector<uint8_t> PageBytes(uint32_t block, uint32_t page) const;
  // Overwrites a page (not ANDed); all-1s data frees it. Size must be PageBytes.
  bool SetPageBytes(uint32_t block, uint32_t page, const std::vector<uint8_t>& bytes);
  bool PageErased(uint32_t block, uint32_t page) const;
  bool BlockErased(uint32_t block) const;
  // Blocks that hold any programmed page, ascending.
  std::vector<uint32_t> UsedBlocks() const;
  // Pages this chip holds that are not erased.
  uint64_t StoredPages() const { return stored_pages_; }
  // Where they are held (the memory they cost: Store().Pages()).
  const PageStore& Store() const { return *store_; }

  // A whole block, pages_per_block pages of PageBytes each (a block-NNNN.bin).
  std::vector<uint8_t> SaveBlock(uint32_t block) const;
  bool LoadBlock(uint32_t block, const std::vector<uint8_t>& bytes);

  // OTP rows (row = block * pages per block + page of the OTP address).
  std::vector<uint8_t> OtpPageBytes(uint32_t row) const;
  bool SetOtpPageBytes(uint32_t row, const std::vector<uint8_t>& bytes);
  // OTP rows that hold data, in the order they were first written.
  std::vector<uint32_t> OtpRows() const;

  // ---- Counters. ----
  uint32_t ProgramCount(uint32_t block, uint32_t page) const;
  uint32_t EraseCount(uint32_t block) const;
  uint64_t ProgramTotal() const { return program_total_; }
  uint64_t EraseTotal() const { return erase_total_; }
  uint64_t Cycles() const { return clock_ - advanced_; }

  // ---- Protocol warnings. Bounded: every warning is counted, the first
  // kMaxWarningEntries are kept with their details. ----
  static constexpr size_t kMaxWarningEntries = 64;
  uint32_t WarningCount(NandWarning kind) const;
  uint32_t WarningTotal() const;
  const std::vector<NandWarningEntry>& Warnings() const { return warnings_; }
  std::string WarningsText() const;
  void ClearWarnings();

  // ---- Bus trace: off (capacity 0) by default; a ring of the last
  // `capacity` events. ----
  void EnableTrace(size_t capacity);
  std::vector<NandTraceEntry> Trace() const;
  // One line per event: "tick kind value", ignored cycles marked.
  std::string TraceText() const;
  void ClearTrace();

 private:
  enum class Seq : uint8_t {
    kNone, kReadAddr, kReadConfirm, kIdAddr, kProgAddr, kProgData, kEraseAddr, kEraseConfirm
  };
  enum class Out : uint8_t { kPage, kStatus, kId };
  struct Block;
  struct Flip {
    uint32_t row;
    uint32_t unit;
    uint16_t mask;
  };
  struct GrowEvent {
    uint32_t block;
    uint64_t at;
  };

  // Sets the bounds of the short paths from the state: data reads (x16)
  // or writes with the pointer below the bound need only the page
  // register. A short-path cycle moves the pointer and the clock on
  // together, so the bound stays right; every other change to the state
  // ends with a call (a Refresher in each member that may make one).
  void Refresh();
  class Refresher {
   public:
    explicit Refresher(NandChip& chip) : chip_(chip) {}
    ~Refresher() { chip_.Refresh(); }
    Refresher(const Refresher&) = delete;
    Refresher& operator=(const Refresher&) = delete;

   private:
    NandChip& chip_;
  };
  uint16_t ReadDataCycle();
  void WriteDataCycle(uint16_t value);
  bool Accept(NandTraceKind kind, uint16_t value);
  void Tick();
  void HandleEvents();
  void UpdateNextEvent();
  void Warn(NandWarning kind, uint32_t detail);
  // Records a trace event when the trace is on (nand_chip_trace.cpp).
  void TraceEvent(NandTraceKind kind, bool ignored, uint16_t value) {
    if (trace_capacity_ != 0) TraceRecord(kind, ignored, value);
  }
  void TraceRecord(NandTraceKind kind, bool ignored, uint16_t value);
  void GoBusy(uint32_t ticks);
  void Command(uint8_t cmd);
  bool OtpEntryStep(uint8_t cmd);
  void StartAddressed(Seq seq, unsigned expected);
  // A confirm that does not close its set-up: warned (too few address
  // cycles when the set-up's address phase `addressSeq` is still open) and
  // the sequence dropped.
  void ConfirmOutOfSequence(Seq previous, Seq addressSeq, uint8_t cmd);
  void AddressComplete();
  uint32_t AreaBase() const;
  bool RowValid(uint32_t row);
  void LoadPage();
  void Program();
  void Erase();
  void Reset();

  Block& EnsureBlock(uint32_t block);
  const uint8_t* OtpStored(uint32_t row) const;  // null: erased
  const uint8_t* ArrayPage(uint32_t row) const;   // null: erased
  // A copy of an array page to change (all 1s for an erased one), in the
  // scratch page.
  uint8_t* PageCopy(uint32_t row);
  // Makes an array page hold `bytes` (stored, whatever they are).
  void PutPage(uint32_t row, const uint8_t* bytes);
  void PutRef(uint32_t row, PageRef held);
  // The same, or frees the page when `bytes` are all 1s.
  void PutOrFreePage(uint32_t row, const uint8_t* bytes);
  uint8_t* OtpPage(uint32_t row);  // allocates an erased OTP page
  void FreePage(uint32_t row);
  void FreeBlockPages(uint32_t block);
  void ApplyMark(uint32_t block);
  // Loads row's page (null: erased) into the register (a view of the
  // stored page where it can be).
  void LoadRegister(uint32_t row, const PageRef* stored, const uint8_t* otp);
  bool FlipsOnRow(uint32_t row) const;
  // The register's own units, filled with 1s (a program set-up), or
  // holding what it reads (before a data cycle changes one).
  void ClearRegister();
  void OwnRegister();
  const uint8_t* RegisterBytes();
  void AndRegisterInto(const uint8_t* old, uint8_t* page) const;
  bool RegisterAllOnes() const;
  // A page in bus byte order turned into the stored form, or back (the
  // same swap), into `out` (PageBytes).
  void BusOrderCopy(const uint8_t* in, uint8_t* out) const;
  // The stored page of row, or none.
  const PageRef* ArrayRef(uint32_t row) const;
  // PutOrFreePage of a page in bus byte order.
  void PutOrFreeBusPage(uint32_t row, const uint8_t* bus_bytes);
  uint16_t StoredUnit(const uint8_t* page, uint32_t unit) const;
  void SetStoredUnit(uint8_t* page, uint32_t unit, uint16_t value) const;

  NandChipConfig config_;
  uint32_t page_units_;
  uint32_t unit_bytes_;
  uint16_t unit_mask_;
  bool fast_ = true;
  // What a short-path cycle touches, together: the data pointer, its
  // bounds (see Refresh), the clock and the page register.
  uint32_t ptr_ = 0;
  uint32_t read_end_ = 0;
  uint32_t write_end_ = 0;
  uint64_t clock_ = 0;
  // What the register reads: its own units, the stored page it was last
  // loaded from (held by reg_page_, below), or the erased units.
  const uint16_t* reg_ = nullptr;
  std::vector<uint16_t> page_reg_;
  std::vector<uint16_t> erased_units_;

  // Array and counters. The store outlives the blocks that refer to it.
  std::shared_ptr<PageStore> store_;
  std::vector<std::unique_ptr<Block>> blocks_;
  PageRef reg_page_;
  std::vector<uint8_t> scratch_;  // a page in the stored form
  std::vector<uint32_t> erase_counts_;
  std::vector<bool> bad_;
  std::vector<std::pair<uint32_t, std::vector<uint8_t>>> otp_pages_;  // stored form
  uint64_t stored_pages_ = 0;
  uint64_t program_total_ = 0;
  uint64_t erase_total_ = 0;
  uint64_t advanced_ = 0;  // ticks added by Advance (the rest are cycles)

  // Bus state.
  bool present_ = true;
  bool powered_ = false;
  bool ce_high_ = true;
  bool write_protect_ = false;
  bool busy_ = false;
  bool hung_ = false;
  bool fail_ = false;
  bool otp_mode_ = false;
  uint64_t ready_at_ = 0;
  uint64_t next_event_ = UINT64_MAX;
  Seq seq_ = Seq::kNone;
  Out out_ = Out::kPage;
  uint8_t seq_cmd_ = 0;
  uint8_t pointer_cmd_ = 0x00;  // small page: 0x00, 0x01 or 0x50
  uint8_t addr_[8] = {};
  unsigned addr_count_ = 0;
  unsigned addr_expected_ = 0;
  bool addr_latched_ = false;
  uint32_t latched_col_ = 0;
  uint32_t latched_row_ = 0;
  size_t id_index_ = 0;
  bool prog_data_ = false;
  bool column_warned_ = false;
  size_t otp_progress_ = 0;

  // Faults.
  std::vector<uint32_t> fail_program_rows_;
  std::vector<uint32_t> fail_erase_blocks_;
  std::vector<uint8_t> never_ready_cmds_;
  std::vector<Flip> flips_;
  std::vector<GrowEvent> grow_events_;

  // Observability.
  uint32_t warning_counts_[static_cast<size_t>(NandWarning::kCount)] = {};
  std::vector<NandWarningEntry> warnings_;
  std::vector<NandTraceEntry> trace_;
  size_t trace_capacity_ = 0;
  size_t trace_next_ = 0;
  bool trace_wrapped_ = false;
};

inline uint16_t NandChip::ReadData() {
  if (ptr_ < read_end_) {
    ++clock_;
    return reg_[ptr_++];
  }
  return ReadDataCycle();
}

inline void NandChip::WriteData(uint16_t value) {
  if (ptr_ < write_end_) {
    ++clock_;
    page_reg_[ptr_++] = value;
    return;
  }
  WriteDataCycle(value);
}

}  // namespace sim
