// Base class: members, initialisation, lists and their checks, the report.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LM_Phapi.h"
#include "bbm/BBMgr_Skip.h"
#include "bbm/BadBlockMgr.h"
#include "tests/bbm/bbm_test_util.h"
#include "tests/support/scheme_harness.h"

namespace {

using bbmtest::BadBlocks;
using bbmtest::ExpectError;
using bbmtest::ExpectErrorCode;
using bbmtest::ExpectNoError;
using bbmtest::SchemeGeometry;
using bbmtest::SchemeHarness;

struct SizeCase {
  uint8_t width;
  uint32_t main, spare, fullWords, mainBytes, spareBytes, fullBytes, wordSize;
};

TEST(BadBlockMgrBase, SizesDerivedFromTheRecord) {
  const SizeCase cases[] = {
      {16, 2048, 64, 2112, 4096, 128, 4224, 2},
      {8, 2048, 64, 2112, 2048, 64, 2112, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.width));
    SchemeGeometry g;
    g.dev_width = c.width;
    SchemeHarness h(g);
    BadBlockMgr& s = h.Create(1);
    EXPECT_EQ(s.m_page_size, c.main);
    EXPECT_EQ(s.m_page_words, c.main);
    EXPECT_EQ(s.m_spare_size, c.spare);
    EXPECT_EQ(s.m_full_page_size, c.fullWords);
    EXPECT_EQ(s.m_mainarea_sz_bytes, c.mainBytes);
    EXPECT_EQ(s.m_spare_sz_bytes, c.spareBytes);
    EXPECT_EQ(s.m_full_page_sz_bytes, c.fullBytes);
    EXPECT_EQ(s.m_page_sz_bytes, c.fullBytes);
    EXPECT_EQ(s.m_dev_word_size, c.wordSize);
    EXPECT_EQ(s.m_dev_width, c.width);
    EXPECT_EQ(s.m_prog_spare, 1u);
    EXPECT_TRUE(s.m_initialized);
    EXPECT_EQ(s.NumWordsProgPerPageGet(0, 0), c.main + c.spare);
  }
}

TEST(BadBlockMgrBase, RequiredGoodAreaMustLieInsideTheDevice) {
  struct Case {
    uint32_t start, size;
    bool raises;
  };
  const Case cases[] = {
      {2040, 8, false},
      {2040, 9, true},
      {0, 2048, false},
      {2049, 0, true},
      {1, 0xFFFFFFFFu, true},  // the 32-bit sum would wrap to 0
      {0xFFFFFFF0u, 0x20, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.start << "+" << c.size);
    SchemeHarness h;
    h.SetFeature("Required good block area: Start block", c.start);
    h.SetFeature("Required good block area: Number of blocks", c.size);
    auto err = SchemeHarness::Raised([&] { h.Create(1); });
    if (c.raises) {
      ExpectError(err, 553, "NeededGoodBlock area exceeds device size.");
    } else {
      ExpectNoError(err);
      EXPECT_EQ(h.Scheme().m_needed_good_blk_start, c.start);
      EXPECT_EQ(h.Scheme().m_needed_good_blk_size, c.size);
    }
  }
}

TEST(BadBlockMgrBase, SpareAreaSettingIsLoggedByName) {
  struct Case {
    int value;  // -1: absent
    const char* line;
  };
  const Case cases[] = {{0, "Spare Area settings = unused"},
                        {3, "Spare Area settings = ecc linux"},
                        {5, "Spare Area settings = ecc imx31"},
                        {7, "Spare Area settings = unkonw option"},
                        {-1, nullptr}};
  for (const auto& c : cases) {
    SchemeHarness h;
    if (c.value >= 0) h.SetFeature("Spare area", static_cast<uint32_t>(c.value));
    h.Create(1);
    const auto log = h.EventLog();
    bool found = false;
    for (const auto& l : log) {
      if (l.rfind("Spare Area settings = ", 0) == 0) {
        ASSERT_NE(c.line, nullptr) << l;
        EXPECT_EQ(l, c.line);
        found = true;
      }
    }
    EXPECT_EQ(found, c.line != nullptr);
  }
}

