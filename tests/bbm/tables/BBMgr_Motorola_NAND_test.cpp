// "Motorola NAND" (ID 174): the five table blocks, the replacements from
// the bottom of the reserved area, both tables with their ECC and markers,
// the host flags in their order, the mark record and the refusals.
#include "bbm/tables/BBMgr_Motorola_NAND.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "ByteOrder.h"
#include "bbm/ecc/table_hamming.h"
#include "tests/bbm/skip/skip_style_util.h"

namespace bbmtest {
namespace {

const uint32_t kMoto = 174;

// 2048 blocks, 1024-word pages of a 16-bit device (the edge cases' shape),
// eight pages per block.
SchemeGeometry MotoDevice(uint8_t width = 16) {
  SchemeGeometry g;
  g.dev_width = width;
  g.page_size = width == 16 ? 1024 : 2048;
  g.spare_size = width == 16 ? 32 : 64;
  g.pages_per_blk = 8;
  return g;
}

TEST(MotorolaNand, FlagsTableBlocksAndReplacements) {
  SchemeHarness h(MotoDevice());
  auto& s = dynamic_cast<BBMgr_Motorola_NAND&>(h.Create(kMoto));
  EXPECT_EQ(s.m_bbt_pages, 1u);
  EXPECT_EQ(s.NumBlocksProgGet(), 2008u);
  const size_t first = h.Host().BlockFlagSets().size();
  const uint32_t commits = h.Host().BlockFlagCommits();
  ASSERT_FALSE(h.PowerUp({{{}, {100, 2047}, {}, {}}}));
  std::vector<std::array<uint32_t, 3>> got;
  const auto& calls = h.Host().BlockFlagSets();
  for (size_t k = first; k < calls.size(); ++k)
    got.push_back({calls[k].kind, calls[k].block, calls[k].flag});
  std::vector<std::array<uint32_t, 3>> want;
  for (uint32_t b = 2003; b <= 2007; ++b) want.push_back({1, b, 1});
  for (uint32_t b = 2008; b <= 2047; ++b) {
    want.push_back({0, b, 1});
    want.push_back({1, b, 0});
  }
  EXPECT_EQ(got, want);
  EXPECT_EQ(h.Host().BlockFlagCommits(), commits + 1);

  EXPECT_EQ(h.Translate(100), (Phys{100, 2003, 100, 100}));
  const uint32_t tables[2][5] = {{2047, 2046, 2045, 2044, 2043}, {2046, 2045, 2044, 2043, 2042}};
  for (uint32_t k = 0; k < 5; ++k)
    EXPECT_EQ(h.Translate(2003 + k), (Phys{tables[0][k], tables[1][k], tables[0][k], tables[0][k]}));

  ImagePageInfo w = h.Window(0, 0);
  const uint32_t pb = h.Geometry().PageBytes();
  // BBT: 100 and 2047 are 00. Bus word w holds blocks 8w .. 8w + 7; its
  // upper byte, buffer byte 2w, holds blocks 8w + 4 .. 8w + 7.
  const PageData bbt = h.Page(2004, 0, w);
  ASSERT_EQ(bbt.mode, BadBlockMgr::DATA_MODE_SCHEME);
  std::vector<uint8_t> table(2048, 0xFF);
  table[2 * 12] = 0xFC;   // block 100 = 8 x 12 + 4: word bits 9, 8
  table[2 * 255] = 0x3F;  // block 2047 = 8 x 255 + 7: word bits 15, 14
  EXPECT_EQ(std::vector<uint8_t>(bbt.data[1], bbt.data[1] + 2048), table);
  EXPECT_TRUE(std::all_of(bbt.data[0], bbt.data[0] + 2048, [](uint8_t b) { return b == 0xFF; }));
  // BBM: block 100's entry 0 (2003 - 2003) as its bus word.
  const PageData bbm = h.Page(2007, 0, w);
  EXPECT_EQ(byteorder::LoadBe16(bbm.data[1] + 200), 0u);
  EXPECT_EQ(byteorder::LoadBe16(bbm.data[1] + 202), 0xFFFFu);
  // Pages past each table: erased.
  for (const auto& [block, page] : {std::pair<uint32_t, uint32_t>{2004, 1}, {2007, 3}}) {
    const PageData blank = h.Page(block, page, w);
    EXPECT_TRUE(std::all_of(blank.data[1], blank.data[1] + pb, [](uint8_t b) { return b == 0xFF; }));
  }
  EXPECT_EQ(h.Page(2007, 2, w).data[1][2048 + 1], 0xFF);  // a map page, not page 0
}

// Page 0 of each table block: ECC pairs exchanged on the 16-bit bus, byte
// mb + 1 zero and the block's marker; 8-bit pages keep the ECC in order.
TEST(MotorolaNand, SpareAreasOfTablePages) {
  const char* markers[5] = {"fN0i", "bB0t", "t1Bb", "bB0m", "m1Bb"};
  for (uint8_t width : {16, 8}) {
    SCOPED_TRACE(int(width));
    SchemeHarness h(MotoDevice(width));
    h.Create(kMoto);
    ASSERT_FALSE(h.PowerUp({{{}, {}, {100}, {}}}));
    ImagePageInfo w = h.Window(0, 0);
    const uint32_t pb = h.Geometry().PageBytes();
    for (uint32_t k = 0; k < 5; ++k) {
      const PageData pd = h.Page(2003 + k, 0, w);
      const unsigned char* p = pd.data[2];
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(p + pb - 4), 4), markers[k]);
      EXPECT_EQ(p[2048 + 1], 0x00);
      unsigned char e[4][3];
      for (uint32_t c = 0; c < 4; ++c)
        ECC_Hamming_3BYTE(p + 512 * c, e[c], static_cast<unsigned char>(width / 8));
      std::vector<uint8_t> want;
      if (width == 8) {
        for (auto& c : e) want.insert(want.end(), c, c + 3);
      } else {
        for (uint32_t q = 0; q < 2; ++q) {
          const unsigned char* a = e[2 * q];
          const unsigned char* b = e[2 * q + 1];
          want.insert(want.end(), {a[1], a[0], b[0], a[2], b[2], b[1]});
        }
      }
      EXPECT_EQ(std::vector<uint8_t>(p + 2048 + 40, p + 2048 + 52), want);
    }
  }
}

