// The simulated FPGA NAND controller: data ports, per-DUT registers, the
// address-line register, block RAM and the page state machine, driving up
// to four simulated NAND chips (one per DUT).
//
// Bus cycles. A write of the gang data port is one write cycle on every
// enabled DUT: a command cycle while the adapter's CLE line is high in the
// address-line register, an address cycle while its ALE line is high, a data
// cycle otherwise; with the per-DUT data enable at 0xFFFF each DUT gets its
// own per-DUT write-data value. A read of the gang data port is one read
// cycle on every enabled DUT: each value is latched in the DUT's read-data
// register, and the result has bit n set when DUT n's value differs from the
// compare value (or, with per-socket compare on, from its own write-data
// register) in the bits the compare mask leaves clear. The single-socket
// port is one cycle on the read DUT only. Disabled DUTs get no cycles and
// report no mismatch.
//
// Wiring. Which address lines are CLE and ALE, and which host pin is chip
// enable, comes from the socket adapter (AdapterWiring), not from what the
// driver set up: a driver that drives other lines sees no answer. In legacy
// wiring bits 0-3 of the address-line register are the per-DUT chip enables
// (low selects) and CLE/ALE are bits 4 and 5.
//
// Dies. A DUT holds one chip per die, each selected by its own host pin
// (the first die by the adapter's CE pin); on revision 5 and later the
// extended pin group of that pin, while enabled and high, deselects the
// die of that DUT. A cycle goes to the selected dies of a DUT (to the
// first die when none is selected, which then notes it), and a read
// returns what the selected dies drive (ANDed when several drive).
//
// Page state machine (accelerated versions; page_state_machine.cpp, bits
// named in fpga_layout.h). The control register's commands program a page
// (kCmdProgram), compare one (kCmdCompareFirst, kCmdCompareNext) or reset
// (kCmdReset). The chosen page buffer and address slot are the first or
// the second by the length word's kStartSecond.
// A command runs at once against the chips; the status then reads busy
// (bit 0) for `sm_busy_polls` reads before it settles: 0, or bits 4-7 for
// DUTs that never became ready. Results (compare result, bit errors) stay
// until the next command or a reset.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include "sim/hw/address_map.h"
#include "sim/hw/bus.h"
#include "sim/hw/programmer_regs.h"

namespace sim {

class NandChip;

// How the socket adapter connects the chip's control pins.
struct AdapterWiring {
  bool legacy = false;      // legacy wiring: CE bits 0-3, CLE bit 4, ALE bit 5
  uint32_t cle_line = 29;   // address line of CLE (A29)
  uint32_t ale_line = 30;   // address line of ALE (A30)
  uint32_t ce_pin = 8;      // host pin code of chip enable

  uint32_t CleBit() const { return legacy ? 0x10u : 1u << cle_line; }
  uint32_t AleBit() const { return legacy ? 0x20u : 1u << ale_line; }
};

// Faults of the controller itself, chosen per test.
struct FpgaFaults {
  bool sm_stuck_busy = false;        // status bit 0 never clears
  uint8_t dut_stuck_busy = 0;        // these DUTs' status bits 4-7 never clear
  uint32_t comp_q_force = 0;         // ORed into every compare-result read
  uint32_t biterr_force = 0;         // ORed into every bit-error read
  bool reset_keeps_ctrl = false;     // control reads 0x10000 after a reset
  // Bits that do not hold, per address (registers and block RAM words):
  // written 1s in the mask read back as 0.
  std::map<uint32_t, uint32_t> stuck_low;
  // Bits that read back as 1 whatever was written, per address.
  std::map<uint32_t, uint32_t> stuck_high;
};

// One access the controller decoded, for tests that check what a driver
// did and in which order.
struct FpgaAccess {
  bool write;
  uint32_t addr;
  unsigned width;
  uint32_t value;  // written, or returned
};

// The programmer's register block with the NAND controller in it; install
// it in a Programmer (InstallRegisters) to map it and attach the host.
class FpgaController : public ProgrammerRegisters {
 public:
  FpgaController();
  ~FpgaController() override;

