// The simulated programmer with its NAND hardware: the host, the register
// block replaced by the FPGA NAND controller, and one NAND chip per DUT,
// wired together:
//
//   - chip enable: the host's pin service (HostSlot06) drives the CE pin of
//     the adapter's wiring (pin 8 for the module's device) and those of
//     further dies;
//   - power: a chip is powered while the host's supply 1 (VCC) is not 0;
//   - time: the host's wait services (HostSlot11, HostSlot12) run every
//     chip until it is idle;
//   - storage: the chips share one page store, so that a page several
//     sockets hold with the same bytes is held once;
//   - sockets: the DUT register starts with the host's job sockets enabled,
//     and the host keeps its enabled mask in step with the sockets it fails
//     or switches off, so those DUTs get no cycles.
//
// Typical use:
//
//   sim::NandSetup setup;                       // 0xF111 rev 5, device geometry
//   setup.chip.geometry = sim::NandGeometry::Small();
//   sim::NandProgrammer p(setup);
//   p.Chip(2).SetFactoryBad(17);
//   LM_Phapi::LMRegisterAPI(&p.Host());
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "sim/hw/fpga_controller.h"
#include "sim/hw/nand_chip.h"
#include "sim/programmer.h"

namespace sim {

struct NandSetup {
  NandChipConfig chip;          // geometry, timing, ID, bad-mark, OTP (all DUTs)
  uint16_t fpga_version = 0xF111;
  uint8_t fpga_revision = 5;
  AdapterWiring wiring;         // the device's: CE pin 8, ALE A30, CLE A29
  unsigned chips_present = 0xF; // bit n: a chip sits in DUT n
  // Host CE pins of the dies after the first (the first is on the wiring's
  // CE pin); each die is a chip of the configured geometry. Empty: one die.
  std::vector<uint32_t> die_ce_pins;
  uint16_t bus_hold = 0xFFFF;   // what an empty socket reads
};

class NandProgrammer : public Programmer {
 public:
  explicit NandProgrammer(const NandSetup& setup = NandSetup());

  FpgaController& Fpga() { return *fpga_; }
  // The chip of DUT n (0..3) and die d; an empty socket has chips marked
  // absent.
  NandChip& Chip(unsigned dut, unsigned die = 0) { return *chips_[dut].at(die); }
  unsigned Dies() const { return static_cast<unsigned>(chips_[0].size()); }
  const NandSetup& Setup() const { return setup_; }

  // Runs every chip until it is idle (what the host's wait services do).
  void RunChipsUntilIdle();
  // The controller's and the chips' short paths on (the default) or off;
  // a run gives the same contents, traces and counters either way.
  void SetFastPaths(bool on);

 private:
  NandSetup setup_;
  FpgaController* fpga_;
  std::array<std::vector<NandChip*>, 4> chips_;
};

}  // namespace sim
