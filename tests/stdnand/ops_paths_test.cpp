// Choices of path and erase style, and the result codes of the parts of an
// operation that the host never sees alone.
#include "tests/stdnand/ops_fixture.h"
#include "tests/support/small_device.h"

namespace opstest {
namespace {

class PathChoice : public OpsFixture {
 protected:
  void Build() {
    BuildProgrammer();
    host().SetFeature("Bad block handling type", 1);
    SetPatternImage(4);
  }
};

// A full page must fit one half of the state machine's block RAM; before
// revision 4 the halves hold 4096 bytes, so the device's pages of 4224
// bytes go the processor path there.
TEST_F(PathChoice, PagesThatDoNotFitTheBlockRamGoTheProcessorPath) {
  setup.chip.geometry = testsupport::SmallDevice().PagesPerBlock(2).Blocks(8).Geometry();
  for (uint8_t revision : {3, 4}) {
    SCOPED_TRACE(static_cast<int>(revision));
    Stop();
    setup.fpga_revision = revision;
    Build();
    Start(Path::kStateMachine);
    EXPECT_EQ(engine().UseProcessorPath(), revision < 4);
    EXPECT_EQ(0, Program());
    for (unsigned s = 0; s < 4; ++s) EXPECT_TRUE(HoldsImage(s)) << s;
    EXPECT_EQ(0, Verify());
    EXPECT_TRUE(Fails().empty());
  }
}

// With device option bit 0 the erase walks the scheme's logical blocks
// at each socket's physical block: bad blocks and blocks beyond the
// scheme's count stay as they were.
TEST_F(PathChoice, EraseThroughTheScheme) {
  devOptions = 0x1;
  Build();
  chip(2).SetFactoryBad(1);
  Start(Path::kStateMachine);
  EXPECT_EQ(0, Erase());
  const uint32_t count = geometry().blocks - 4;  // the skip scheme's program count
  for (unsigned s = 0; s < 4; ++s) {
    uint32_t erased = 0;
    for (uint32_t b = 0; b < geometry().blocks; ++b) erased += chip(s).EraseCount(b);
    EXPECT_EQ(erased, count) << s;
  }
  EXPECT_EQ(chip(2).EraseCount(1), 0u);
  EXPECT_EQ(chip(2).EraseCount(count), 1u);
  EXPECT_EQ(chip(0).EraseCount(count), 0u);
  EXPECT_TRUE(Fails().empty());
}

// The processor path's full erase asks the host about the user range only
// below the scheme's count; the blocks above are always erased.
TEST_F(PathChoice, FullEraseAlwaysErasesTheTail) {
  Build();
  host().SetUserRange(0, 2, 3);
  Start(Path::kProcessor);
  EXPECT_EQ(0, Erase());
  const uint32_t count = geometry().blocks - 4;
  for (uint32_t b = 0; b < geometry().blocks; ++b) {
    const bool erased = (b >= 2 && b <= 3) || b >= count;
    EXPECT_EQ(chip(0).EraseCount(b), erased ? 1u : 0u) << b;
  }
}

// The OTP operations on their own: a reset that fails ends each with its
// code (blank check and read 12, program 6, verify 11).
TEST_F(PathChoice, OtpResetFailures) {
  struct Case {
    StdNand::OtpOp op;
    int result;
  };
  for (const Case& c : {Case{StdNand::OtpOp::BlankCheck, 12}, Case{StdNand::OtpOp::Program, 6},
                        Case{StdNand::OtpOp::Verify, 11}, Case{StdNand::OtpOp::Read, 12}}) {
    SCOPED_TRACE(c.result);
    Stop();
    withOtp = true;
    Build();
    Start(Path::kProcessor);
    const uint32_t sector = geometry().blocks;
    host().SetImage(std::vector<uint8_t>(static_cast<size_t>(sector + 1) * BlockBytes(), 0x00));
    ImagePageInfo w = host().Window(sector * BlockBytes(), PageBytes(), sector, 1);
    for (unsigned s = 0; s < 4; ++s) chip(s).NeverReadyAfter(0xFF);
    EXPECT_EQ(c.result, Call([&] { return engine().OtpRun(c.op, &w); }));
  }
}

// Without an OTP description the operations never touch it.
TEST_F(PathChoice, NoOtpWithoutItsDescription) {
  Build();
  Start(Path::kProcessor);
  EXPECT_EQ(0, BlankCheck());
  EXPECT_EQ(host().CallCount("HostSlot12"), 0u);
}

// SetBadBlockMarks: detection, reports, a full erase; this engine's fixed
// list is empty, so nothing is marked.
TEST_F(PathChoice, SetBadBlockMarksErasesAndMarksNothing) {
  Build();
  chip(1).SetFactoryBad(3);
  Start(Path::kProcessor);
  EXPECT_EQ(0, Call([&] {
              engine().SetBadBlockMarks();
              return 0;
            }));
  for (unsigned s = 0; s < 4; ++s) {
    EXPECT_EQ(chip(s).ProgramTotal(), 0u) << s;
    EXPECT_EQ(chip(s).EraseCount(0), 1u) << s;
  }
  EXPECT_EQ(chip(1).EraseCount(3), 0u);
}

}  // namespace
}  // namespace opstest
