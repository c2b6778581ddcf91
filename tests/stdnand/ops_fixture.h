// Fixture of the engine's device-operation tests: the simulated programmer
// with four small NAND chips, an engine built from device records of the
// same geometry, and the host's side of every operation call (a raised
// error is caught and kept).
//
// Typical use:
//
//   TEST_P(OpsTest, X) {            // parameter: processor or state machine
//     chip(1).SetFactoryBad(3);
//     Start();                       // build, Initialize, PowerUp
//     Image img = Pattern(4);        // 4 image blocks
//     EXPECT_EQ(0, Program(img));    // one window over the whole image
//     EXPECT_EQ(PhysFor(1, 3), 4u);  // image block 3 of socket index 1
//   }
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "DevParms.h"
#include "ImagePageInfo.h"
#include "LM_Phapi.h"
#include "sim/hw/fpga_controller.h"
#include "sim/hw/nand_chip.h"
#include "sim/nand_programmer.h"
#include "stdnand/StdNand.h"
#include "tests/support/host_fixture.h"

namespace opstest {

enum class Path { kProcessor, kStateMachine };

inline const char* PathName(const ::testing::TestParamInfo<Path>& info) {
  return info.param == Path::kProcessor ? "Processor" : "StateMachine";
}

// Device records of one geometry, kept alive for the engine.
struct DeviceRecords {
  DEVPARMS parms{};
  std::vector<DEVPINS> pins;
  std::vector<DEVSECTORS> sectors;
  StdNandParamsPins params{};
  NAND_OTP_Info otp{};
  std::vector<NandOtpSector> otpSectors;
};

class OpsFixture : public testsupport::HostFixture {
 protected:
  // Chips, controller and records; a test changes them before Start().
  sim::NandSetup setup;
  uint32_t devOptions = 0;
  uint32_t apiFlags = 0x1;  // two-byte read command
  uint32_t algFlags = 0;
  bool withOtp = false;
  // A die table (empty: one die); the die count goes into the records.
  std::vector<NandDieInfo> dies;

  void SetUp() override;
  void TearDown() override;

  // Builds the programmer (from `setup`) and nothing else.
  void BuildProgrammer();
  // Builds the engine and runs Initialize and PowerUp as the host does.
  // Fails the test when either raises.
  void Start(Path path = Path::kStateMachine);
  // PowerDown and destruction.
  void Stop();

  sim::NandProgrammer& nand() { return *nand_; }
  sim::NandChip& chip(unsigned index) { return nand_->Chip(index); }
  StdNand& engine() { return *engine_; }
  const sim::NandGeometry& geometry() const { return setup.chip.geometry; }
  uint32_t PageBytes() const { return geometry().PageBytes(); }
  uint32_t BlockBytes() const { return PageBytes() * geometry().pages_per_block; }

  // The host's side of a call: result, or -1 when it raised (kept in
  // lastRaise).
  int Call(const std::function<int()>& op);
  int Program(uint32_t first, uint32_t count);
  int Program() { return Program(0, ImageBlocks()); }
  int Verify(uint32_t first, uint32_t count);
  int Verify() { return Verify(0, ImageBlocks()); }
  // Reads the image range of socket index `socket` into a fresh buffer.
  int Read(unsigned socket, std::vector<uint8_t>& out);
  int Erase();
  int BlankCheck();

  // A pattern image of `blocks` blocks that differs in every page.
  void SetPatternImage(uint32_t blocks, uint8_t seed = 1);
  uint32_t ImageBlocks() const;
  std::vector<uint8_t> ImageBlock(uint32_t block) const;

  // The physical block of socket index `socket` that holds image block
  // `block` under skipping: the block-th good block.
  uint32_t SkipPhys(unsigned socket, uint32_t block) const;
  // Whether socket `socket` holds the image at the skip placement.
  ::testing::AssertionResult HoldsImage(unsigned socket) const;

  std::vector<sim::SocketFailCall> Fails() const { return host().SocketFails(); }
  const sim::SimHost& host() const { return nand_->Host(); }
  sim::SimHost& host() { return nand_->Host(); }

  DeviceRecords records;
  testsupport::Raised lastRaise;

 private:
  void BuildRecords();

  sim::NandProgrammer* nand_ = nullptr;
  StdNand* engine_ = nullptr;
  bool poweredUp_ = false;
};

// The same fixture over both paths.
class OpsTest : public OpsFixture, public ::testing::WithParamInterface<Path> {
 protected:
  void Start() { OpsFixture::Start(GetParam()); }
};

}  // namespace opstest
