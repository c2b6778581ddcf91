// Faults on both program paths: a failing socket is reported with its
// operation code and address and dropped, the other sockets end
// byte-exact; an operation fails only when no socket is left or the device
// does not answer.
#include "tests/stdnand/ops_fixture.h"

namespace opstest {
namespace {

class Faults : public OpsTest {
 protected:
  void SetUp() override {
    OpsTest::SetUp();
    BuildProgrammer();
    host().SetFeature("Bad block handling type", 1);
    SetPatternImage(4);
  }
  // A fresh programmer and engine, powered up.
  void Restart() {
    Stop();
    BuildProgrammer();
    host().SetFeature("Bad block handling type", 1);
    SetPatternImage(4);
    Start();
  }
  uint32_t Addr(uint32_t block, uint32_t page) const { return block << 12 | page; }
  bool Failed(unsigned s) { return host().Socket(s).failed; }
};

// A program failure is seen at the next page's status check, so its
// address is one page late; a failure in the last page of the run is
// caught by the closing status check (address 0) on the processor path,
// after the block's last page on the state-machine path.
TEST_P(Faults, ProgramFailureFailsOnlyThatSocket) {
  struct Case {
    uint32_t block, page;
    uint32_t stdAddr, smAddr;
  };
  const uint32_t last = geometry().pages_per_block - 1;
  for (const Case& c : {Case{1, 3, Addr(1, 4), Addr(1, 4)},
                        Case{3, last, 0, Addr(3, last + 1)}}) {
    SCOPED_TRACE(c.page);
    Stop();
    BuildProgrammer();
    host().SetFeature("Bad block handling type", 1);
    SetPatternImage(4);
    chip(1).FailProgramAt(c.block, c.page);
    Start();
    EXPECT_EQ(0, Program());
    ASSERT_EQ(Fails().size(), 1u);
    EXPECT_EQ(Fails()[0].op, 3u);
    EXPECT_EQ(Fails()[0].mask, 0x2u);
    EXPECT_EQ(Fails()[0].address, GetParam() == Path::kProcessor ? c.stdAddr : c.smAddr);
    EXPECT_EQ(Fails()[0].value, 0xC0u);  // ready and not write-protected
    EXPECT_TRUE(Failed(1));
    for (unsigned s : {0u, 2u, 3u}) EXPECT_TRUE(HoldsImage(s)) << s;
    EXPECT_EQ(0, Verify());
  }
}

TEST_P(Faults, EraseFailureFailsOnlyThatSocket) {
  chip(2).FailEraseAt(4);
  Start();
  EXPECT_EQ(0, Erase());
  ASSERT_EQ(Fails().size(), 1u);
  EXPECT_EQ(Fails()[0].op, 2u);
  EXPECT_EQ(Fails()[0].mask, 0x4u);
  EXPECT_EQ(Fails()[0].address, Addr(4, 0));
  EXPECT_TRUE(Failed(2));
  EXPECT_EQ(0, Program());
  for (unsigned s : {0u, 1u, 3u}) EXPECT_TRUE(HoldsImage(s)) << s;
}

// "Error bits allowed in one page": a DUT passes with as many differing
// bits in a page as allowed and fails with one more, on both paths also
// where the allowance is beyond what the state machine's count holds.
TEST_P(Faults, BitErrorsWithinTheAllowancePass) {
  struct Case {
    uint32_t allowed;
    uint16_t flips;  // XOR mask poked into one unit of socket 3
    uint16_t more;   // and into the next unit
    bool fails;
  };
  for (const Case& c : {Case{0, 0x0001, 0, true}, Case{3, 0x0007, 0, false}, Case{3, 0x000F, 0, true},
                        Case{3, 0x0100, 0, false}, Case{16, 0xFFFF, 0, false},
                        Case{16, 0xFFFF, 0x0001, true}}) {
    SCOPED_TRACE(testing::Message() << c.allowed << ": " << c.flips << "+" << c.more);
    Stop();
    BuildProgrammer();
    host().SetFeature("Bad block handling type", 1);
    if (c.allowed != 0) host().SetFeature("Error bits allowed in one page", c.allowed);
    SetPatternImage(4);
    Start();
    ASSERT_EQ(0, Program());
    chip(3).PokeBits(2, 5, 17, c.flips);
    if (c.more != 0) chip(3).PokeBits(2, 5, 18, c.more);
    EXPECT_EQ(0, Verify());
    if (c.fails) {
      ASSERT_EQ(Fails().size(), 1u);
      EXPECT_EQ(Fails()[0].op, 5u);
      EXPECT_EQ(Fails()[0].mask, 0x8u);
      EXPECT_TRUE(Failed(3));
    } else {
      EXPECT_TRUE(Fails().empty());
    }
  }
}

// Two flips in different units of one page add up in the page's count.
TEST_P(Faults, BitErrorsAddUpOverThePage) {
  host().SetFeature("Error bits allowed in one page", 2);
  Start();
  ASSERT_EQ(0, Program());
  chip(0).PokeBits(1, 2, 3, 0x0003);
  chip(0).PokeBits(1, 2, 40, 0x0800);
  EXPECT_EQ(0, Verify());
  ASSERT_EQ(Fails().size(), 1u);
  EXPECT_EQ(Fails()[0].mask, 0x1u);
  EXPECT_EQ(Fails()[0].op, 5u);
}

TEST_P(Faults, StopRequestEndsWithOne) {
  Start();
  host().AbortAfterCalls(1);
  EXPECT_EQ(1, Program());
  host().NeverAbort();
  host().AbortAfterCalls(0);
  EXPECT_EQ(1, Erase());
  host().AbortAfterCalls(0);
  EXPECT_EQ(1, BlankCheck());
  host().AbortAfterCalls(0);
  EXPECT_EQ(1, Verify());
  std::vector<uint8_t> back;
  host().AbortAfterCalls(0);
  EXPECT_EQ(1, Read(0, back));
  host().NeverAbort();
}

// With no socket left each operation ends with its failure code.
TEST_P(Faults, NoSocketLeftGivesTheOperationsCode) {
  Start();
  for (unsigned s = 0; s < 4; ++s) chip(s).FailEraseAt(0);
  EXPECT_EQ(10, Erase());

  Restart();
  for (unsigned s = 0; s < 4; ++s) chip(s).FailProgramAt(0, 1);
  EXPECT_EQ(6, Program());

  Restart();
  ASSERT_EQ(0, Program());
  EXPECT_EQ(3, BlankCheck());

  Restart();
  ASSERT_EQ(0, Program());
  for (unsigned s = 0; s < 4; ++s) chip(s).PokeBits(0, 0, 0, 0x0010);
  EXPECT_EQ(11, Verify());
}

// A device that stays busy: the reset of Program and the read commands.
TEST_P(Faults, DeviceThatNeverGetsReady) {
  Start();
  ASSERT_EQ(0, Program());
  for (unsigned s = 0; s < 4; ++s) chip(s).NeverReadyAfter(0x30);
  std::vector<uint8_t> back;
  EXPECT_EQ(12, Read(0, back));

  Restart();
  for (unsigned s = 0; s < 4; ++s) chip(s).NeverReadyAfter(0xFF);
  EXPECT_EQ(6, Program());

  // Verify: the state machine's run starts with a reset (6); the
  // processor path only ends with one (11).
  Restart();
  ASSERT_EQ(0, Program());
  for (unsigned s = 0; s < 4; ++s) chip(s).NeverReadyAfter(0xFF);
  EXPECT_EQ(GetParam() == Path::kStateMachine ? 6 : 11, Verify());
}

// Blank check addresses: the processor path adds the unit index, the
// state machine reports the page.
TEST_P(Faults, BlankCheckReportsTheDirtySocket) {
  Start();
  std::vector<uint8_t> page(PageBytes(), 0xFF);
  page[2 * 9 + 1] = 0x7F;  // unit 9
  chip(1).SetPageBytes(2, 3, page);
  EXPECT_EQ(0, BlankCheck());
  ASSERT_EQ(Fails().size(), 1u);
  EXPECT_EQ(Fails()[0].op, 1u);
  EXPECT_EQ(Fails()[0].mask, 0x2u);
  EXPECT_EQ(Fails()[0].address, Addr(2, 3) + (GetParam() == Path::kProcessor ? 9u : 0u));
}

INSTANTIATE_TEST_SUITE_P(Paths, Faults, ::testing::Values(Path::kProcessor, Path::kStateMachine),
                         PathName);

}  // namespace
}  // namespace opstest
