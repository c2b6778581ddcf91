// The table-page skip schemes Techsonic Mode4 (ID 53) and Mode5 (ID 72).
#include <gtest/gtest.h>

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

// Exercises two skip schemes that add one table block to the image. The table is the last logical
// block but sits in the first good physical block, so image blocks start one good block later.
// Power-up rebuilds the table pages from each socket's bad list, which is why pages are fetched
// only after it, and a device block offset removes the table block from the programmed range. Both
// IDs share the placement rules; they differ in page layout, in block flags and in how long a bad
// list they accept.
constexpr uint32_t kMode4 = 53;
constexpr uint32_t kMode5 = 72;
const char* const kOffset = "device blocks offset";

// 512 blocks of 4 pages of 256 + 8 words: a 528-byte table page.
SchemeGeometry SmallDevice() {
  SchemeGeometry g;
  g.dev_blocks = 512;
  g.image_blocks = 512;
  g.pages_per_blk = 4;
  g.page_size = 256;
  g.spare_size = 8;
  return g;
}

// The name goes in without a terminating zero; the zero byte that follows it in the expected pages
// comes from the tail.
std::vector<unsigned char> Bytes(const std::string& text, std::vector<unsigned char> tail) {
  std::vector<unsigned char> bytes(text.begin(), text.end());
  bytes.insert(bytes.end(), tail.begin(), tail.end());
  return bytes;
}

TEST(ModeTable, RegistrationAndDestructorLines) {
  bbmtest::ExpectRegistered(kMode4, "Techsonic Mode4 style", "BBMgr_MODE4");
  bbmtest::ExpectRegistered(kMode5, "Techsonic Mode5 style", "BBMgr_MODE5");
  const std::pair<uint32_t, std::string> dtors[] = {
      {kMode4, "BBMgr_MODE4: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n"},
      {kMode5, "BBMgr_MODE5: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n"},
  };
  for (const auto& d : dtors) {
    SchemeHarness h(SmallDevice());
    h.Create(d.first);
    EXPECT_EQ(h.DestructorOutput(), d.second);
  }
}

TEST(ModeTable, BlockCountsAndPlacement) {
  // With offset 0 the programmed count is the image blocks plus the table block: 2048 - 40 = 2008
  // and one more, or 1000 and one more for the short image. With offset 10 it is 2048 - 40 - 10 =
  // 1998 and equals the read count. A clean socket puts image block n at n + 1 + offset, so the
  // first good block stays passed over even when no table is programmed: logical 1997 lands at
  // 2008. Bad block 0 adds one more on socket index 0.
  struct Case {
    uint32_t image_blocks, offset, prog, read;
    uint32_t logical;
    Phys phys;  // socket index 0 has block 0 bad
  } cases[] = {
      {2048, 0, 2009, 2008, 2008, {1, 0, 0, 0}},  // the table block: first good block
      {2048, 0, 2009, 2008, 0, {2, 1, 1, 1}},
      {2048, 0, 2009, 2008, 2007, {2009, 2008, 2008, 2008}},
      {2048, 10, 1998, 1998, 0, {12, 11, 11, 11}},
      {2048, 10, 1998, 1998, 1997, {2009, 2008, 2008, 2008}},
      {1000, 0, 1001, 1000, 1000, {1, 0, 0, 0}},
  };
  for (uint32_t id : {kMode4, kMode5}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << "ID " << id << " image " << c.image_blocks << " offset "
                                      << c.offset << " logical " << c.logical);
      SchemeGeometry g = bbmtest::ThinDevice();
      g.image_blocks = c.image_blocks;
      SchemeHarness h(g);
      // The offset is set before Create because the counts checked right after creation already
      // depend on it.
      h.SetFeature(kOffset, c.offset);
      BadBlockMgr& s = h.Create(id);
      EXPECT_EQ(s.NumBlocksProgGet(), c.prog);
      EXPECT_EQ(s.NumBlocksReadGet(), c.read);
      BadBlocks bad;
      bad[0] = {0};
      h.PowerUp(bad);  // block 0 bad fails socket index 0; the others go on
      EXPECT_EQ(h.Translate(c.logical), c.phys);
    }
  }
}

// The table block takes one good block: with the most bad blocks allowed
// in a socket, the last image block lands past the device end there.
TEST(ModeTable, TableBlockAndMostBadBlocksOverflowTheLastImageBlock) {
  for (uint32_t id : {kMode4, kMode5}) {
    SCOPED_TRACE(testing::Message() << "ID " << id);
    SchemeHarness h(bbmtest::ThinDevice());
    h.Create(id);
    BadBlocks bad;
    for (uint32_t b = 100; b < 139; ++b) bad[1].push_back(b);  // 39
    for (uint32_t b = 100; b < 140; ++b) bad[2].push_back(b);  // 40
    ASSERT_FALSE(h.PowerUp(bad));
    // One block goes to the table, so logical 2006 is 2007 on a clean socket, 2007 + 39 = 2046 on
    // index 1 and 2007 + 40 = 2047, the last device block, on index 2.
    EXPECT_EQ(h.Translate(2006), (Phys{2007, 2046, 2047, 2007}));
    // Logical 2007 is still inside the read count of 2008, but on socket index 2 it comes to 2008
    // + 40 = 2048. One socket past the end is enough to refuse the whole translation.
    bbmtest::ExpectError(SchemeHarness::Raised([&] { h.Translate(2007); }), 40, "");
  }
}