TEST(BadBlockMgrBase, SocketNumbersShownToTheUser) {
  EXPECT_EQ(BadBlockMgr::SocketNumChange(1), 4u);
  EXPECT_EQ(BadBlockMgr::SocketNumChange(4), 1u);
}

// A scheme that overrides only the programmed word count.
class ShortPages : public BBMgr_Skip {
 public:
  using BBMgr_Skip::BBMgr_Skip;
  uint32_t NumWordsProgPerPageGet(uint32_t, uint32_t) override { return 7; }
};

TEST(BadBlockMgrBase, ReadWordCountFollowsTheProgramOverride) {
  SchemeHarness h;
  const BadBlockMgr::BB_SCHEME_PARAMS p = h.Params();
  ShortPages s(p.dev_blocks, p.image_blocks, p.pages_per_blk, p.blk_bad_max, p.page_size,
               p.spare_size, p.flashapi_p, p.dev_width, 0, 0, 0, 0, 0, 0);
  BadBlockMgr& base = s;
  EXPECT_EQ(base.NumWordsReadPerPageGet(3, 4), 7u);
}

TEST(BadBlockMgrBase, UseBeforeInitializeIsRefused) {
  SchemeHarness h;
  BadBlockMgr* s = h.ConstructOnly(1);
  ASSERT_NE(s, nullptr);
  ExpectError(SchemeHarness::Raised([&] { s->ReportBadBlock(1, 5); }), 32, "not intialized");
  ExpectError(SchemeHarness::Raised([&] { s->NewDevicesNotify(); }), 32, "not intialized");
}

TEST(BadBlockMgrBase, ReportsFillTheListsOfTheMaskedSocketsUpToTheirSize) {
  SchemeHarness h;
  BadBlockMgr& s = h.Create(1);
  s.NewDevicesNotify();
  s.ReportBadBlock(0x5, 9);
  EXPECT_EQ(s.m_bad_blks_listed[0], 1u);
  EXPECT_EQ(s.m_bad_blks_listed[1], 0u);
  EXPECT_EQ(s.m_bad_blks_listed[2], 1u);
  EXPECT_EQ(s.m_bad_blks_listed[3], 0u);
  EXPECT_EQ(s.m_bad_blks[2][0].blk, 9u);

  // blk_bad_max 40: the 41st report still enters the list, the 42nd only counts.
  s.NewDevicesNotify();
  for (uint32_t b = 1; b <= 42; ++b) EXPECT_EQ(s.ReportBadBlock(0x1, 100 + b), 0);
  EXPECT_EQ(s.m_bad_blks_listed[0], 41u);
  EXPECT_EQ(s.m_bad_blks_found[0], 42u);
  EXPECT_EQ(s.m_bad_blks[0][40].blk, 141u);
  h.ClearEventLog();
  EXPECT_FALSE(s.BadBlocksReadNotify());
  EXPECT_EQ(s.m_bad_blks_listed[0], 40u);
  EXPECT_EQ(h.EventLog(), std::vector<std::string>{"To many bad blocks on Skt4, need:42 blocks"});
  ASSERT_EQ(h.SocketFails().size(), 1u);
  EXPECT_EQ(h.SocketFails()[0].op, 6u);
  EXPECT_EQ(h.SocketFails()[0].dutMask, 0x1u);
  EXPECT_EQ(h.SocketFails()[0].value, 1u);
}

