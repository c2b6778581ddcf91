/*
 * Decodes bus accesses by address: the scope register first, then aligned selectors, then
 * everything else. The last two go through virtual hooks, so a derived model can replace either
 * behaviour while the decoding stays here. Selector changes made here also move the epoch, by
 * which a derived model knows its cached state is stale.
 */
#include "sim/hw/programmer_regs.h"

#include <cstdio>

namespace sim {

ProgrammerRegisters::ProgrammerRegisters() {
  SetFpgaVersion(0x0008);
  selectors_[kSelOscEnable] = 0x80000000u;  // oscillator disabled
}

void ProgrammerRegisters::SetEnabledDutMask(unsigned mask) {
  // Only bits 15-12 change, so the read DUT index and byte swap bit survive; mask 0x3 sets 0x3000.
  selectors_[kSelDut] = (selectors_[kSelDut] & ~0xF000u) | ((mask & 0xFu) << 12);
  ++epoch_;
}

void ProgrammerRegisters::SetFpgaVersion(uint16_t version) {
  selectors_[kSelFpgaVersion] = (selectors_[kSelFpgaVersion] & 0xFFFF0000u) | version;
  ++epoch_;
}

void ProgrammerRegisters::SetFpgaRevision(uint8_t revision) {
  selectors_[kSelFpgaVersion] =
      (selectors_[kSelFpgaVersion] & 0x00FFFFFFu) | (static_cast<uint32_t>(revision) << 24);
  ++epoch_;
}

uint32_t ProgrammerRegisters::Read(uint32_t addr, unsigned width) {
  if (addr == addr::kScopeReg) return scope_;
  const uint32_t offset = addr - addr::kSelectorBase;
  // Offset 0x18 selects register 6; a misaligned offset such as 0x1A falls through to OtherRead.
  if (addr >= addr::kSelectorBase && offset % 4 == 0 && offset / 4 < addr::kSelectorCount) {
    return SelectorRead(offset / 4, width);
  }
  return OtherRead(addr, width);
}

void ProgrammerRegisters::Write(uint32_t addr, unsigned width, uint32_t value) {
  if (addr == addr::kScopeReg) {
    scope_ = static_cast<uint16_t>(value);
    return;
  }
  const uint32_t offset = addr - addr::kSelectorBase;
  if (addr >= addr::kSelectorBase && offset % 4 == 0 && offset / 4 < addr::kSelectorCount) {
    SelectorWrite(offset / 4, width, value);
    return;
  }
  OtherWrite(addr, width, value);
}

uint32_t ProgrammerRegisters::SelectorRead(uint32_t sel, unsigned width) {
  const uint32_t value = selectors_[sel];
  if (width == 16) return value & 0xFFFFu;
  if (width == 8) return value & 0xFFu;
  return value;
}

void ProgrammerRegisters::SelectorWrite(uint32_t sel, unsigned width, uint32_t value) {
  // Counts writes, not differences: storing the same value again still moves the epoch.
  ++epoch_;
  if (width == 32) {
    selectors_[sel] = value;
  } else {
    const uint32_t mask = width == 16 ? 0xFFFFu : 0xFFu;
    // A narrow write keeps the upper bits: 16-bit 0x1234 over 0xABCD0000 leaves 0xABCD1234.
    selectors_[sel] = (selectors_[sel] & ~mask) | (value & mask);
  }
}

uint32_t ProgrammerRegisters::OtherRead(uint32_t addr, unsigned width) {
  RecordFault("read", addr, width);
  return 0;
}

void ProgrammerRegisters::OtherWrite(uint32_t addr, unsigned width, uint32_t) {
  RecordFault("write", addr, width);
}

void ProgrammerRegisters::RecordFault(const char* what, uint32_t addr, unsigned width) {
  char text[80];
  std::snprintf(text, sizeof text, "%s%u of programmer block address 0x%08X", what, width, addr);
  faults_.push_back(text);
}

}  // namespace sim
