// The required-good-block skip schemes Skip_Inventec (ID 88, blocks 0 to 9)
// and Skip with Required Good Blocks (ID 94, range from two features).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bbm/BadBlockMgr.h"
#include "tests/bbm/bbm_test_util.h"
#include "tests/bbm/skip/skip_style_util.h"
#include "tests/support/scheme_harness.h"

namespace {

using bbmtest::BadBlocks;
using bbmtest::LogHasLine;
using bbmtest::Phys;
using bbmtest::SchemeGeometry;
using bbmtest::SchemeHarness;

constexpr uint32_t kInventec = 88;
constexpr uint32_t kRgb = 94;
const char* const kStart = "Required good block area: Start block";
const char* const kSize = "Required good block area: Number of blocks";

std::string RefusedLine(const char* cls, uint32_t block, uint32_t first, uint32_t last) {
  return std::string(cls) + "::ReportBadBlock() ERROR:  badblk#" + std::to_string(block) +
         " found within the block#" + std::to_string(first) + "~#" + std::to_string(last) +
         " is not allowed\n";
}

TEST(RequiredGoodSkip, RegistrationCountsAndDestructorLines) {
  bbmtest::ExpectRegistered(kInventec, "Skip_Inventec", "BBMgr_Skip_Inventec");
  bbmtest::ExpectRegistered(kRgb, "Skip with Required Good Blocks", "BBMgr_Skip_RGB");
  const std::pair<uint32_t, const char*> schemes[] = {{kInventec, "BBMgr_Skip_Inventec"},
                                                      {kRgb, "BBMgr_Skip_RGB"}};
  for (const auto& sc : schemes) {
    SchemeHarness h(bbmtest::ThinDevice());
    h.SetFeature(kStart, 0);
    h.SetFeature(kSize, 0);
    BadBlockMgr& s = h.Create(sc.first);
    EXPECT_EQ(s.NumBlocksProgGet(), 2008u);
    EXPECT_EQ(s.NumBlocksReadGet(), 2008u);
    EXPECT_FALSE(s.HasSpecialBBmark());
    EXPECT_EQ(h.DestructorOutput(), std::string(sc.second) + ": dtor\nBadBlockMgr: dtor\n");
  }
}

struct RangeCase {
  uint32_t id;
  uint32_t start, size;  // features of ID 94
  uint32_t block;        // bad in socket index 2
  bool refused;
};

// A bad block inside the range fails its socket when it is reported and is
// neither counted nor listed; one outside is listed and skipped.
TEST(RequiredGoodSkip, BadBlockInsideTheRangeFailsTheSocketOnTheSpot) {
  const RangeCase cases[] = {
      {kInventec, 0, 0, 9, true}, {kInventec, 0, 0, 10, false}, {kRgb, 100, 20, 119, true},
      {kRgb, 100, 20, 100, true}, {kRgb, 100, 20, 99, false},   {kRgb, 100, 20, 120, false},
      {kRgb, 100, 0, 100, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "ID " << c.id << " block " << c.block);
    SchemeHarness h(bbmtest::ThinDevice());
    if (c.id == kRgb) {
      h.SetFeature(kStart, c.start);
      h.SetFeature(kSize, c.size);
    }
    h.SetActiveSockets(0xF);
    h.Create(c.id);
    h.ClearDebugOutput();
    h.ClearEventLog();
    BadBlocks bad;
    bad[2] = {c.block, 1500};
    ASSERT_FALSE(h.PowerUp(bad));
    const std::vector<bbmtest::SocketFailCall> fails = h.SocketFails();
    const uint32_t first = c.id == kInventec ? 0 : c.start;
    const uint32_t last = c.id == kInventec ? 9 : c.start + c.size - 1;
    const char* cls = c.id == kInventec ? "BBMgr_Skip_Inventec" : "BBMgr_Skip_RGB";
    if (c.refused) {
      ASSERT_EQ(fails.size(), 1u);
      EXPECT_EQ(fails[0].op, 6u);
      EXPECT_EQ(fails[0].dutMask, 0x4u);
      EXPECT_EQ(fails[0].address, c.block * 4096 + 2048);
      EXPECT_EQ(fails[0].value, 0u);
      EXPECT_NE(h.DebugOutput().find(RefusedLine(cls, c.block, first, last)), std::string::npos);
      // Only the block outside the range is found and listed.
      const BadBlockMgr& s = h.Scheme();
      EXPECT_EQ(s.m_bad_blks_found[2], 1u);
      ASSERT_EQ(s.m_bad_blks_listed[2], 1u);
      EXPECT_EQ(s.m_bad_blks[2][0].blk, 1500u);
      EXPECT_EQ(h.Translate(c.block), (Phys{c.block, c.block, c.block, c.block}));
    } else {
      EXPECT_TRUE(fails.empty());
      EXPECT_TRUE(LogHasLine(h, "Skt2 bad blocks= < 2> " + std::to_string(c.block) + ", 1500,"));
      EXPECT_EQ(h.Translate(c.block), (Phys{c.block, c.block, c.block + 1, c.block}));
    }
  }
}

TEST(RequiredGoodSkip, OneSocketFailCallPerSocketOfTheMask) {
  SchemeHarness h(bbmtest::ThinDevice());
  h.Create(kInventec);
  BadBlocks bad;
  bad[0] = {5};
  bad[3] = {5};
  ASSERT_FALSE(h.PowerUp(bad));
  const std::vector<bbmtest::SocketFailCall> fails = h.SocketFails();
  ASSERT_EQ(fails.size(), 2u);
  EXPECT_EQ(fails[0].dutMask, 0x1u);
  EXPECT_EQ(fails[1].dutMask, 0x8u);
}

TEST(RequiredGoodSkip, ReportAnswersOneWhenNoSocketIsLeft) {
  SchemeHarness h(bbmtest::ThinDevice());
  h.SetFeature(kStart, 100);
  h.SetFeature(kSize, 20);
  BadBlockMgr& s = h.Create(kRgb);
  s.NewDevicesNotify();
  h.SetSocketFailAnswer(0);
  EXPECT_EQ(s.ReportBadBlock(0x3, 110), 1);
  EXPECT_EQ(s.ReportBadBlock(0x3, 130), 0);
  EXPECT_EQ(s.m_bad_blks_listed[0], 1u);
  EXPECT_EQ(s.m_bad_blks_found[1], 1u);
}

TEST(RequiredGoodSkip, SettingsAndGeometryAreChecked) {
  struct Case {
    uint32_t id;
    bool start, size;  // features set (ID 94)
    uint32_t spare;
    const char* text;  // null: accepted
  } cases[] = {
      {kRgb, false, true, 64, "Missed Special Feature 'Required good block area: Start block'"},
      {kRgb, true, false, 64,
       "Missed Special Feature 'Required good block area: Number of blocks'"},
      {kRgb, true, true, 16, "Only Large page devices supportted by this BBM now"},
      {kRgb, true, true, 128, "Only Large page devices supportted by this BBM now"},
      {kInventec, false, false, 16, "Only Large page devices supportted by this BBM now"},
      {kInventec, false, false, 128, "Only Large page devices supportted by this BBM now"},
      {kRgb, true, true, 64, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "ID " << c.id << " spare " << c.spare);
    SchemeGeometry g = bbmtest::ThinDevice();
    g.spare_size = c.spare;
    SchemeHarness h(g);
    if (c.start) h.SetFeature(kStart, 2040);
    if (c.size) h.SetFeature(kSize, 8);
    if (c.text == nullptr) {
      h.Create(c.id);
      EXPECT_NE(h.DebugOutput().find(
                    "RequiredGood Block start=#2040, Number of Required good block=#8\n"),
                std::string::npos);
      continue;
    }
    bbmtest::ExpectError(SchemeHarness::Raised([&] { h.Create(c.id); }), 553, c.text);
  }
  // A range past the device is refused by the base initialisation.
  SchemeHarness h(bbmtest::ThinDevice());
  h.SetFeature(kStart, 2040);
  h.SetFeature(kSize, 9);
  bbmtest::ExpectError(SchemeHarness::Raised([&] { h.Create(kRgb); }), 553,
                       "NeededGoodBlock area exceeds device size.");
}

TEST(RequiredGoodSkip, ReportBeforeInitializeIsRefused) {
  SchemeHarness h(bbmtest::ThinDevice());
  BadBlockMgr* s = h.ConstructOnly(kInventec);
  ASSERT_NE(s, nullptr);
  bbmtest::ExpectError(SchemeHarness::Raised([&] { s->ReportBadBlock(0x1, 5); }), 32,
                       "not intialized");
}

}  // namespace