TEST(BadBlockMgrBase, PowerUpChecksFailOnlyTheSocketsConcerned) {
  struct Case {
    const char* name;
    BadBlocks bad;
    int failAnswer;
    std::vector<std::string> lines;
    std::vector<uint32_t> failedMasks;
    bool result;
  };
  const Case cases[] = {
      {"clean", {{{5}, {}, {7, 9}, {}}}, 1, {}, {}, false},
      {"block 0 bad on socket index 1", {{{5}, {0, 3}, {}, {}}}, 1,
       {"Block 0 is bad on Skt3"}, {0x2}, false},
      {"required-good area hit on socket index 3", {{{}, {}, {}, {12, 20}}}, 1,
       {"Bad block in Required good block area on Skt1"}, {0x8}, false},
      {"block 0 is reported before the area", {{{0, 10}, {}, {}, {}}}, 1,
       {"Block 0 is bad on Skt4"}, {0x1}, false},
      {"no socket left makes the result true", {{{}, {}, {0}, {}}}, 0,
       {"Block 0 is bad on Skt2"}, {0x4}, true},
  };
  // Every skip-style scheme of the core keeps the base checks.
  for (uint32_t id : {1u, 6u, 23u, 60u, 181u}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << "ID " << id << ": " << c.name);
      SchemeHarness h;
      h.SetFeature("Required good block area: Start block", 10);
      h.SetFeature("Required good block area: Number of blocks", 11);  // 10..20
      h.SetFeature("Bad Block Marker Offset", 6);
      h.Create(id);
      h.SetSocketFailAnswer(c.failAnswer);
      h.ClearEventLog();
      EXPECT_EQ(h.PowerUp(c.bad), c.result);
      std::vector<std::string> checks;
      for (const auto& l : h.EventLog()) {
        if (l.rfind("Skt", 0) != 0) checks.push_back(l);
      }
      EXPECT_EQ(checks, c.lines);
      std::vector<uint32_t> masks;
      for (const auto& f : h.SocketFails()) masks.push_back(f.dutMask);
      EXPECT_EQ(masks, c.failedMasks);
    }
  }
}

TEST(BadBlockMgrBase, NoneSchemeChecksNothing) {
  SchemeHarness h;
  h.Create(0);
  EXPECT_FALSE(h.PowerUp({{{0}, {0}, {}, {}}}));
  EXPECT_TRUE(h.SocketFails().empty());
}

std::vector<std::string> ReportLines(SchemeHarness& h) {
  std::vector<std::string> lines;
  for (const auto& l : h.EventLog()) {
    if (l.rfind("Skt", 0) == 0 || l.rfind(" ", 0) == 0) lines.push_back(l);
  }
  return lines;
}

