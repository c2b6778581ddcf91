// "WSP NAND Training" (ID 148): table blocks, replacements, the patched
// pages in the target's byte order with their parities, the flags, the
// overflow and the refusals.
#include "bbm/tables/BBMgr_MTK_WSP.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "ByteOrder.h"
#include "bbm/ecc/table_hamming.h"
#include "tests/bbm/skip/skip_style_util.h"

namespace bbmtest {
namespace {

const uint32_t kWsp = 148;

// 2048-byte main areas on a 16-bit bus, eight pages per block.
SchemeGeometry WspDevice(uint32_t blocks) {
  SchemeGeometry g;
  g.dev_blocks = blocks;
  g.image_blocks = blocks;
  g.pages_per_blk = 8;
  g.page_size = 1024;
  g.spare_size = 32;
  return g;
}

void SetTables(SchemeHarness& h, uint32_t bbt, uint32_t mask) {
  h.SetFeature("Bad Block Table Size", bbt);
  h.SetFeature("Bit Mask Table Size", mask);
}

TEST(WspTraining, ReplacementsAndTablesOfTheFullDevice) {
  SchemeHarness h(WspDevice(2048));
  SetTables(h, 40, 256);
  auto& s = dynamic_cast<BBMgr_MTK_WSP&>(h.Create(kWsp));
  EXPECT_EQ(s.m_rba_start_blk, 2006u);
  EXPECT_EQ(s.m_user_blocks, 2006u);
  EXPECT_EQ(s.m_blk_bad_max, 40u);
  std::vector<std::pair<uint32_t, uint32_t>> flags;
  AddFlags(flags, 2006, 2045, 0);
  AddFlags(flags, 2046, 2047, 1);
  EXPECT_EQ(ProgramFlags(h), flags);
  EXPECT_EQ(h.Host().BlockFlagCommits(), 1u);

  ASSERT_FALSE(h.PowerUp({{{}, {10, 2007, 2047}, {}, {}}}));
  EXPECT_EQ(h.Translate(10), (Phys{10, 2006, 10, 10}));
  EXPECT_EQ(h.Translate(2047), (Phys{2047, 2046, 2047, 2047}));
  EXPECT_EQ(h.Translate(2046), (Phys{2046, 2045, 2046, 2046}));
  EXPECT_EQ(s.m_next_replacement[0], 2006u);
  EXPECT_EQ(s.m_next_replacement[1], 2007u);
  EXPECT_EQ(s.m_bbt_p[1][0], 0x0A);
  EXPECT_EQ(s.m_bbt_p[1][1], 0x00);
  EXPECT_EQ(s.m_bbt_p[1][2], 0xFF);
  EXPECT_EQ(s.m_bitmask_p[1][1], 0xFB);
  EXPECT_EQ(s.m_bitmask_p[0][1], 0xFF);
  auto err = SchemeHarness::Raised([&] { h.Translate(2048); });
  ASSERT_TRUE(err.has_value());
  EXPECT_EQ(err->code, 40u);
}

// The table block's pages as the device receives them: the fields in the
// target's byte order (each 16-bit word's bytes exchanged in the buffer)
// and the parities over that view.
TEST(WspTraining, PatchedPagesOfATableBlock) {
  SchemeHarness h(WspDevice(256));
  SetTables(h, 40, 32);
  h.Create(kWsp);
  ASSERT_FALSE(h.PowerUp({{{}, {10, 215, 255}, {}, {}}}));
  ImagePageInfo w = h.WholeImage();
  const uint32_t pb = h.Geometry().PageBytes();
  for (uint32_t block : {254u, 255u}) {
    SCOPED_TRACE(block);
    for (uint32_t page = 0; page < 8; ++page) {
      const PageData pd = h.Page(block, page, w);
      const bool patched = page == 0 || page == 3 || page == 4;
      ASSERT_EQ(pd.mode, patched ? BadBlockMgr::DATA_MODE_SCHEME : BadBlockMgr::DATA_MODE_IMAGE);
      if (!patched) continue;
      const unsigned char* image = &h.Image()[(block * 8 + page) * pb];
      std::vector<uint8_t> view(pd.data[1], pd.data[1] + pb);
      for (uint32_t k = 0; k < pb; k += 2) std::swap(view[k], view[k + 1]);
      std::vector<uint8_t> want(image, image + pb);
      for (uint32_t k = 0; k < pb; k += 2) std::swap(want[k], want[k + 1]);
      if (page == 0) {
        want[12] = 0xD7;  // 215
        want[13] = 0x00;
      } else if (page == 3) {
        std::fill(want.begin(), want.begin() + 32, 0xFF);
        want[1] = 0xFB;  // block 10
      } else {
        std::fill(want.begin(), want.begin() + 40, 0xFF);
        want[0] = 0x0A;
        want[1] = 0x00;
      }
      for (uint32_t c = 0; c < 8; ++c) {
        uint8_t* out = want.data() + 2048 + 16 * (c / 2) + 8 + 4 * (c % 2);
        byteorder::StoreLe16(out, calculate_ecc1(want.data() + 256 * c));
        byteorder::StoreLe16(out + 2, calculate_ecc2(want.data() + 256 * c));
      }
      EXPECT_EQ(view, want) << "page " << page;
      // A socket without bad blocks gets the start of the reserved area.
      if (page == 0) {
        EXPECT_EQ(pd.data[0][13], 214);
      }
    }
  }
  const PageData out = h.Page(220, 0, w);
  EXPECT_EQ(out.data[0], nullptr);
  EXPECT_EQ(h.Scheme().NumWordsProgPerPageGet(0, 0), 1056u);
}

// A table of T bytes holds T / 2 entries, while the base check lets T bad
// blocks through. (Replacements never reach the lower table block: each
// bad block at the top moves the tables down by one and counts against T.)
TEST(WspTraining, MoreEntriesThanTheTableHoldsFailTheSocket) {
  SchemeHarness h(WspDevice(256));
  SetTables(h, 5, 32);
  h.Create(kWsp);
  EXPECT_FALSE(h.PowerUp({{{}, {1, 2}, {1, 2, 3}, {}}}));
  EXPECT_TRUE(LogHasLine(h, "Bad block Table overflow : 3 bad blocks on DUT3 "));
  ASSERT_EQ(h.SocketFails().size(), 1u);
  EXPECT_EQ(h.SocketFails()[0].dutMask, 4u);
  EXPECT_EQ(h.Translate(1), (Phys{1, 249, 1, 1}));
  ImagePageInfo w = h.WholeImage();
  EXPECT_EQ(h.Page(255, 0, w).data[2], nullptr);
}

TEST(WspTraining, Refusals) {
  struct Case {
    const char* name;
    uint32_t image;
    uint32_t bbt, mask;
    uint32_t pageWords;
    const char* text;
  } const cases[] = {
      {"image short of the device", 255, 40, 32, 1024,
       "WSP image must fill the device: its last two blocks are the tables"},
      {"mask short of the user blocks", 256, 40, 26, 1024,
       "'Bit Mask Table Size' must cover the user blocks within one page"},
      // 64-byte halves: 200 bytes take pages 4 to 7.
      {"table past the block", 256, 200, 7, 64, "'Bad Block Table Size' does not fit the table block"},
      {"reserved area fills the device", 256, 254, 32, 1024, "UBA start block is in RBA area."},
      // Refused before the lists and tables are sized by it.
      {"table size near the top of the range", 256, 0xFFFFFFFEu, 32, 1024,
       "UBA start block is in RBA area."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SchemeGeometry g = WspDevice(256);
    g.image_blocks = c.image;
    g.page_size = c.pageWords;
    g.pages_per_blk = c.pageWords == 64 ? 7 : 8;
    SchemeHarness h(g);
    SetTables(h, c.bbt, c.mask);
    auto err = SchemeHarness::Raised([&] { h.Create(kWsp); });
    ASSERT_TRUE(err.has_value());
    EXPECT_EQ(err->code, 553u);
    EXPECT_EQ(std::string(err->text), c.text);
  }
  SchemeHarness h(WspDevice(256));
  h.SetFeature("Bit Mask Table Size", 32);
  auto err = SchemeHarness::Raised([&] { h.Create(kWsp); });
  ASSERT_TRUE(err.has_value());
  EXPECT_EQ(std::string(err->text), "Missing parameter: Bad Block Table Size");
}

}  // namespace
}  // namespace bbmtest
