/*
 * Builds the NAND side of the simulated programmer and ties it to the host through callbacks. The
 * constructor installs the FPGA controller, fills a table of chips for four DUTs, then registers
 * observers that pass pin events to the controller and supply changes to the chips. A wait hook
 * runs the chips until idle whenever the host waits.
 */
#include "sim/nand_programmer.h"

#include <memory>

namespace sim {

NandProgrammer::NandProgrammer(const NandSetup& setup) : setup_(setup) {
  fpga_ = &InstallRegisters(std::make_unique<FpgaController>());
  fpga_->SetVersion(setup.fpga_version, setup.fpga_revision);
  fpga_->SetWiring(setup.wiring);
  fpga_->SetBusHold(setup.bus_hold);
  NandChipConfig config = setup.chip;
  config.bus_hold = setup.bus_hold;
  // The chips hold identical pages once.
  auto store = std::make_shared<PageStore>(config.geometry.PageBytes());
  store->Reserve(config.geometry.Rows());
  for (unsigned n = 0; n < 4; ++n) {
    const bool present = ((setup.chips_present >> n) & 1u) != 0;
    // The bound is inclusive because die 0 has no entry in die_ce_pins: two entries give three
    // dies, and dies 1 and 2 use entries 0 and 1.
    for (size_t die = 0; die <= setup.die_ce_pins.size(); ++die) {
      NandChip* chip = &Own(std::make_unique<NandChip>(config, store));
      chip->SetPresent(present);
      chips_[n].push_back(chip);
      if (die == 0)
        fpga_->SetChip(n, chip);
      else
        fpga_->AddDie(n, chip, setup.die_ce_pins[die - 1]);
    }
  }

  SimHost& host = Host();
  FpgaController* fpga = fpga_;
  host.AddPinObserver([fpga](const PinEvent& event) {
    if (event.service == PinEvent::kPinSet) fpga->HostPinSet(event.pin, event.level);
  });
  // The observer keeps its own copy of the pointer lists, so they must be filled before this
  // point.
  std::array<std::vector<NandChip*>, 4> chips = chips_;
  host.AddSupplyObserver([chips](unsigned supply, uint16_t level, uint32_t) {
    if (supply != 1) return;  // VCC
    for (const std::vector<NandChip*>& dies : chips)
      for (NandChip* chip : dies)
        if (chip->Powered() != (level != 0)) chip->SetPower(level != 0);
  });
  host.AddWaitHook([this](unsigned, uint32_t) { RunChipsUntilIdle(); });

  // The DUT register starts with the sockets that take part enabled.
  unsigned job = 0;
  // Sockets 0 and 2 in the job give 1 | 4 = 5.
  for (unsigned i = 0; i < SimHost::kSockets; ++i)
    if (host.Socket(i).jobMember) job |= 1u << i;
  host.SetJobMask(job);
}

void NandProgrammer::SetFastPaths(bool on) {
  fpga_->SetFastPaths(on);
  for (const std::vector<NandChip*>& dies : chips_)
    for (NandChip* chip : dies) chip->SetFastPaths(on);
}

void NandProgrammer::RunChipsUntilIdle() {
  for (const std::vector<NandChip*>& dies : chips_)
    for (NandChip* chip : dies) chip->RunUntilIdle();
}

}  // namespace sim
