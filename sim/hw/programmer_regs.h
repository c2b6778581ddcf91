// The programmer's register block as a bus device: the 32 selector
// registers at addr::SelectorAddr(n) and the scope register, over the
// whole FPGA block range.
//
// By default every selector is a plain 32-bit register that reads back
// what was written. Accesses are width-aware: a 16-bit read of a selector
// returns its low 16 bits (the value as a 16-bit register means it), a
// 16-bit write replaces the low 16 bits. The FPGA version register
// (selector 12) holds version in bits 15-0 and revision in bits 31-24.
//
// An FPGA NAND controller model derives from this class: it overrides
// SelectorRead/SelectorWrite for the selectors it implements (and calls
// the base for the rest), and OtherRead/OtherWrite for the addresses of
// the block that are not selectors or the scope register (data ports,
// state-machine registers, block RAM). The base records accesses there as
// faults and reads 0.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/hw/address_map.h"
#include "sim/hw/bus.h"

namespace sim {

class ProgrammerRegisters : public BusDevice {
 public:
  // Selector numbers of the registers named below.
  static constexpr uint32_t kSelCtrl = 5;
  static constexpr uint32_t kSelDut = 6;
  static constexpr uint32_t kSelOscEnable = 8;
  static constexpr uint32_t kSelFpgaVersion = 12;
  static constexpr uint32_t kSelOscFreq = 21;
  static constexpr uint32_t kSelNandMode = 26;

  ProgrammerRegisters();
  ~ProgrammerRegisters() override = default;

  uint32_t Read(uint32_t addr, unsigned width) override;
  void Write(uint32_t addr, unsigned width, uint32_t value) override;

  // Plain register contents, bypassing the hooks.
  uint32_t Selector(uint32_t sel) const { return sel < addr::kSelectorCount ? selectors_[sel] : 0; }
  void SetSelector(uint32_t sel, uint32_t value) {
    if (sel >= addr::kSelectorCount) return;
    selectors_[sel] = value;
    ++epoch_;
  }
  // Counts the changes of the selectors (every write or set above): a
  // model that derives state from them derives it again when it moves.
  uint64_t SelectorEpoch() const { return epoch_; }

  // DUT register (selector 6).
  uint16_t Dut() const { return static_cast<uint16_t>(selectors_[kSelDut]); }
  void SetDut(uint16_t value) {
    selectors_[kSelDut] = value;
    ++epoch_;
  }
  // Enabled DUT mask: bits 15-12 as 0..15 (bit 0 = DUT1).
  unsigned EnabledDutMask() const { return (Dut() >> 12) & 0xF; }
  void SetEnabledDutMask(unsigned mask);
  // Read DUT index: bits 9-8 (0 = DUT1).
  unsigned ReadDut() const { return (Dut() >> 8) & 0x3; }
  bool ByteSwap() const { return (Dut() & 0x0800) != 0; }

  uint16_t Ctrl() const { return static_cast<uint16_t>(selectors_[kSelCtrl]); }
  bool SingleSocketMode() const { return (Ctrl() & 0x0200) != 0; }
  uint32_t OscEnable() const { return selectors_[kSelOscEnable]; }
  uint32_t OscFreq() const { return selectors_[kSelOscFreq]; }
  uint16_t NandMode() const { return static_cast<uint16_t>(selectors_[kSelNandMode]); }
  uint16_t Scope() const { return scope_; }

  uint16_t FpgaVersion() const { return static_cast<uint16_t>(selectors_[kSelFpgaVersion]); }
  uint8_t FpgaRevision() const { return static_cast<uint8_t>(selectors_[kSelFpgaVersion] >> 24); }
  void SetFpgaVersion(uint16_t version);
  void SetFpgaRevision(uint8_t revision);

  // Accesses that no register answered.
  const std::vector<std::string>& Faults() const { return faults_; }
  void ClearFaults() { faults_.clear(); }

 protected:
  // One access of a selector register; the default is the plain register.
  virtual uint32_t SelectorRead(uint32_t sel, unsigned width);
  virtual void SelectorWrite(uint32_t sel, unsigned width, uint32_t value);
  // Accesses to the rest of the block.
  virtual uint32_t OtherRead(uint32_t addr, unsigned width);
  virtual void OtherWrite(uint32_t addr, unsigned width, uint32_t value);

  void RecordFault(const char* what, uint32_t addr, unsigned width);
  // Latches a value read from a DUT in a read-data selector, which no
  // derived state depends on (the epoch stays).
  void LatchSelector(uint32_t sel, uint32_t value) { selectors_[sel] = value; }

 private:
  uint32_t selectors_[addr::kSelectorCount] = {};
  uint64_t epoch_ = 0;
  uint16_t scope_ = 0;
  std::vector<std::string> faults_;
};

}  // namespace sim
