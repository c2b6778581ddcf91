// "Samsung Windows CE style" (ID 16): the BBFI block and its count, the
// replacements below it, the table pages with the spare template and ECC,
// the image one page early, and the refusals.
#include "bbm/tables/BBMgr_SamMS.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ByteOrder.h"
#include "bbm/ecc/EccGen.h"
#include "tests/bbm/skip/skip_style_util.h"

namespace bbmtest {
namespace {

const uint32_t kSamMS = 16;

uint16_t Entry(BBMgr_SamMS& s, uint32_t socket, uint32_t block) {
  return byteorder::LoadLe16(s.GetPointerToBlockInBBFI(s.m_skt[socket].m_bbfi_p, block));
}

// The module's device: 2048 blocks, M = 40, 2048 entries per table page.
TEST(SamsungWinCe, BbfiBlockCountAndEntries) {
  SchemeGeometry g;
  g.image_blocks = 1;
  SchemeHarness h(g);
  auto& s = dynamic_cast<BBMgr_SamMS&>(h.Create(kSamMS));
  EXPECT_EQ(h.MarkOffset(), 2u);
  ASSERT_FALSE(h.PowerUp({{{}, {2047}, {100, 300, 2045}, {}}}));
  EXPECT_EQ(s.m_skt[0].m_bbfi_block, 2047u);
  EXPECT_EQ(s.m_skt[0].m_bbfi_count, 0u);
  // 2047 bad: BBFI 2046, counted at the top and again in the loop, where it
  // takes 2045.
  EXPECT_EQ(s.m_skt[1].m_bbfi_block, 2046u);
  EXPECT_EQ(s.m_skt[1].m_bbfi_count, 2u);
  EXPECT_EQ(Entry(s, 1, 2047), 2045u);
  EXPECT_EQ(byteorder::LoadLe16(s.m_skt[1].m_bbfi_p), 2u);
  // 100 takes 2046, 300 passes the bad 2045 (counted) to 2044, and 2045
  // itself takes 2043.
  EXPECT_EQ(Entry(s, 2, 100), 2046u);
  EXPECT_EQ(Entry(s, 2, 300), 2044u);
  EXPECT_EQ(Entry(s, 2, 2045), 2043u);
  EXPECT_EQ(Entry(s, 2, 101), 0xFFFFu);
  EXPECT_EQ(s.m_skt[2].m_bbfi_count, 4u);
  EXPECT_EQ(h.Translate(2007), (Phys{2047, 2046, 2047, 2047}));
  EXPECT_EQ(h.Translate(100), (Phys{100, 100, 2046, 100}));
  EXPECT_EQ(s.NumBlocksProgGet(), 1u);
  // Page 1 holds the count and blocks 0 .. 2046, closed with the spare
  // template and ECC; page 2 holds block 2047 and an erased spare area.
  EXPECT_EQ(s.GetPointerToBlockInBBFI(s.m_skt[0].m_bbfi_p, 2047) - s.m_skt[0].m_bbfi_p, 4224);
  const unsigned char* page1 = s.m_skt[2].m_bbfi_p;
  make_ecc_512(page1);
  EXPECT_EQ(std::memcmp(page1 + 4096 + 8, ecc_gen, 3), 0);
  EXPECT_EQ(std::memcmp(page1 + 4096, &h.Image()[4096], 8), 0);
  EXPECT_EQ(std::memcmp(page1 + 4096 + 11, &h.Image()[4096 + 11], 128 - 11), 0);
  const unsigned char* page2 = page1 + 4224;
  for (uint32_t k = 4096; k < 4224; ++k) ASSERT_EQ(page2[k], 0xFF) << k;
}

// A small device whose BBFI block is programmed: 64 blocks, M = 4, four
// pages of 2048 words per block.
SchemeGeometry SmallDevice() {
  SchemeGeometry g;
  g.dev_blocks = 64;
  g.image_blocks = 64;
  g.blk_bad_max = 4;
  g.pages_per_blk = 4;
  return g;
}

TEST(SamsungWinCe, PagesOfTheBbfiBlockAndTheShiftedImage) {
  SchemeHarness h(SmallDevice());
  auto& s = dynamic_cast<BBMgr_SamMS&>(h.Create(kSamMS));
  ASSERT_FALSE(h.PowerUp({{{}, {10}, {}, {}}}));
  EXPECT_EQ(s.NumBlocksProgGet(), 60u);
  const uint32_t pb = h.Geometry().PageBytes();
  ImagePageInfo w = h.WholeImage();
  const PageData first = h.Page(59, 0, w);
  ASSERT_EQ(first.mode, BadBlockMgr::DATA_MODE_SCHEME);
  EXPECT_EQ(std::memcmp(first.data[1], h.Image().data(), pb), 0);
  const PageData table = h.Page(59, 1, w);
  EXPECT_EQ(table.data[1], s.m_skt[1].m_bbfi_p);
  EXPECT_EQ(byteorder::LoadLe16(table.data[1]), 1u);
  EXPECT_EQ(Entry(s, 1, 10), 62u);
  EXPECT_EQ(h.Page(59, 2, w).data[0], s.m_skt[0].m_bbfi_p + pb);
  // Page p of a block is image page p + 1; the last page is page 0 of the
  // next block, from the window or read from the image past it.
  EXPECT_EQ(h.OffsetOf(h.Page(3, 0, w).data[0]), (3u * 4 + 1) * pb);
  EXPECT_EQ(h.OffsetOf(h.Page(3, 3, w).data[0]), 4u * 4 * pb);
  ImagePageInfo one = h.Window(5 * 4 * pb, 4 * pb, 5, 1);
  const PageData last = h.Page(5, 3, one);
  EXPECT_EQ(std::memcmp(last.data[0], &h.Image()[6 * 4 * pb], pb), 0);
  // A copy of the scheme's, outside the window: handed out as its page.
  EXPECT_EQ(last.mode, BadBlockMgr::DATA_MODE_SCHEME);
  EXPECT_EQ(last.data[3], last.data[0]);
  // Past the image's end: an erased page.
  ImagePageInfo top = h.Window(58 * 4 * pb, 4 * pb, 58, 1);
  h.Page(58, 3, top);
  ImagePageInfo end = h.Window(63 * 4 * pb, 4 * pb, 63, 1);
  const PageData past = h.Page(63, 3, end);
  for (uint32_t k = 0; k < pb; ++k) ASSERT_EQ(past.data[0][k], 0xFF) << k;
}

TEST(SamsungWinCe, TooManyBadBlocksFailTheSocket) {
  struct Case {
    const char* name;
    std::vector<uint32_t> bad;
  } const cases[] = {
      // Top scan: 63 .. 60 bad leave the BBFI block at T = 59 with count 4.
      {"at the top", {60, 61, 62, 63}},
      // 63 counted twice, 1 and 2 once each: 4.
      {"after the table", {1, 2, 63}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SchemeHarness h(SmallDevice());
    h.Create(kSamMS);
    EXPECT_FALSE(h.PowerUp({{{}, {}, {}, c.bad}}));
    EXPECT_TRUE(LogHasLine(h, "Number of bad blocks exceeds maximum on dut1"));
    ASSERT_EQ(h.SocketFails().size(), 1u);
    EXPECT_EQ(h.SocketFails()[0].dutMask, 8u);
    EXPECT_EQ(h.Translate(1), (Phys{1, 1, 1, 1}));
  }
}

TEST(SamsungWinCe, Refusals) {
  struct Case {
    const char* name;
    uint8_t width;
    uint32_t blocks, ppb;
    const char* text;
  } const cases[] = {
      {"8-bit", 8, 64, 4, "Samsung Windows CE style tables need a 16-bit device"},
      {"table past the block", 16, 4096, 2, "Samsung Windows CE style table does not fit the BBFI block"},
      {"block numbers past 16 bits", 16, 0x10001, 64,
       "Samsung Windows CE style tables hold block numbers up to 65535"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SchemeGeometry g = SmallDevice();
    g.dev_width = c.width;
    g.dev_blocks = c.blocks;
    g.image_blocks = 1;
    g.pages_per_blk = c.ppb;
    SchemeHarness h(g);
    auto err = SchemeHarness::Raised([&] { h.Create(kSamMS); });
    ASSERT_TRUE(err.has_value());
    EXPECT_EQ(err->code, 553u);
    EXPECT_EQ(std::string(err->text), c.text);
  }
}

}  // namespace
}  // namespace bbmtest
