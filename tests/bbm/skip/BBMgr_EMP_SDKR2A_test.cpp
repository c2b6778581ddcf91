// "EMP File System for SDKR2A" (ID 146).
#include <gtest/gtest.h>

#include "tests/bbm/skip/skip_style_util.h"

namespace bbmtest {
namespace {

// Checks a skip scheme that also needs its first two blocks good and supplies its own bad-block
// mark record. Creation allocates that record; power-up runs the base check of block 0 first and
// the scheme's own check of blocks 0 and 1 after it, and either can end the report when no socket
// is left. Translation then uses the lists of the latest power-up.
const uint32_t kId = 146;

TEST(EmpSdkr2a, MarkRecordIsTheSameOnBothBusWidths) {
  for (uint8_t width : {uint8_t{8}, uint8_t{16}}) {
    SCOPED_TRACE(static_cast<int>(width));
    SchemeGeometry g = ThinDevice();
    g.dev_width = width;
    SchemeHarness h(g);
    BadBlockMgr& s = h.Create(kId);
    ASSERT_TRUE(s.HasSpecialBBmark());
    const uint16_t* rec = s.GetSpecialBBmark();
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(std::vector<uint16_t>(rec, rec + 7), (std::vector<uint16_t>{3, 3, 0, 0, 0, 3, 15}));
    // A second Initialize keeps the record it has.
    s.Initialize();
    // The pointer itself is compared, so a freed and rebuilt record with equal contents is not
    // what is asked for here; one outstanding host block shows that no second one was added.
    EXPECT_EQ(s.GetSpecialBBmark(), rec);
    EXPECT_EQ(h.HostBlocksOutstanding(), 1u);
  }
}

TEST(EmpSdkr2a, FileSystemBlocksMustBeGood) {
  // Log lines number the sockets downwards from 4: index 0 is DUT4, index 1 is DUT3 and index 2 is
  // DUT2. The mask uses the index itself, so index 2 gives 0x4. In the expected calls the base
  // check passes value 1 and the scheme's check passes 0, which tells the two apart.
  struct Case {
    const char* name;
    BadBlocks bad;
    int answer;
    bool result;
    std::vector<std::string> lines;
    std::vector<SocketFailCall> fails;
  } const cases[] = {
      {"IFBS bad in socket index 0", {{{1, 7}, {}, {}, {}}}, 1, false,
       {"\tIFBS block of DUT4\tis bad"}, {{6, 0x1, 0, 0}}},
      {"MBBS bad: the base check and the scheme both fail the socket",
       {{{}, {}, {0}, {}}}, 1, false,
       {"Block 0 is bad on Skt2", "\tMBBS block of DUT2\tis bad"},
       {{6, 0x4, 0, 1}, {6, 0x4, 0, 0}}},
      {"no socket left after the base check: stop there", {{{}, {}, {0}, {}}}, 0, true,
       {"Block 0 is bad on Skt2"}, {{6, 0x4, 0, 1}}},
      {"no socket left after the scheme's own failure", {{{}, {1}, {}, {}}}, 0, true,
       {"\tIFBS block of DUT3\tis bad"}, {{6, 0x2, 0, 0}}},
      {"other bad blocks are only skipped", {{{2}, {5}, {}, {}}}, 1, false, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SchemeHarness h(ThinDevice());
    h.Create(kId);
    // Creation logs too, so the log is emptied to leave only what power-up writes.
    h.ClearEventLog();
    h.SetSocketFailAnswer(c.answer);
    EXPECT_EQ(h.PowerUp(c.bad), c.result);
    for (const std::string& line : c.lines) EXPECT_TRUE(LogHas(h, line)) << line;
    const std::vector<SocketFailCall> fails = h.SocketFails();
    ASSERT_EQ(fails.size(), c.fails.size());
    for (size_t k = 0; k < fails.size(); ++k) {
      EXPECT_EQ(fails[k].op, c.fails[k].op);
      EXPECT_EQ(fails[k].dutMask, c.fails[k].dutMask);
      EXPECT_EQ(fails[k].address, c.fails[k].address);
      EXPECT_EQ(fails[k].value, c.fails[k].value);
    }
  }
}

TEST(EmpSdkr2a, SkipPlacementChecksTheDeviceEndOnEverySocket) {
  SchemeHarness h(ThinDevice());
  BadBlockMgr& s = h.Create(kId);
  ASSERT_FALSE(h.PowerUp({{{1, 7}, {}, {}, {5}}}));
  // 2048 device blocks less a reserve of 40.
  EXPECT_EQ(s.NumBlocksProgGet(), 2008u);
  EXPECT_EQ(s.NumBlocksReadGet(), 2008u);
  EXPECT_EQ(h.Translate(1), (Phys{2, 1, 1, 1}));
  // Socket index 0 has good blocks 0, 2, 3, 4, 5, 6, 8, so logical 6 is block 8; index 3 skips
  // only block 5 and gives 7.
  EXPECT_EQ(h.Translate(6), (Phys{8, 6, 6, 7}));
  EXPECT_EQ(h.TranslateAll(1), Identity(2008));
  // Socket 3 takes no part, yet its translation past the end is refused.
  ASSERT_FALSE(h.PowerUp({{{}, {}, {}, {5}}}));
  h.SetActiveSockets(0x7);
  EXPECT_EQ(h.Translate(2046), (Phys{2046, 2046, 2046, 2047}));
  // Bad block 5 moves logical 2047 to 2048 on socket index 3, one past the last block.
  auto err = SchemeHarness::Raised([&] { h.Translate(2047); });
  ExpectErrorCode(err, 40);
}

TEST(EmpSdkr2a, ErrorsAndLifecycle) {
  ExpectRegistered(kId, "EMP File System for SDKR2A", "BBMgr_EMP_SDKR2A");
  {
    SchemeHarness h(ThinDevice());
    h.FailHostAllocation(1);
    auto err = SchemeHarness::Raised([&] { h.Create(kId); });
    ExpectErrorCode(err, 553);
  }
  SchemeHarness h(ThinDevice());
  h.Create(kId);
  EXPECT_EQ(h.DestructorOutput(), "BBMgr_EMP_SDKR2A:\tdtor\nBadBlockMgr: dtor\n");
  EXPECT_EQ(h.HostBlocksOutstanding(), 0u);
}

}  // namespace
}  // namespace bbmtest