TEST(BadBlockMgrBase, ReportWritesOneLinePerSocketSplitAfterCommas) {
  struct Case {
    const char* name;
    BadBlocks bad;
    uint32_t extraFound;  // reports of socket 0 beyond the list's room
    uint16_t active;
    std::vector<std::string> lines;
  };
  BadBlocks twelve;
  for (uint32_t b = 1000; b < 1012; ++b) twelve[0].push_back(b);
  const Case cases[] = {
      {"short lists", {{{3, 7}, {}, {}, {}}}, 0, 0xF,
       {"Skt4 bad blocks= < 2> 3, 7,", "Skt3 bad blocks= < 0>", "Skt2 bad blocks= < 0>",
        "Skt1 bad blocks= < 0>"}},
      {"a disabled socket", {{{}, {4}, {}, {}}}, 0, 0xD,
       {"Skt4 bad blocks= < 0>", "Skt3 bad blocks= <disabled>  4,", "Skt2 bad blocks= < 0>",
        "Skt1 bad blocks= < 0>"}},
      {"long list cut after the last comma within 85 characters", twelve, 0, 0xF,
       {"Skt4 bad blocks= <12> 1000, 1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008, 1009,",
        " 1010, 1011,", "Skt3 bad blocks= < 0>", "Skt2 bad blocks= < 0>",
        "Skt1 bad blocks= < 0>"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SchemeHarness h;
    h.Create(1);
    h.SetActiveSockets(c.active);
    h.ClearEventLog();
    h.PowerUp(c.bad);
    EXPECT_EQ(ReportLines(h), c.lines);
  }
}

TEST(BadBlockMgrBase, ReportNamesHowManyWereListed) {
  SchemeGeometry g;
  g.blk_bad_max = 2;
  SchemeHarness h(g);
  BadBlockMgr& s = h.Create(1);
  s.NewDevicesNotify();
  for (uint32_t b : {11u, 12u, 13u, 14u}) s.ReportBadBlock(0x1, b);
  h.ClearEventLog();
  s.PostBadBlockInfo();
  EXPECT_EQ(ReportLines(h)[0], "Skt4 bad blocks= < 4> found(only  3 listed) 11, 12, 13,");
  EXPECT_EQ(s.m_post_count, 1u);
}

TEST(BadBlockMgrBase, LogSplitterCutsAtTheLastCommaOrAt85) {
  const std::string a85(85, 'a');
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {a85, {a85}},
      {std::string(49, 'b') + "," + std::string(36, 'c'), {std::string(49, 'b') + ",", std::string(36, 'c')}},
      {a85 + "z", {a85, "z"}},  // no comma within the window
      {"," + std::string(90, 'd'), {std::string(",") + std::string(84, 'd'), std::string(6, 'd')}},
  };
  for (const auto& c : cases) {
    SchemeHarness h;
    BadBlockMgr& s = h.Create(1);
    h.ClearEventLog();
    std::string copy = c.text;
    s.MgrLogMsg(copy.data(), static_cast<int>(copy.size() + 1));
    EXPECT_EQ(h.EventLog(), c.lines);
  }
}

TEST(BadBlockMgrBase, DeleteObjReturnsTheStaticBlockAndTheLists) {
  SchemeHarness h;
  const uint32_t before = LM_Phapi::QbBlocksOutstanding();
  h.Create(6);
  EXPECT_EQ(LM_Phapi::QbBlocksOutstanding(), before + 1);
  const std::string dbg = h.DestructorOutput();
  EXPECT_EQ(LM_Phapi::QbBlocksOutstanding(), before);
  const size_t q = dbg.find("BBMgr_Qualcomm: dtor\n");
  const size_t s = dbg.find("BBMgr_Skip: dtor\n");
  const size_t b = dbg.find("BadBlockMgr: dtor\n");
  ASSERT_NE(q, std::string::npos);
  ASSERT_NE(s, std::string::npos);
  ASSERT_NE(b, std::string::npos);
  EXPECT_LT(q, s);
  EXPECT_LT(s, b);
}

TEST(BadBlockMgrBase, ConstructorThatRaisesGivesItsBlockBack) {
  SchemeGeometry g;
  g.page_size = 512;
  g.spare_size = 16;
  SchemeHarness h(g);
  h.SetFeature("Bad Block Marker Offset", 1);
  const uint32_t before = LM_Phapi::QbBlocksOutstanding();
  ExpectError(SchemeHarness::Raised([&] { h.ConstructOnly(0); }), 553,
              "Invalid setting for \"BB Marker Offset\"");
  EXPECT_EQ(LM_Phapi::QbBlocksOutstanding(), before);
}

TEST(BadBlockMgrBase, FullStaticBufferRaisesThroughTheHost) {
  SchemeHarness h;
  std::vector<void*> held;
  while (LM_Phapi::QbBlocksOutstanding() < LM_Phapi::kQbMaxBlocks) {
    held.push_back(LM_Phapi::AlignedBufGet(16));
  }
  auto err = SchemeHarness::Raised([&] { h.ConstructOnly(1); });
  ExpectErrorCode(err, 31);
  EXPECT_FALSE(h.HasScheme());
  for (auto it = held.rbegin(); it != held.rend(); ++it) LM_Phapi::AlignedBufFree(*it);
}

}  // namespace
