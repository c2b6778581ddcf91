// "Skip Bad Blocks within PrivateArea" (ID 107).
#include <gtest/gtest.h>

#include "tests/bbm/skip/skip_style_util.h"

namespace bbmtest {
namespace {

const uint32_t kId = 107;
const char* const kFeature = "Blocks of Private Area";

TEST(SkipPrivateArea, PrivateAreaSettingIsBoundedByTheUsableBlocks) {
  struct Case {
    const char* name;
    bool set;
    uint32_t value;
    uint32_t spareWords;
    const char* error;  // null: accepted
  } const cases[] = {
      {"largest usable value", true, 2008, 64, nullptr},
      {"one past the usable blocks", true, 2009, 64,
       "the value of 'Blocks of Private Area' is over range!"},
      {"zero programs nothing", true, 0, 64, nullptr},
      {"missing feature", false, 0, 64, "Missed Special Feature 'Blocks of Private Area'"},
      {"small-page spare area", true, 100, 16,
       "Only Large page devices supportted by this BBM now"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SchemeGeometry g = ThinDevice();
    g.spare_size = c.spareWords;
    SchemeHarness h(g);
    if (c.set) h.SetFeature(kFeature, c.value);
    auto err = SchemeHarness::Raised([&] { h.Create(kId); });
    if (c.error == nullptr) {
      ASSERT_FALSE(err.has_value()) << err->text;
      EXPECT_EQ(h.Scheme().NumBlocksProgGet(), c.value);
      EXPECT_EQ(h.Scheme().NumBlocksReadGet(), c.value);
      EXPECT_TRUE(DebugHas(h, "Blocks of Private Area=#" + std::to_string(c.value) + "\n"));
    } else {
      ExpectError(err, 553, c.error);
    }
  }
}

TEST(SkipPrivateArea, PrivateBlocksSkipEachSocketsBadBlocks) {
  SchemeHarness h(ThinDevice());
  h.SetFeature(kFeature, 100);
  BadBlockMgr& s = h.Create(kId);
  ASSERT_FALSE(h.PowerUp({{{10, 50, 99}, {}, {7}, {}}}));
  EXPECT_EQ(s.NumBlocksProgGet(), 100u);
  EXPECT_EQ(h.TranslateAll(0), GoodBlocks(100, {10, 50, 99}));  // up to block 102
  EXPECT_EQ(h.TranslateAll(0).back(), 102u);
  EXPECT_EQ(h.TranslateAll(1), Identity(100));
  EXPECT_EQ(h.TranslateAll(2), GoodBlocks(100, {7}));
}

TEST(SkipPrivateArea, ShortImageBoundsTheCountAndTranslationStopsAtTheDeviceEnd) {
  SchemeGeometry g = ThinDevice();
  g.image_blocks = 50;
  SchemeHarness h(g);
  h.SetFeature(kFeature, 100);
  BadBlockMgr& s = h.Create(kId);
  ASSERT_FALSE(h.PowerUp({{{2047}, {}, {}, {}}}));
  EXPECT_EQ(s.NumBlocksProgGet(), 50u);
  EXPECT_EQ(s.NumBlocksReadGet(), 50u);
  auto err = SchemeHarness::Raised([&] { h.Translate(2047); });
  ExpectErrorCode(err, 40);
}

TEST(SkipPrivateArea, LogsItsInitialisationAndDestructorChain) {
  ExpectRegistered(kId, "Skip Bad Blocks within PrivateArea", "BBMgr_Skip_PrivateArea");
  SchemeHarness h(ThinDevice());
  h.SetFeature(kFeature, 33);
  h.Create(kId);
  EXPECT_TRUE(LogHas(h, "Bad blocking scheme = Skip Bad Blocks within PrivateArea"));
  EXPECT_TRUE(DebugHas(h, "BBMgr_Skip_PRA::Initialize ()\n"));
  EXPECT_EQ(h.DestructorOutput(), "BBMgr_Skip_PRA: dtor\nBadBlockMgr: dtor\n");
}

}  // namespace
}  // namespace bbmtest
