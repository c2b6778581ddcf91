// The fixture every test of the module builds on: a fresh simulated
// programmer (host service table, registers, memory controller, timer)
// registered with LM_Phapi, the module's statics as at load, the clock and
// interrupt state reset and the debug capture empty.
//
// At the end of each test it fails the test on broken host-interface rules
// (an event-log line over 85 characters, a bad free, ...), on host memory
// left allocated and on bus accesses that hit no device, unless the test
// said it expects them.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "FlashProgAPI.h"
#include "sim/programmer.h"
#include "tests/support/platform_reset.h"

namespace testsupport {

// What a call that raised through the host left behind.
struct Raised {
  bool raised = false;
  uint32_t code = 0;
  uint32_t line = 0;
  std::string file;
  std::string text;
};

// Runs fn as the host side of an operation call does: a raised error is
// caught and returned.
Raised CatchRaise(const std::function<void()>& fn);

class HostFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  sim::Programmer& programmer() { return *programmer_; }
  sim::SimHost& host() { return programmer_->Host(); }
  sim::ProgrammerRegisters& regs() { return programmer_->Registers(); }

  // Opt-outs of the end-of-test checks.
  void AllowHostMemoryLeft() { checkLeaks_ = false; }
  void AllowBusFaults() { checkBusFaults_ = false; }
  void AllowViolations() { checkViolations_ = false; }

  // Whether the debug output contains the text.
  static bool DebugContains(const std::string& text);

  std::unique_ptr<sim::Programmer> programmer_;

 private:
  bool checkLeaks_ = true;
  bool checkBusFaults_ = true;
  bool checkViolations_ = true;
};

}  // namespace testsupport
