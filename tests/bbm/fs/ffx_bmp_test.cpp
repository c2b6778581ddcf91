// The FlashFX Pro 3.0 family: the 3.0 scheme (76), its 4.1 spare-area
// variants (210, 212), the scheme with the six-byte code (142) and the TI
// boot-partition scheme (141): their maps, BMP pages, spare areas and
// translations.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ByteOrder.h"
#include "bbm/ecc/dcl_ecc.h"
#include "bbm/ecc/monahans_ecc.h"
#include "tests/bbm/bbm_test_util.h"
#include "tests/bbm/partition/partition_test_util.h"

namespace bbmtest {
namespace {

// A page as the target reads it: on a 16-bit bus every pair exchanged back.
std::vector<uint8_t> Flash(const unsigned char* page, uint32_t bytes, uint32_t width) {
  std::vector<uint8_t> f(page, page + bytes);
  if (width == 16) {
    for (uint32_t k = 0; k + 1 < bytes; k += 2) std::swap(f[k], f[k + 1]);
  }
  return f;
}

uint32_t EntryOf(const std::vector<uint8_t>& page, uint32_t k) {
  return byteorder::LoadLe32(page.data() + 32 + 4 * k);
}

std::vector<uint8_t> Slice(const std::vector<uint8_t>& v, uint32_t at, uint32_t n) {
  return {v.begin() + at, v.begin() + at + n};
}

// No image window: the BMP blocks' pages are the scheme's own.
ImagePageInfo NoWindow() { return ImagePageInfo{0, 0, 0, 0, 0}; }

// The BMP page of copy `copy` of socket s, in flash order.
std::vector<uint8_t> BmpPage(SchemeHarness& h, uint32_t firstBmp, uint32_t copy, uint32_t s) {
  ImagePageInfo window = NoWindow();
  const PageData p = h.Page(firstBmp + copy, 0, window);
  EXPECT_EQ(p.mode, BadBlockMgr::DATA_MODE_SCHEME);
  return Flash(p.data[s], h.Geometry().PageBytes(), h.Geometry().dev_width);
}

TEST(Ffx30, AreasHeaderAndMapOnTheModulesDevice) {
  SchemeHarness h;
  BadBlockMgr& s = h.Create(76);
  EXPECT_EQ(s.NumBlocksProgGet(), 2002u);
  EXPECT_EQ(s.NumBlocksReadGet(), 2000u);
  EXPECT_TRUE(LogHasLine(h, "Max user data size = 540672000 bytes"));
  EXPECT_EQ(FlagTrace(h), (std::vector<std::string>{"2000-2001:1", "|"}));
  EXPECT_EQ(RecordOf(s), Record(7, {{0, 3}, {2, 3}}));

  ASSERT_FALSE(h.PowerUp({{{100, 2047}, {}, {}, {}}}));
  EXPECT_TRUE(LogHasLine(h, "RBA area bad blocks - Skt:0 Index:0"));
  EXPECT_EQ(h.Translate(100), (Phys{2044, 100, 100, 100}));
  EXPECT_EQ(h.Translate(2000), (Phys{2045, 2046, 2046, 2046}));
  EXPECT_EQ(h.Translate(2001), (Phys{2046, 2047, 2047, 2047}));

  for (uint32_t copy = 0; copy < 2; ++copy) {
    const std::vector<uint8_t> page = BmpPage(h, 2000, copy, 0);
    const std::vector<uint8_t> header = {
        0xDB, 0xC0, 0x95, 0x77, 0x7A, 0x5C, 0xF7, 0x2C, 0xD0, 0x07, 0x00, 0x80, 0x12, 0x80,
        static_cast<uint8_t>(copy ? 0xFF : 0x00), static_cast<uint8_t>(copy ? 0xFF : 0x00),
        0xD0, 0x07, 0x00, 0x80, 0x12, 0x80, 0x00, 0x08, 0xFF, 0xFF, 0x30, 0x80, 0x30, 0x80,
        0xFF, 0xFF};
    EXPECT_EQ(Slice(page, 0, 32), header) << copy;
    EXPECT_EQ(EntryOf(page, 0), 0x7FFFFFFEu);
    EXPECT_EQ(EntryOf(page, 1), 0x7FFFFFFFu);
    EXPECT_EQ(EntryOf(page, 2), 0x7FFFFFFFu);
    EXPECT_EQ(EntryOf(page, 3), 0x80000064u);
    for (uint32_t k = 4; k < 1016; ++k) ASSERT_EQ(EntryOf(page, k), 0xFFFFFFFFu) << k;
    EXPECT_EQ(Slice(page, 4096, 128), std::vector<uint8_t>(128, 0xFF));
  }
  // A socket without bad blocks: its copies in the top two blocks.
  const std::vector<uint8_t> clean = BmpPage(h, 2000, 0, 1);
  EXPECT_EQ(EntryOf(clean, 0), 0x7FFFFFFFu);
  EXPECT_EQ(EntryOf(clean, 1), 0x7FFFFFFFu);
  EXPECT_EQ(EntryOf(clean, 2), 0xFFFFFFFFu);
  // The BMP blocks' other pages are 0xFF.
  ImagePageInfo window = NoWindow();
  const PageData rest = h.Page(2000, 1, window);
  EXPECT_EQ(rest.mode, BadBlockMgr::DATA_MODE_SCHEME);
  EXPECT_EQ(rest.data[3], rest.data[0]);
  EXPECT_EQ(std::vector<uint8_t>(rest.data[0], rest.data[0] + 4224), std::vector<uint8_t>(4224, 0xFF));
  EXPECT_EQ(s.NumWordsProgPerPageGet(2000, 1), 2112u);
}

TEST(Ffx30, RefusalsAndSocketsTheReservedAreaCannotServe) {
  {
    SchemeGeometry g;
    g.dev_width = 8;
    SchemeHarness h(g);
    EXPECT_EQ(h.Create(76).GetSpecialBBmark(), nullptr);
  }
  {
    SchemeGeometry g;
    g.image_blocks = 40;  // smaller than the reserved area of 48 blocks
    SchemeHarness h(g);
    ExpectError(SchemeHarness::Raised([&] { h.Create(76); }), 553,
                "Image blks below the reserved block area");
  }
  // 47 listed blocks: more than the area holds beside its two BMP blocks.
  SchemeHarness h;
  h.Create(76);
  BadBlocks bad;
  for (uint32_t b = 0; b < 47; ++b) bad[2].push_back(100 + b);
  ASSERT_FALSE(h.PowerUp(bad));
  ASSERT_EQ(h.SocketFails().size(), 1u);
  EXPECT_EQ(h.SocketFails()[0].dutMask, 4u);
  EXPECT_TRUE(LogHasLine(h, "Reserved block array too small, need:47 blocks on DUT3 "));
}

// 8-bit bus, 512 + 16 bytes: ECC copies at 12 and 8, the status byte at 7.
SchemeGeometry Small8() {
  SchemeGeometry g;
  g.dev_blocks = 256;
  g.image_blocks = 256;
  g.pages_per_blk = 4;
  g.dev_width = 8;
  g.page_size = 512;
  g.spare_size = 16;
  return g;
}

std::vector<uint8_t> Dcl3(const uint8_t* chunk) {
  unsigned char c[3];
  DclEcc3Bytes(DclEccGenerate(chunk, 512), c);
  return {c[0], c[1], c[2]};
}

TEST(Ffx41, SpareAreasOfTheBmpPage) {
  {
    SchemeHarness h(Small8());
    BadBlockMgr& s = h.Create(210);
    ASSERT_FALSE(h.PowerUp({{{}, {}, {}, {}}}));
    const uint32_t first = s.NumBlocksReadGet();
    const std::vector<uint8_t> page = BmpPage(h, first, 0, 0);
    std::vector<uint8_t> want(16, 0xFF);
    want[7] = 0x0F;
    const std::vector<uint8_t> ecc = Dcl3(page.data());
    for (uint32_t b = 0; b < 3; ++b) want[8 + b] = want[12 + b] = ecc[b];
    EXPECT_EQ(Slice(page, 512, 16), want);
    EXPECT_TRUE(LogHasLine(h, "Block Status is stored at #7th byte of spare area, 0 based. will be updated"));
    // The completion gives the same bytes on every call.
    EXPECT_EQ(BmpPage(h, first, 0, 0), page);
  }
  {
    SchemeHarness h(Small8());
    h.SetFeature("ECC1 store from", 14);
    h.SetFeature("Block Status Position", 16);
    BadBlockMgr& s = h.Create(210);
    EXPECT_TRUE(LogHasLine(h, "Two copies of ECC result stored from #12 and #8 of spare area, 0 based."));
    EXPECT_FALSE(LogHasLine(h, "Block Status is stored at #16th byte of spare area, 0 based. will be updated"));
    ASSERT_FALSE(h.PowerUp({{{}, {}, {}, {}}}));
    EXPECT_EQ(BmpPage(h, s.NumBlocksReadGet(), 1, 0)[512 + 7], 0xFF);
  }
  {
    // The module's 16-bit device: eight chunks, the status byte in flash
    // byte 6, the first copy at 12 to 35 overwritten from 8 to 31 by the
    // second.
    SchemeHarness h;
    h.Create(210);
    ASSERT_FALSE(h.PowerUp({{{}, {}, {}, {}}}));
    const std::vector<uint8_t> page = BmpPage(h, 2000, 0, 0);
    EXPECT_EQ(page[4096 + 6], 0x0F);
    EXPECT_EQ(page[4096 + 7], 0xFF);
    for (uint32_t k = 0; k < 8; ++k) {
      EXPECT_EQ(Slice(page, 4096 + 8 + 3 * k, 3), Dcl3(page.data() + 512 * k)) << k;
    }
    // Bytes 32 to 35: the tail of the first copy (chunk 6's last byte, chunk 7).
    const std::vector<uint8_t> c6 = Dcl3(page.data() + 512 * 6);
    const std::vector<uint8_t> c7 = Dcl3(page.data() + 512 * 7);
    EXPECT_EQ(Slice(page, 4096 + 32, 4), (std::vector<uint8_t>{c6[2], c7[0], c7[1], c7[2]}));
  }
}

TEST(Ffx41Omap, SpareByteThreeOnChipEccBlocksAndTheEccPosition) {
  for (const uint8_t width : {8, 16}) {
    SchemeGeometry g = Small8();
    g.dev_width = width;
    g.page_size = 1024 / (width / 8) * 2;  // 2048 main bytes
    g.spare_size = 64 / (width / 8);
    SchemeHarness h(g);
    h.SetFeature("ECC store from", 52);
    BadBlockMgr& s = h.Create(212);
    EXPECT_TRUE(LogHasLine(h, "WARNNING! The value 52 of [ECC store from] is invalid, max #51 allowed"));
    EXPECT_TRUE(LogHasLine(h, "OMAP ECC result store from #2 byte of spare area, 0 based."));
    ASSERT_FALSE(h.PowerUp({{{}, {}, {}, {}}}));
    const std::vector<uint8_t> page = BmpPage(h, s.NumBlocksReadGet(), 0, 0);
    EXPECT_EQ(page[2048 + 3], 0x00) << int(width);
    EXPECT_EQ(page[2048 + 2], 0xFF) << int(width);
    EXPECT_EQ(s.QueryExpOnChipECCState(3), 0);
    EXPECT_EQ(s.QueryExpOnChipECCState(4), 15);
  }
  SchemeGeometry g = Small8();
  g.page_size = 2048;
  g.spare_size = 64;
  SchemeHarness h(g);
  h.SetFeature("ECC store from", 51);
  h.SetFeature("OMAP ECC Block Cnt", 0);
  BadBlockMgr& s = h.Create(212);
  EXPECT_TRUE(LogHasLine(h, "OMAP ECC result store from #51 byte of spare area, 0 based."));
  EXPECT_EQ(s.QueryExpOnChipECCState(0), 15);
}

TEST(Ffx30MarvellEcc, TopWalkGivesUpAGoodBlockAboveABadOne) {
  struct Case {
    std::vector<uint32_t> bad;
    uint32_t bmpLower;
    uint32_t replacement;
    std::vector<uint32_t> entries;  // entries 0 ..
  } const cases[] = {
      {{100, 2047}, 2045, 2044, {0x7FFFFFFE, 0x7FFFFFFF, 0x7FFFFFFF, 0x80000064, 0xFFFFFFFF}},
      {{100, 2046}, 2044, 2043,
       {0x7FFFFFFE, 0x7FFFFFFE, 0x7FFFFFFF, 0x7FFFFFFF, 0x80000064, 0xFFFFFFFF}},
      {{100, 2045}, 2046, 2044, {0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFE, 0x80000064, 0xFFFFFFFF}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bad[1]);
    SchemeHarness h;
    h.Create(142);
    BadBlocks bad;
    bad[0] = c.bad;
    ASSERT_FALSE(h.PowerUp(bad));
    EXPECT_EQ(h.Translate(2000)[0], c.bmpLower);
    EXPECT_EQ(h.Translate(100)[0], c.replacement);
    ImagePageInfo window = NoWindow();
    unsigned char* bus = h.Page(2000, 0, window).data[0];
    const std::vector<uint8_t> page = Flash(bus, 4224, 16);
    for (uint32_t k = 0; k < c.entries.size(); ++k) EXPECT_EQ(EntryOf(page, k), c.entries[k]) << k;
    // The six-byte code of every chunk of the bus-order page, each pair
    // exchanged, at flash spare bytes 40 + 6k.
    for (uint32_t k = 0; k < 8; ++k) {
      unsigned char e[6];
      ECC_Monahans_6BYTE(bus + 512 * k, e, 2);
      EXPECT_EQ(Slice(page, 4096 + 40 + 6 * k, 6), std::vector<uint8_t>(e, e + 6)) << k;
    }
  }
}

TEST(TiXloaderFfx3, BootPartitionsAndTheFlashFxPartition) {
  SchemeHarness h;  // N = 40 on the module's device
  BadBlockMgr& s = h.Create(141);
  EXPECT_EQ(s.NumBlocksProgGet(), 2010u);
  EXPECT_EQ(FlagTrace(h), (std::vector<std::string>{"52:0", "109-164:0", "2008-2009:1", "|"}));
  EXPECT_TRUE(LogHasLine(h, "2nd ptn, start at blk #53, total #56 blks"));
  ASSERT_FALSE(h.PowerUp({{{10, 60}, {500}, {}, {}}}));
  EXPECT_EQ(h.Translate(9)[0], 9u);
  EXPECT_EQ(h.Translate(10)[0], 11u);
  EXPECT_EQ(h.Translate(51)[0], 52u);
  EXPECT_EQ(h.Translate(53)[0], 53u);
  EXPECT_EQ(h.Translate(60)[0], 61u);
  EXPECT_EQ(h.Translate(108)[0], 109u);
  EXPECT_EQ(h.Translate(52)[0], 0u);  // padding
  EXPECT_EQ(h.Translate(500), (Phys{500, 2045, 500, 500}));
  EXPECT_EQ(h.Translate(2008)[1], 2046u);

  const std::vector<uint8_t> page = BmpPage(h, 2008, 0, 1);
  EXPECT_EQ(byteorder::LoadLe32(page.data() + 8), 0x8000072Fu);
  EXPECT_EQ(byteorder::LoadLe16(page.data() + 26) & 0x7FFF, 44u);
  EXPECT_EQ(EntryOf(page, 0), 0x7FFFFFFFu);
  EXPECT_EQ(EntryOf(page, 2), 0x8000014Fu);
}

TEST(TiXloaderFfx3, SocketsShortOfPaddingAndRefusedLayouts) {
  {
    SchemeHarness h;
    h.Create(141);
    // A bad block at 53 counts for image 2, one at 165 for neither.
    EXPECT_TRUE(h.PowerUp({{{10, 52}, {}, {53, 165}, {}}}));
    ASSERT_EQ(h.SocketFails().size(), 1u);
    EXPECT_EQ(h.SocketFails()[0].dutMask, 1u);
    EXPECT_TRUE(LogHas(h, "There are too many bad blocks in Image 1 on the device need:2 blocks of padding on DUT4 "));
  }

  struct Case {
    const char* name;
    uint32_t start2, fs, size1;
    const char* text;
  } const cases[] = {
      {"image 2 before image 1", 0, 165, 52, "Image 1 followed by 2 then File System"},
      {"file system before image 2", 53, 53, 52, "Image 1 followed by 2 then File System"},
      {"image 1 larger than its partition", 53, 165, 54, "Image code size exceeds its partition"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SchemeHarness r;
    r.SetFeature("TI Partition: 2nd Image Start Block", c.start2);
    r.SetFeature("TI Partition: FS Image Start Block", c.fs);
    r.SetFeature("TI Partition: 1st Image Code Size (blocks)", c.size1);
    ExpectError(SchemeHarness::Raised([&] { r.Create(141); }), 553, c.text);
  }
}

}  // namespace
}  // namespace bbmtest
