// The whole simulated programmer in one object: the host service table,
// the programmer's register block, the processor's memory controller and
// the controller's timer, mapped on the simulated bus and wired together.
// Tests and nandhost set everything up by making one Programmer.
//
// Extension: a richer register block (an FPGA NAND controller model
// derived from ProgrammerRegisters) replaces the plain one with
// InstallRegisters; further devices (NAND chips, ...) are handed over with
// Own, so that they live exactly as long as the programmer.
#pragma once

#include <memory>
#include <vector>

#include "sim/host/sim_host.h"
#include "sim/hw/bus.h"
#include "sim/hw/processor.h"
#include "sim/hw/programmer_regs.h"

namespace sim {

class Programmer {
 public:
  // Board type 1 with 5 wait states, plain registers, four job sockets.
  Programmer();
  virtual ~Programmer();
  Programmer(const Programmer&) = delete;
  Programmer& operator=(const Programmer&) = delete;

  SimHost& Host() { return host_; }
  ProgrammerRegisters& Registers() { return *regs_; }
  MemoryController& MemCtrl() { return memCtrl_; }
  ControllerTimer& Timer() { return timer_; }
  Bus& GetBus() { return Bus::Instance(); }

  // Replaces the register block (mapped over the whole FPGA block) and
  // re-attaches the host to it; the DUT register keeps its value.
  template <typename T>
  T& InstallRegisters(std::unique_ptr<T> regs) {
    T& ref = *regs;
    Install(std::move(regs));
    return ref;
  }

  // Keeps an object alive for the programmer's lifetime (destroyed in
  // reverse order of handing over, before the built-in devices).
  template <typename T>
  T& Own(std::unique_ptr<T> object) {
    T& ref = *object;
    owned_.push_back(std::shared_ptr<void>(std::move(object)));
    return ref;
  }

 private:
  void Install(std::unique_ptr<ProgrammerRegisters> regs);

  SimHost host_;
  MemoryController memCtrl_;
  ControllerTimer timer_;
  std::unique_ptr<ProgrammerRegisters> regs_;
  std::vector<std::shared_ptr<void>> owned_;
};

}  // namespace sim
