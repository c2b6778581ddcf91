/*
 * Maps the built-in devices on the shared bus and swaps register blocks while keeping bus and host
 * in step.
 */
#include "sim/programmer.h"

#include "sim/hw/address_map.h"

namespace sim {

Programmer::Programmer() {
  Bus& bus = Bus::Instance();
  bus.Map(addr::kMemCtrlBase, addr::kMemCtrlSize, &memCtrl_);
  bus.Map(addr::kTimerReg, 2, &timer_);
  Install(std::make_unique<ProgrammerRegisters>());
}

Programmer::~Programmer() {
  while (!owned_.empty()) owned_.pop_back();
  Bus& bus = Bus::Instance();
  // Devices leave the bus before the members behind them are destroyed.
  bus.Unmap(regs_.get());
  bus.Unmap(&timer_);
  bus.Unmap(&memCtrl_);
  host_.AttachRegisters(nullptr);
}

void Programmer::Install(std::unique_ptr<ProgrammerRegisters> regs) {
  Bus& bus = Bus::Instance();
  if (regs_) {
    // Read here because the move below destroys the old block.
    regs->SetDut(regs_->Dut());
    bus.Unmap(regs_.get());
  }
  regs_ = std::move(regs);
  bus.Map(addr::kFpgaBase, addr::kFpgaSize, regs_.get());
  host_.AttachRegisters(regs_.get());
}

}  // namespace sim
