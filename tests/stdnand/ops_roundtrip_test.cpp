// End to end on four sockets, both program paths: erase, blank check,
// program, verify and read give the image back in every socket at the
// placement of the skip scheme, around each socket's own bad blocks.
#include "tests/stdnand/ops_fixture.h"

namespace opstest {
namespace {

class RoundTrip : public OpsTest {
 protected:
  void SetUp() override {
    OpsTest::SetUp();
    BuildProgrammer();
    host().SetFeature("Bad block handling type", 1);
    chip(0).SetFactoryBad(1);
    chip(2).SetFactoryBad(2);
    chip(2).SetFactoryBad(3);
    chip(3).SetFactoryBad(5);
  }
};

TEST_P(RoundTrip, ImageLandsAroundEachSocketsBadBlocks) {
  SetPatternImage(6);
  Start();
  EXPECT_EQ(0, Erase());
  EXPECT_EQ(0, BlankCheck());
  EXPECT_EQ(0, Program());
  EXPECT_TRUE(Fails().empty());
  for (unsigned s = 0; s < 4; ++s) EXPECT_TRUE(HoldsImage(s)) << "socket " << s;
  // Bad blocks keep their marks and nothing else.
  EXPECT_EQ(chip(2).ProgramCount(2, 0), 0u);
  EXPECT_EQ(chip(2).ProgramCount(3, 2), 0u);

  EXPECT_EQ(0, Verify());
  for (unsigned s = 0; s < 4; ++s) {
    std::vector<uint8_t> back;
    ASSERT_EQ(0, Read(s, back)) << "socket " << s;
    EXPECT_TRUE(back == host().Image()) << "socket " << s;
  }
  EXPECT_TRUE(Fails().empty());
  // The state-machine paths drop one read of the gang port before they
  // select the chips; nothing else may go wrong on the bus.
  for (unsigned s = 0; s < 4; ++s) {
    EXPECT_EQ(chip(s).WarningTotal() - chip(s).WarningCount(sim::NandWarning::kCycleWhileDeselected),
              0u)
        << chip(s).WarningsText();
  }
}

// The host pages the image through windows of two blocks; the first-call
// work runs once, and every window lands where one window would put it.
TEST_P(RoundTrip, WindowsOfTwoBlocks) {
  SetPatternImage(6);
  Start();
  for (uint32_t first = 0; first < 6; first += 2) EXPECT_EQ(0, Program(first, 2));
  for (uint32_t first = 0; first < 6; first += 2) EXPECT_EQ(0, Verify(first, 2));
  for (unsigned s = 0; s < 4; ++s) EXPECT_TRUE(HoldsImage(s)) << "socket " << s;
  EXPECT_TRUE(Fails().empty());
}

// Under any scheme but None a bad block is not erased; under None it is.
TEST_P(RoundTrip, FullEraseLeavesBadBlocksUnlessNone) {
  for (uint32_t scheme : {1u, 0u}) {
    SCOPED_TRACE(scheme);
    Stop();
    BuildProgrammer();
    host().SetFeature("Bad block handling type", scheme);
    chip(1).SetFactoryBad(2);
    Start();
    EXPECT_EQ(0, Erase());
    EXPECT_EQ(chip(1).EraseCount(2), scheme == 0 ? 1u : 0u);
    EXPECT_EQ(chip(0).EraseCount(2), 1u);
    // The factory mark fails the erase of a bad block; under None that
    // fails the socket, elsewhere the block is left alone.
    EXPECT_EQ(Fails().size(), scheme == 0 ? 1u : 0u);
  }
}

// A window past the scheme's count is cut there; blocks outside the
// host's range are skipped without a stop query.
TEST_P(RoundTrip, WindowIsCutAtTheCountAndTheUserRange) {
  SetPatternImage(16);
  host().SetUserRange(1, 3, 11);
  Start();
  const uint64_t queries = host().AbortQueries();
  EXPECT_EQ(0, Program(8, 8));
  const uint64_t preLoop = GetParam() == Path::kStateMachine ? 1 : 0;
  EXPECT_EQ(host().AbortQueries() - queries, preLoop + 4);  // blocks 8 to 11
  const uint32_t count = geometry().blocks - 4;  // the skip scheme's count
  for (uint32_t b = 0; b < 16; ++b) {
    const uint32_t phys = SkipPhys(1, b);
    if (phys >= geometry().blocks) continue;
    EXPECT_EQ(chip(1).BlockErased(phys), b < 8 || b >= count) << b;
  }
}

// The image's mark pages (pages 0 and 1) must not carry a bad-block mark
// while "Check BB Marker In DataFile" is on.
TEST_P(RoundTrip, ImageWithAMarkOnAMarkPageIsRefused) {
  struct Case {
    uint32_t page;
    bool check;
    bool refused;
  };
  for (const Case& c : {Case{1, true, true}, Case{2, true, false}, Case{1, false, false}}) {
    SCOPED_TRACE(c.page);
    Stop();
    BuildProgrammer();
    host().SetFeature("Bad block handling type", 1);
    if (!c.check) host().SetFeature("Check BB Marker In DataFile", 0);
    SetPatternImage(3);
    const uint32_t at = BlockBytes() + c.page * PageBytes() + geometry().main_units * 2;
    host().Image()[at] = 0x00;
    host().Image()[at + 1] = 0x00;
    Start();
    EXPECT_EQ(Program(), c.refused ? -1 : 0);
    if (c.refused) {
      EXPECT_EQ(lastRaise.code, 553u);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, RoundTrip, ::testing::Values(Path::kProcessor, Path::kStateMachine),
                         PathName);

}  // namespace
}  // namespace opstest

namespace opstest {
namespace {

// Two dies of eight blocks behind the same chip enable: a logical block
// whose sockets lie on different dies is written die by die, each die with
// only its own sockets on, and read back from the die of the read socket.
class TwoDies : public OpsTest {};

TEST_P(TwoDies, SocketsOnDifferentDiesOfOneBlock) {
  dies = {{0x00BC, 8, 0, 7}, {0x00BC, 8, 8, 15}};
  BuildProgrammer();
  host().SetFeature("Bad block handling type", 1);
  chip(2).SetFactoryBad(5);  // socket 2's image blocks 5.. move up one
  SetPatternImage(10);
  Start();
  EXPECT_EQ(0, Program());
  EXPECT_EQ(0, Verify());
  EXPECT_TRUE(Fails().empty());
  for (unsigned s = 0; s < 4; ++s) EXPECT_TRUE(HoldsImage(s)) << s;
  for (unsigned s : {0u, 2u}) {
    std::vector<uint8_t> back;
    ASSERT_EQ(0, Read(s, back));
    EXPECT_TRUE(back == host().Image()) << s;
  }
  // Each page was programmed once, on its own die only.
  EXPECT_EQ(chip(2).ProgramCount(8, 0), 1u);
  EXPECT_EQ(chip(0).ProgramCount(8, 0), 1u);
  for (unsigned s = 0; s < 4; ++s) {
    EXPECT_EQ(chip(s).WarningTotal() - chip(s).WarningCount(sim::NandWarning::kCycleWhileDeselected),
              0u)
        << chip(s).WarningsText();
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, TwoDies, ::testing::Values(Path::kProcessor, Path::kStateMachine),
                         PathName);

}  // namespace
}  // namespace opstest
