// The module and the stand-in as at a fresh start: the kernel, the
// module's statics, the bus, the clock and the interrupt state. Header
// only, so that the benchmarks share it without the test library.
#pragma once

#include "LM_Phapi.h"
#include "sim/hw/bus.h"
#include "sim/hw/processor.h"
#include "sim/ose/kernel.h"

namespace testsupport {

// Used by the test fixture, by tests that manage their own programmer and
// by the benchmarks' rigs.
inline void ResetModuleAndPlatform() {
  sim::ose::Reset();
  LM_Phapi::ModuleReset();
  sim::Bus::Instance().Clear();
  sim::SystemClock::Reset();
  sim::Interrupts::Reset();
}

}  // namespace testsupport