// Expected start of a table page; the test fills the rest of the page with 0xFF.
struct PageCase {
  uint32_t id;
  std::vector<unsigned char> bad_socket;    // socket index 1: bad blocks {3, 0x1A2}
  std::vector<unsigned char> clean_socket;  // socket index 0: none
};

TEST(ModeTable, TablePageHoldsTheSocketsOwnList) {
  const PageCase cases[] = {
      {kMode4, Bytes("NAND128MMODE4", {0x00, 0xFF, 0xFF, 0x03, 0x00, 0x00, 0x03, 0x00, 0xA2, 0x01}),
       Bytes("NAND128MMODE4", {0x00, 0xFF, 0xFF, 0x01, 0x00, 0x00})},
      {kMode5,
       Bytes("NAND002GMODE5", {0x00, 0xFF, 0xFF, 0x03, 0x00, 0x00, 0x00, 0x03, 0x00, 0xA2, 0x01}),
       Bytes("NAND002GMODE5", {0x00, 0xFF, 0xFF, 0x01, 0x00, 0x00, 0x00})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "ID " << c.id);
    SchemeHarness h(SmallDevice());
    BadBlockMgr& s = h.Create(c.id);
    BadBlocks bad;
    // The list is given in descending order on purpose for the check: the expected page has block
    // 3 ahead of 0x1A2.
    bad[1] = {0x1A2, 3};
    ASSERT_FALSE(h.PowerUp(bad));
    const uint32_t tableBlock = s.NumBlocksProgGet() - 1;
    // 512 device blocks less 40 leave image blocks 0 to 471, so the table is logical block 472.
    ASSERT_EQ(tableBlock, 472u);
    ImagePageInfo window = h.WholeImage();
    const uint32_t pageBytes = h.Geometry().PageBytes();
    // The four pages of the table block are expected to be identical copies, while the content
    // differs by socket: index 1 shows its two bad blocks and the others show an empty list.
    for (uint32_t page = 0; page < 4; ++page) {
      const bbmtest::PageData d = h.Page(tableBlock, page, window);
      ASSERT_EQ(d.mode, BadBlockMgr::DATA_MODE_SCHEME);
      for (uint32_t skt = 0; skt < 4; ++skt) {
        const std::vector<unsigned char>& head = skt == 1 ? c.bad_socket : c.clean_socket;
        std::vector<unsigned char> expected(pageBytes, 0xFF);
        std::copy(head.begin(), head.end(), expected.begin());
        ASSERT_NE(d.data[skt], nullptr);
        // Comparing the full page, spare bytes included, also catches bytes left over behind a
        // short list.
        EXPECT_EQ(std::vector<unsigned char>(d.data[skt], d.data[skt] + pageBytes), expected)
            << "socket " << skt << " page " << page;
      }
    }
    // Image blocks come from the image.
    const bbmtest::PageData image = h.Page(tableBlock - 1, 3, window);
    EXPECT_EQ(image.mode, BadBlockMgr::DATA_MODE_IMAGE);
    // Block 471, page 3 is image page 471 * 4 + 3 = 1887, at byte 1887 * 528 = 996336. The table
    // block therefore takes no room in the image file.
    EXPECT_EQ(h.OffsetOf(image.data[0]), (uint64_t{tableBlock - 1} * 4 + 3) * pageBytes);
    // 473 blocks are programmed, so block 474 is out of range, and so is page 5 in a block of 4
    // pages.
    bbmtest::ExpectError(SchemeHarness::Raised([&] { h.Page(tableBlock + 2, 0, window); }), 40, "");
    bbmtest::ExpectError(SchemeHarness::Raised([&] { h.Page(0, 5, window); }), 40, "");
  }
}

