// The MLC skip schemes: skip placement, fixed pages of logical block 0 left
// out, and blank pages left out in host operating mode 3.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "bbm/BadBlockMgr.h"
#include "sim/host/sim_host.h"
#include "tests/bbm/bbm_test_util.h"
#include "tests/bbm/skip/skip_scheme_util.h"
#include "tests/support/scheme_harness.h"

namespace {

using bbmtest::BadBlocks;
using bbmtest::Phys;
using bbmtest::SchemeGeometry;
using bbmtest::SchemeHarness;

struct MlcScheme {
  uint32_t id;
  const char* name;
  const char* cls;
  std::set<uint32_t> omitted;  // pages of logical block 0 left out
};

const MlcScheme kSchemes[] = {
    {98, "Skip Bad Blocks for MLC", "BBMgr_Skip_MLC", {2, 3, 4, 5, 126, 127}},
    {138, "Skip bad blocks MLC2", "BBMgr_Skip_MLC2", {4, 5, 6, 7, 8, 9, 126, 127}},
    {139, "Skip bad blocks MLC3", "BBMgr_Skip_MLC3", {}},
    {176, "Skip bad blocks MLC4", "BBMgr_Skip_MLC4", {4, 5, 6, 7, 8, 9, 126, 127}},
    {186, "Skip bad blocks MLC5", "BBMgr_Skip_MLC5", {4, 5, 6, 7, 8, 9, 126, 127}},
};

TEST(SkipMlc, RegistrationCountsTranslationAndDestructorLines) {
  for (const auto& m : kSchemes) {
    SCOPED_TRACE(m.cls);
    bbmtest::ExpectRegistered(m.id, m.name, m.cls);
    {
      SchemeHarness h(bbmtest::ThinDevice());
      BadBlockMgr& s = h.Create(m.id);
      EXPECT_EQ(s.NumBlocksProgGet(), 2008u);
      EXPECT_EQ(s.NumBlocksReadGet(), 2008u);
      BadBlocks bad;
      bad[1] = {3, 4};
      for (uint32_t b = 2000; b < 2040; ++b) bad[2].push_back(b);  // the most allowed
      ASSERT_FALSE(h.PowerUp(bad));
      EXPECT_EQ(h.Translate(3), (Phys{3, 5, 3, 3}));
      // The last logical block lands at most on the last device block.
      EXPECT_EQ(h.Translate(2007), (Phys{2007, 2009, 2047, 2007}));
      EXPECT_EQ(h.DestructorOutput(), std::string(m.cls) + ": dtor\nBadBlockMgr: dtor\n");
    }
    // An inactive socket is checked against the device end as well.
    SchemeHarness small(SchemeGeometry{64, 64, 4, 2, 256, 8, 16});
    small.Create(m.id);
    BadBlocks edge;
    edge[3] = {60, 61};
    small.SetActiveSockets(0x7);
    ASSERT_FALSE(small.PowerUp(edge));
    bbmtest::ExpectError(SchemeHarness::Raised([&] { small.Translate(62); }), 40, "");
  }
}

// Which pages of which logical block reach the engine, for 64- and 128-page
// blocks; the engine reads the first pointer only.
TEST(SkipMlc, FixedPagesOfLogicalBlockZeroAreLeftOut) {
  for (uint32_t pages : {64u, 128u}) {
    for (const auto& m : kSchemes) {
      SCOPED_TRACE(testing::Message() << m.cls << ", " << pages << " pages");
      SchemeGeometry g;
      g.dev_blocks = 64;
      g.image_blocks = 64;
      g.blk_bad_max = 4;
      g.pages_per_blk = pages;
      g.page_size = 256;
      g.spare_size = 8;
      SchemeHarness h(g);
      h.Create(m.id);
      ASSERT_FALSE(h.PowerUp(BadBlocks{}));
      ImagePageInfo window = h.WholeImage();
      for (uint32_t block : {0u, 1u, 59u}) {
        for (uint32_t page = 0; page < pages; ++page) {
          const bbmtest::PageData d = h.Page(block, page, window);
          EXPECT_EQ(d.mode, BadBlockMgr::DATA_MODE_IMAGE);
          const bool omitted = block == 0 && m.omitted.count(page) != 0;
          if (omitted) {
            EXPECT_EQ(d.data[0], nullptr) << "page " << page;
          } else {
            ASSERT_NE(d.data[0], nullptr) << "block " << block << " page " << page;
            EXPECT_EQ(h.OffsetOf(d.data[0]), (uint64_t{block} * pages + page) * g.PageBytes());
          }
        }
      }
      // Pages left out are read like any other.
      unsigned char* read = nullptr;
      h.Scheme().PageDataGetRead(0, 4, read, window);
      EXPECT_EQ(h.OffsetOf(read), 4u * g.PageBytes());
    }
  }
}

TEST(SkipMlc, BlankPagesAreLeftOutOnlyInOperatingModeThree) {
  SchemeGeometry g;
  g.dev_blocks = 64;
  g.image_blocks = 64;
  g.blk_bad_max = 4;
  g.page_size = 256;
  g.spare_size = 8;
  SchemeHarness h(g);
  h.Create(139);
  ASSERT_FALSE(h.PowerUp(BadBlocks{}));
  const uint32_t pageBytes = g.PageBytes();
  std::vector<unsigned char>& image = h.Image();
  auto pageAt = [&](uint32_t block, uint32_t page) {
    return image.begin() + (block * g.pages_per_blk + page) * pageBytes;
  };
  std::fill(pageAt(5, 7), pageAt(5, 8), 0xFF);  // blank
  std::fill(pageAt(5, 8), pageAt(5, 9), 0xFF);  // blank but the last spare byte
  *(pageAt(5, 9) - 1) = 0xFE;
  std::fill(pageAt(5, 9), pageAt(5, 10), 0xFF);  // blank but the first main byte
  *pageAt(5, 9) = 0x00;
  std::fill(pageAt(0, 0), pageAt(0, 1), 0xFF);  // blank page of logical block 0

  struct Case {
    uint32_t mode, block, page;
    bool left_out;
  };
  const Case cases[] = {
      {3, 5, 7, true}, {3, 5, 8, false}, {3, 5, 9, false}, {3, 5, 6, false},
      {3, 0, 0, true}, {1, 5, 7, false}, {0, 0, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "mode " << c.mode << " block " << c.block << " page " << c.page);
    h.Host().SetOperationCode(c.mode);
    h.ClearDebugOutput();
    ImagePageInfo window = h.WholeImage();
    const bbmtest::PageData d = h.Page(c.block, c.page, window);
    EXPECT_EQ(d.mode, BadBlockMgr::DATA_MODE_IMAGE);
    EXPECT_EQ(d.data[0] == nullptr, c.left_out);
    const std::string line = "Page Skip on Blk = " + std::to_string(c.block) +
                             ", Page = " + std::to_string(c.page) + "\n";
    EXPECT_EQ(h.DebugOutput(), c.left_out ? line : std::string());
  }
}

TEST(SkipMlc, PageRequestsOutOfBoundsRaiseBeforeAnyPageIsLeftOut) {
  for (const auto& m : kSchemes) {
    SCOPED_TRACE(m.cls);
    SchemeHarness h(SchemeGeometry{64, 64, 8, 4, 256, 8, 16});
    h.Create(m.id);
    h.Host().SetOperationCode(3);
    ASSERT_FALSE(h.PowerUp(BadBlocks{}));
    ImagePageInfo window = h.Window(0, 4 * h.Geometry().PageBytes());
    bbmtest::ExpectError(SchemeHarness::Raised([&] { h.Page(0, 4, window); }), 40, "");
    bbmtest::ExpectError(SchemeHarness::Raised([&] { h.Page(61, 0, window); }), 40, "");
  }
}

}  // namespace
