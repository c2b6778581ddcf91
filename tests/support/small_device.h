// A small simulated device for tests and benchmarks: four chips of the
// module's page shape (x16, 2048 + 64 words, large-page addressing) with
// few pages per block and few blocks, on the accelerated controller of
// NandSetup or on the standard one.
//
//   sim::NandSetup setup = testsupport::SmallDevice().Blocks(8).StandardController().Setup();
//
// Header only: the benchmarks include it without the test library.
#pragma once

#include <cstdint>

#include "sim/hw/fpga_controller.h"
#include "sim/hw/nand_chip.h"
#include "sim/nand_programmer.h"

namespace testsupport {

// The controller without the page state machine.
constexpr uint16_t kStandardFpgaVersion = 0x0100;
constexpr uint8_t kStandardFpgaRevision = 0;

// Switches a built programmer's controller to the standard one.
inline void UseStandardController(sim::FpgaController& fpga) {
  fpga.SetVersion(kStandardFpgaVersion, kStandardFpgaRevision);
}

class SmallDevice {
 public:
  SmallDevice& PagesPerBlock(uint32_t pages) {
    geometry_.pages_per_block = pages;
    return *this;
  }
  SmallDevice& Blocks(uint32_t blocks) {
    geometry_.blocks = blocks;
    return *this;
  }
  SmallDevice& StandardController() {
    standard_ = true;
    return *this;
  }

  sim::NandGeometry Geometry() const { return geometry_; }

  sim::NandSetup Setup() const {
    sim::NandSetup setup;
    setup.chip.geometry = geometry_;
    if (standard_) {
      setup.fpga_version = kStandardFpgaVersion;
      setup.fpga_revision = kStandardFpgaRevision;
    }
    return setup;
  }

 private:
  static sim::NandGeometry FewPagesAndBlocks() {
    sim::NandGeometry g;
    g.pages_per_block = 4;
    g.blocks = 16;
    return g;
  }

  sim::NandGeometry geometry_ = FewPagesAndBlocks();
  bool standard_ = false;
};

}  // namespace testsupport