// A failed base check ends the report before the table pages are rebuilt.
TEST(ModeTable, TablePagesAreKeptWhenTheBaseCheckEndsPowerUp) {
  SchemeHarness h(SmallDevice());
  BadBlockMgr& s = h.Create(kMode5);
  BadBlocks bad;
  bad[2] = {7};
  ASSERT_FALSE(h.PowerUp(bad));
  // With answer 0 no socket remains after a failure, so the bad block 0 below makes PowerUp return
  // true at the base check.
  h.SetSocketFailAnswer(0);
  bad[2] = {0, 9};
  EXPECT_TRUE(h.PowerUp(bad));
  ImagePageInfo window = h.WholeImage();
  const bbmtest::PageData d = h.Page(s.NumBlocksProgGet() - 1, 0, window);
  // The page still describes the first report with its single bad block 7. A rebuild from {0, 9}
  // would have changed both bytes.
  EXPECT_EQ(d.data[2][16], 0x02);
  EXPECT_EQ(d.data[2][20], 0x07);
}

TEST(ModeTable, OffsetLeavesNoTablePage) {
  for (uint32_t id : {kMode4, kMode5}) {
    SchemeHarness h(SmallDevice());
    h.SetFeature(kOffset, 10);
    BadBlockMgr& s = h.Create(id);
    ASSERT_FALSE(h.PowerUp(BadBlocks{}));
    ImagePageInfo window = h.WholeImage();
    // Block 0 and the last programmed block are probed because the latter is where the table would
    // be with offset 0.
    for (uint32_t block : {0u, s.NumBlocksProgGet() - 1}) {
      EXPECT_EQ(h.Page(block, 0, window).mode, BadBlockMgr::DATA_MODE_IMAGE);
    }
  }
}

// The flagged block is the last programmed one, whatever it holds: 2009 - 1 = 2008 with the table
// block and 1998 - 1 = 1997 without it. The calls are compared in order, kind 1 before kind 0, and
// one commit closes them. Mode4 sets no flags and must not commit either.
TEST(ModeTable, ModeFiveFlagsTheLastLogicalBlockAsCarryingData) {
  struct Case {
    uint32_t id, offset;
    std::vector<std::pair<uint32_t, uint32_t>> flags;  // (kind, block), flag 1 each
  } cases[] = {
      {kMode5, 0, {{1, 2008}, {0, 2008}}},
      {kMode5, 10, {{1, 1997}, {0, 1997}}},
      {kMode4, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "ID " << c.id << " offset " << c.offset);
    SchemeHarness h(bbmtest::ThinDevice());
    h.SetFeature(kOffset, c.offset);
    h.Create(c.id);
    const std::vector<sim::BlockFlagCall>& calls = h.Host().BlockFlagSets();
    // The sizes must match before the loop, which uses one index for both lists.
    ASSERT_EQ(calls.size(), c.flags.size());
    for (size_t k = 0; k < calls.size(); ++k) {
      EXPECT_EQ(calls[k].kind, c.flags[k].first);
      EXPECT_EQ(calls[k].block, c.flags[k].second);
      EXPECT_EQ(calls[k].flag, 1u);
    }
    EXPECT_EQ(h.Host().BlockFlagCommits(), c.flags.empty() ? 0u : 1u);
  }
}

// A page that cannot hold a full list (or a Mode4 count that cannot hold
// it) is refused before any table is built.
TEST(ModeTable, GeometriesTheTableDoesNotFitAreRefused) {
  // The expected pages above have 19 bytes before the list for Mode4 and 20 for Mode5, and each
  // entry takes 2. On a page of 64 + 1 bytes, 23 entries need 19 + 46 = 65 and just fit Mode4, but
  // 20 + 46 = 66 is too much for Mode5, which fits 22 with 64. The large pages have ample room:
  // there Mode4 stops at 254 because it stores the count plus one, and 255 + 1 no longer fits a
  // byte.
  struct Case {
    uint32_t id, page_size, spare_size, blk_bad_max;
    uint8_t width;
    bool refused;
  } cases[] = {
      {kMode4, 64, 2, 40, 8, true},      {kMode5, 64, 2, 40, 8, true},
      {kMode4, 64, 1, 23, 8, false},     {kMode5, 64, 1, 23, 8, true},
      {kMode5, 64, 1, 22, 8, false},     {kMode4, 2048, 64, 254, 16, false},
      {kMode4, 2048, 64, 255, 16, true}, {kMode5, 2048, 64, 255, 16, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "ID " << c.id << " page " << c.page_size << "+" << c.spare_size << " x"
                 << int{c.width} << " max " << c.blk_bad_max);
    SchemeGeometry g;
    g.dev_blocks = 600;
    g.image_blocks = 64;
    g.pages_per_blk = 4;
    g.page_size = c.page_size;
    g.spare_size = c.spare_size;
    g.blk_bad_max = c.blk_bad_max;
    g.dev_width = c.width;
    SchemeHarness h(g);
    const auto err = SchemeHarness::Raised([&] { h.Create(c.id); });
    if (c.refused) {
      bbmtest::ExpectError(err, 553,
                           "Bad block table does not fit into one page: lower \"BB: max allowed\"");
    } else {
      bbmtest::ExpectNoError(err);
    }
  }
}

}  // namespace
