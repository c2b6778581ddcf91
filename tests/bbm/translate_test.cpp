// Skip translations of the base routine and of the skip-style schemes.
#include <gtest/gtest.h>

#include <vector>

#include "bbm/BBMgr_Skip.h"
#include "bbm/BadBlockMgr.h"
#include "tests/bbm/bbm_test_util.h"
#include "tests/support/scheme_harness.h"

namespace {

using bbmtest::BadBlocks;
using bbmtest::ExpectError;
using bbmtest::Phys;
using bbmtest::SchemeGeometry;
using bbmtest::SchemeHarness;

struct SkipCase {
  std::vector<uint32_t> bad;  // socket 0
  uint32_t start;
  uint32_t logical;
  uint32_t physical;
};

TEST(SkipTranslation, FromAStartBlockCountsOnlyBadBlocksAtOrAboveIt) {
  const SkipCase cases[] = {
      {{3, 7}, 0, 2, 2},
      {{3, 7}, 0, 5, 6},  // block 3 in the first pass, nothing new in the second
      {{3, 7}, 0, 6, 8},  // block 3, then block 7
      {{3, 7}, 4, 5, 5},  // block 3 lies below the start
      {{3, 7}, 4, 6, 6},
      {{3, 7}, 4, 7, 8},
      {{0, 1, 2, 3}, 0, 0, 4},  // a run of bad blocks at the start
      {{5, 6, 8}, 0, 5, 7},     // the first good block after a run
      {{5, 6, 8}, 0, 6, 9},
      {{}, 0, 100, 100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "start " << c.start << " logical " << c.logical);
    SchemeHarness h;
    BadBlockMgr& s = h.Create(1);
    BadBlocks bad;
    bad[0] = c.bad;
    h.PowerUp(bad);
    uint32_t phys[4];
    s.BlockNumTranslate_Skip(c.logical, phys, c.start);
    EXPECT_EQ(phys[0], c.physical);
    EXPECT_EQ(phys[1], c.logical);
    // The skip scheme's own three-argument translation gives the same.
    auto& skip = static_cast<BBMgr_Skip&>(s);
    skip.BlockNumTranslate(c.logical, phys, c.start);
    EXPECT_EQ(phys[0], c.physical);
  }
}

TEST(SkipTranslation, PastTheDeviceEndRaisesOnlyForActiveSocketsInTheBaseRoutine) {
  SchemeGeometry g;
  g.dev_blocks = 64;
  g.image_blocks = 64;
  g.blk_bad_max = 8;
  SchemeHarness h(g);
  BadBlockMgr& s = h.Create(1);
  h.PowerUp({{{}, {10, 20}, {}, {}}});
  uint32_t phys[4];
  ExpectError(SchemeHarness::Raised([&] { s.BlockNumTranslate_Skip(62, phys, 0); }), 40, "");
  h.SetActiveSockets(0xD);  // socket index 1 switched off
  s.BlockNumTranslate_Skip(62, phys, 0);
  EXPECT_EQ(phys[1], 64u);
  EXPECT_EQ(phys[0], 62u);
  // The skip schemes' own translation raises for every socket.
  ExpectError(SchemeHarness::Raised([&] { h.Translate(62); }), 40, "");
}

TEST(SkipTranslation, OtherSkipSchemesRaisePastTheDeviceEndForEverySocket) {
  SchemeGeometry g;
  g.dev_blocks = 64;
  g.image_blocks = 64;
  g.blk_bad_max = 8;
  for (uint32_t id : {6u, 23u, 60u, 181u}) {
    SCOPED_TRACE(testing::Message() << "ID " << id);
    SchemeHarness other(g);
    other.SetFeature("Bad Block Marker Offset", 6);
    other.Create(id);
    other.PowerUp({{{}, {10, 20}, {}, {}}});
    other.SetActiveSockets(0xD);
    EXPECT_EQ(other.Translate(61), (Phys{61, 63, 61, 61}));
    ExpectError(SchemeHarness::Raised([&] { other.Translate(62); }), 40, "");
  }
}

// Every skip-style scheme of the core, with bad blocks in different sockets.
TEST(SkipTranslation, SkipSchemesPlaceEachSocketOnItsGoodBlocks) {
  struct Case {
    uint32_t logical;
    Phys physical;
  };
  const BadBlocks bad = {{{0, 1, 5}, {}, {4}, {2, 3, 4, 9}}};
  const Case cases[] = {
      {0, {2, 0, 0, 0}},
      {3, {6, 3, 3, 6}},
      {4, {7, 4, 5, 7}},
      {6, {9, 6, 7, 10}},
      {7, {10, 7, 8, 11}},
  };
  for (uint32_t id : {1u, 6u, 23u, 60u, 181u}) {
    SCOPED_TRACE(testing::Message() << "ID " << id);
    SchemeHarness h;
    h.SetFeature("Bad Block Marker Offset", 7);
    h.SetActiveSockets(0xF);
    h.Create(id);
    h.SetSocketFailAnswer(1);
    h.PowerUp(bad);  // block 0 fails socket index 0 at the host, the lists stay
    for (const auto& c : cases) {
      EXPECT_EQ(h.Translate(c.logical), c.physical) << "logical " << c.logical;
    }
    EXPECT_EQ(h.Scheme().NumBlocksProgGet(), 2008u);
    EXPECT_EQ(h.Scheme().NumBlocksReadGet(), 2008u);
    // The last logical block still lies inside the device with 40 bad blocks.
    BadBlocks full;
    for (uint32_t b = 0; b < 40; ++b) full[2].push_back(2000 + b);
    h.PowerUp(full);
    EXPECT_EQ(h.Translate(2007)[2], 2047u);
  }
}

TEST(SkipTranslation, MagellanSchemeSkipsOnAByteBus) {
  SchemeGeometry g;
  g.dev_width = 8;
  SchemeHarness h(g);
  h.Create(150);
  h.PowerUp({{{}, {4}, {}, {}}});
  EXPECT_EQ(h.Translate(4), (Phys{4, 5, 4, 4}));
  EXPECT_EQ(h.Translate(3), (Phys{3, 3, 3, 3}));
}

TEST(SkipTranslation, NoneMapsEveryBlockToItself) {
  SchemeHarness h;
  h.Create(0);
  h.PowerUp({{{100}, {100}, {}, {}}});
  EXPECT_EQ(h.Translate(100), (Phys{100, 100, 100, 100}));
  EXPECT_EQ(h.Scheme().NumBlocksProgGet(), 2048u);
  EXPECT_EQ(h.Scheme().NumBlocksReadGet(), 2048u);
}

TEST(SkipTranslation, BlockCountsOfTheSkipScheme) {
  struct Case {
    uint32_t devBlocks, imageBlocks, badMax, count;
  };
  const Case cases[] = {
      {2048, 2048, 40, 2008},
      {2048, 1000, 40, 1000},
      {64, 60, 100, 60},  // more bad blocks allowed than the device has: the difference wraps
  };
  for (const auto& c : cases) {
    SchemeGeometry g;
    g.dev_blocks = c.devBlocks;
    g.image_blocks = c.imageBlocks;
    g.blk_bad_max = c.badMax;
    SchemeHarness h(g);
    h.Create(1);
    EXPECT_EQ(h.Scheme().NumBlocksProgGet(), c.count);
    EXPECT_EQ(h.Scheme().NumBlocksReadGet(), c.count);
  }
}

}  // namespace