TEST(MotorolaNand, MarkRecord) {
  struct Case {
    uint8_t width;
    uint32_t valid, offset, masks;
    std::vector<std::pair<uint32_t, uint16_t>> codes;
  } const cases[] = {
      {16, 0, 0, 0, {{0, 1}}},
      {16, 1, 7, 1, {{0, 3}, {7, 3}}},
      {16, 1, 7, 2, {{0, 5}, {7, 5}}},
      {8, 1, 9, 2, {{0, 3}, {9, 3}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.width) << " " << c.masks);
    SchemeHarness h(MotoDevice(c.width));
    h.SetFeature("Special BB Mark Valid", c.valid);
    h.SetFeature("Bad Block Marker Offset", c.offset);
    h.SetFeature("Bad Block Mark Masks", c.masks);
    BadBlockMgr& s = h.Create(kMoto);
    ASSERT_TRUE(s.HasSpecialBBmark());
    const uint16_t* rec = s.GetSpecialBBmark();
    std::vector<uint16_t> want(64, 0);
    want[63] = 15;
    for (const auto& [at, code] : c.codes) want[at] = code;
    EXPECT_EQ(std::vector<uint16_t>(rec, rec + 64), want);
  }
}

TEST(MotorolaNand, Refusals) {
  struct Case {
    const char* name;
    uint32_t pageWords, spareWords, ppb;
    const char* text;
  } const cases[] = {
      {"spare too small", 1024, 16, 8,
       "Motorola NAND table spare area is too small for the ECC and marker"},
      {"odd chunk count on 16 bits", 256, 32, 8,
       "Motorola NAND ECC pairs need an even number of 512-byte chunks"},
      {"maps past the block", 1024, 32, 2, "Motorola NAND tables do not fit their pages"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SchemeGeometry g = MotoDevice();
    g.page_size = c.pageWords;
    g.spare_size = c.spareWords;
    g.pages_per_blk = c.ppb;
    SchemeHarness h(g);
    auto err = SchemeHarness::Raised([&] { h.Create(kMoto); });
    ASSERT_TRUE(err.has_value());
    EXPECT_EQ(err->code, 553u);
    EXPECT_EQ(std::string(err->text), c.text);
  }
}

}  // namespace
}  // namespace bbmtest