  // Standard 0x0008..0x0FFF, 0xF019 TSOP, accelerated 0xF110/0xF111 with
  // revision 3..6; any other value for refusal tests. 0xF111 revision 5 at
  // first.
  void SetVersion(uint16_t version, uint8_t revision);
  // The first die of every DUT follows the wiring's CE pin.
  void SetWiring(const AdapterWiring& wiring);
  const AdapterWiring& Wiring() const { return wiring_; }
  // The chip of a DUT's first die, on the adapter's CE pin.
  void SetChip(unsigned dut, NandChip* chip);
  // A further die of a DUT, selected by host pin ce_pin.
  void AddDie(unsigned dut, NandChip* chip, uint32_t ce_pin);
  NandChip* Chip(unsigned dut, unsigned die = 0) const;
  size_t Dies(unsigned dut) const { return dies_[dut].size(); }
  // What a read returns where no chip drives the bus.
  void SetBusHold(uint16_t value) { bus_hold_ = value; }
  // Status reads that show busy after a state-machine command.
  void SetBusyPolls(uint32_t polls) { sm_busy_polls_ = polls; }
  // The bus mode register keeps only its low 8 bits.
  void SetBusMode8Bit(bool on) { bus_mode_8bit_ = on; }
  FpgaFaults& Inject() { return faults_; }
  // The state machine's runs of data cycles taken in one go where a chip
  // can (the default), or cycle by cycle; the effect is the same.
  void SetFastPaths(bool on) { fast_ = on; }

  // Chip enable from the host's pin service: the pin of each die (the
  // adapter's CE pin for the first).
  void HostPinSet(uint32_t pin, uint32_t level);

  uint32_t SmReg(uint32_t offset) const;
  uint32_t BramWord(uint32_t offset) const;

  // Counters for tests and the benchmark.
  uint64_t GangWrites() const { return gang_writes_; }
  uint64_t GangReads() const { return gang_reads_; }
  uint64_t SmCommands() const { return sm_commands_; }

  // Records every access from now on (off: stops and keeps the record).
  void EnableAccessLog(bool on) { logging_ = on; }
  const std::vector<FpgaAccess>& AccessLog() const { return access_log_; }
  void ClearAccessLog() { access_log_.clear(); }
  // Accesses that fell into the block but hit no register.
  uint64_t UnknownAccesses() const { return unknown_accesses_; }

  // BusDevice.
  uint32_t Read(uint32_t addr, unsigned width) override;
  void Write(uint32_t addr, unsigned width, uint32_t value) override;
  // A run of block RAM words is stored as one copy (bits held by Hold
  // faults as in single writes); anything else, or any run while the
  // access log records, goes word by word.
  void WriteBlock32(uint32_t addr, const uint32_t* words, size_t count) override;
  void WriteBlockBe32(uint32_t addr, const uint8_t* bytes, size_t count) override;
  // Reads of block RAM words compared in one go, the same way.
  size_t FindDifference32(uint32_t addr, const uint32_t* expected, size_t count) override;
  // A run of gang data cycles of one value each goes DUT by DUT (the
  // DUTs' cycles are independent); anything else, or any run while the
  // access log records, goes write by write.
  void WriteRepeat16(uint32_t addr, const uint16_t* values, size_t count) override;
  // Compare values and gang data reads in pairs go DUT by DUT as well:
  // each DUT's run of read cycles, then its units against the values.
  uint16_t WriteReadPairs16(uint32_t write_addr, const uint16_t* values, uint32_t read_addr,
                            size_t count) override;

 protected:
  uint32_t SelectorRead(uint32_t sel, unsigned width) override;
  void SelectorWrite(uint32_t sel, unsigned width, uint32_t value) override;
  uint32_t OtherRead(uint32_t addr, unsigned width) override;
  void OtherWrite(uint32_t addr, unsigned width, uint32_t value) override;

 private:
  enum class Cycle { kCommand, kAddress, kData };
  struct Die {
    NandChip* chip;
    uint32_t ce_pin;
    bool host_ce_high;  // the host's level of ce_pin
  };

  bool DutEnabled(unsigned dut) const;
  Cycle ProcessorCycle() const;
  void UpdateChipEnables();

  bool Selected(const Die& die) const;
  uint16_t ChipRead(unsigned dut);
  uint16_t DiesRead(unsigned dut);  // a DUT of several dies, or none
  bool RunDutUntilIdle(unsigned dut);
  static void Deliver(NandChip* chip, Cycle cycle, uint16_t value);
  void ChipWrite(unsigned dut, Cycle cycle, uint16_t value);
  void DiesWrite(unsigned dut, Cycle cycle, uint16_t value);
  // `count` data cycles on one DUT.
  void ChipWriteData(unsigned dut, const uint16_t* values, uint32_t count);
  void ChipReadData(unsigned dut, uint16_t* out, uint32_t count);
  // The units of ChipReadData(dut, ..., count): the chip's page register
  // where it takes the run whole, else read_units_ filled cycle by cycle.
  // Valid until the DUT's next cycle.
  const uint16_t* ChipReadDataView(unsigned dut, uint32_t count);
  // What a gang cycle needs of the selectors, the DUT register and the
  // chips, worked out when one of them changes rather than per cycle.
  struct GangPlan {
    uint64_t epoch = ~uint64_t{0};  // the selector epoch it was made at
    Cycle cycle = Cycle::kData;
    bool per_dut = false;     // each DUT writes its own per-DUT data
    bool per_socket = false;  // each DUT compares with its own per-DUT data
    bool data_run = false;    // data cycles of one value, every DUT one die
    bool single = false;      // every enabled DUT one die
    unsigned count = 0;       // enabled DUTs
    unsigned dut[4] = {};
    NandChip* chip[4] = {};   // the DUT's only die, else null
    uint16_t own[4] = {};     // the DUT's per-DUT write data
  };
  const GangPlan& Plan() {
    if (plan_.epoch != SelectorEpoch()) MakePlan();
    return plan_;
  }
  void MakePlan();
  void PlanStale() { plan_.epoch = ~uint64_t{0}; }
  uint16_t GangRead();
  void GangWrite(uint16_t value);
  uint16_t SingleRead();
  void SingleWrite(uint16_t value);

