#include "sim/nand_programmer.h"

#include <memory>

namespace sim {

NandProgrammer::NandProgrammer(const NandSetup& setup) : setup_(setup) {
  fpga_ = &InstallRegisters(std::make_unique<FpgaController>());
  fpga_->SetVersion(setup.fpga_version, setup.fpga_revision);
  fpga_->SetWiring(setup.wiring);
  fpga_->SetBusHold(setup.bus_hold);
  for (unsigned n = 0; n < 4; ++n) {
    NandChipConfig config = setup.chip;
    config.bus_hold = setup.bus_hold;
    chips_[n] = &Own(std::make_unique<NandChip>(config));
    chips_[n]->SetPresent(((setup.chips_present >> n) & 1u) != 0);
    fpga_->SetChip(n, chips_[n]);
  }

  SimHost& host = Host();
  FpgaController* fpga = fpga_;
  host.AddPinObserver([fpga](const PinEvent& event) {
    if (event.service == PinEvent::kPinSet) fpga->HostPinSet(event.pin, event.level);
  });
  std::array<NandChip*, 4> chips = chips_;
  host.AddSupplyObserver([chips](unsigned supply, uint16_t level, uint32_t) {
    if (supply != 1) return;  // VCC
    for (NandChip* chip : chips)
      if (chip->Powered() != (level != 0)) chip->SetPower(level != 0);
  });
  host.AddWaitHook([this](unsigned, uint32_t) { RunChipsUntilIdle(); });

  // The DUT register starts with the sockets that take part enabled.
  unsigned job = 0;
  for (unsigned i = 0; i < SimHost::kSockets; ++i)
    if (host.Socket(i).jobMember) job |= 1u << i;
  host.SetJobMask(job);
}

void NandProgrammer::RunChipsUntilIdle() {
  for (NandChip* chip : chips_) chip->RunUntilIdle();
}

}  // namespace sim