  uint32_t Hold(uint32_t addr, uint32_t value) const;
  uint32_t BramRead(uint32_t addr, unsigned width) const;
  // Word `index` of the block RAM, and a store into it.
  uint32_t Word(size_t index) const { return (uint32_t{bram_[2 * index]} << 16) | bram_[2 * index + 1]; }
  void SetWord(size_t index, uint32_t value) {
    bram_[2 * index] = static_cast<uint16_t>(value >> 16);
    bram_[2 * index + 1] = static_cast<uint16_t>(value);
  }
  // The halves of the block RAM words a run of `count` 32-bit accesses at
  // addr reaches, when it reaches nothing else and no access log records;
  // else null.
  uint16_t* BramRun(uint32_t addr, size_t count);
  void BramWrite(uint32_t addr, unsigned width, uint32_t value);

  // State machine (page_state_machine.cpp).
  uint32_t& SmRegRef(uint32_t offset);
  bool Accelerated() const;
  void SmControl(uint32_t value);
  void SmReset();
  bool SmOwnsBus(bool* cle_ok, bool* ale_ok) const;
  uint32_t SmStatus();
  void SmRun(uint32_t command);
  void SmProgram(unsigned dut_mask, bool second);
  void SmCompare(unsigned dut_mask, bool second);
  void SmAddress(unsigned dut_mask, bool second);
  void SmCommandCycle(unsigned dut_mask, uint8_t command);
  void SmWaitReady(unsigned dut_mask);
  uint32_t BufferBase(bool second) const;  // byte offset in the block RAM
  uint16_t BufferUnit(bool second, uint32_t unit) const;
  // The units of the command's length from the chosen page buffer: the
  // block RAM's own halves for a 16-bit buffer inside it, else a copy
  // (kept until the block RAM or the layout changes).
  const uint16_t* BufferUnits(bool second);
  uint32_t SmUnits() const;
  unsigned SmWidth() const;

  AdapterWiring wiring_;
  std::array<std::vector<Die>, 4> dies_;
  // The chip of a DUT of one die (which takes every cycle of its DUT,
  // selected or not), else null.
  std::array<NandChip*, 4> single_{};
  uint16_t bus_hold_ = 0xFFFF;
  bool bus_mode_8bit_ = false;
  FpgaFaults faults_;

  GangPlan plan_;
  uint16_t compare_value_ = 0;
  uint16_t compare_mask_ = 0;
  uint32_t host_word13_ = 0;
  std::array<uint32_t, 32> sm_regs_{};  // base + 0x80 .. + 0xFC, by word
  // 0x10000 .. 0x17FFF as 16-bit halves, each word's upper half first:
  // a 16-bit page buffer's units in order.
  std::vector<uint16_t> bram_;

  bool fast_ = true;
  // What BufferUnits copied last, and from what.
  struct BufferKey {
    uint64_t bram_writes;
    uint32_t base;
    uint32_t units;
    unsigned width;
    bool operator==(const BufferKey& o) const {
      return bram_writes == o.bram_writes && base == o.base && units == o.units && width == o.width;
    }
  };
  uint64_t bram_writes_ = 0;
  BufferKey buffer_key_{};
  bool buffer_valid_ = false;
  std::vector<uint16_t> buffer_units_;
  std::vector<uint16_t> read_units_;  // scratch of the state machine
  uint32_t sm_busy_polls_ = 2;
  uint32_t sm_busy_left_ = 0;
  uint8_t sm_dut_busy_ = 0;

  uint64_t gang_writes_ = 0;
  uint64_t gang_reads_ = 0;
  uint64_t sm_commands_ = 0;
  uint64_t unknown_accesses_ = 0;
  bool logging_ = false;
  std::vector<FpgaAccess> access_log_;
};

}  // namespace sim
