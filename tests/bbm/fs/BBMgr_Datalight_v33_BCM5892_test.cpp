// The FlashFX Pro 3.3 scheme with the BCM5892 spare area (ID 208), on the
// 512- and 2048-byte pages it serves; the module's 4096-byte pages stop it.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "bbm/ecc/nand_sw_ecc.h"
#include "tests/bbm/bbm_test_util.h"
#include "tests/bbm/partition/partition_test_util.h"

namespace bbmtest {
namespace {

constexpr uint32_t kId = 208;

// 8-bit bus, 256 blocks of 4 pages: N = 6, R = 8, H = 80; header block 6.
SchemeGeometry Bus8(uint32_t main, uint32_t spare) {
  SchemeGeometry g;
  g.dev_blocks = 256;
  g.image_blocks = 8;
  g.pages_per_blk = 4;
  g.dev_width = 8;
  g.page_size = main;
  g.spare_size = spare;
  return g;
}

std::vector<uint8_t> Ecc3(const unsigned char* chunk) {
  const uint32_t v = ~NANDCalcSwEcc(chunk, 512);
  return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16)};
}

std::vector<uint8_t> SpareEcc(const unsigned char* spare, uint32_t covered) {
  std::vector<unsigned char> chunk(512, 0xFF);
  std::memcpy(chunk.data(), spare, covered);
  const uint32_t v = ~NANDCalcSwEcc(chunk.data(), 512);
  return {static_cast<uint8_t>(v), static_cast<uint8_t>(((v >> 12) & 0xF) | ((v >> 16) & 0xF) << 4)};
}

std::vector<uint8_t> Bytes(const unsigned char* p, uint32_t n) { return {p, p + n}; }

TEST(DatalightV33Bcm5892, HeaderPageSpareAreas) {
  struct Case {
    uint32_t main, spare;
    uint32_t headAt;            // the first spare byte the scheme writes
    std::vector<uint8_t> head;  // from there on
    uint32_t eccPos, covered;
  } const cases[] = {
      {2048, 64, 1, {0x0F, 0x42, 0x64, 0xD9, 0x12}, 32, 32},
      {512, 16, 0, {0x42, 0x64, 0xD9, 0x12, 0x0F}, 8, 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.main);
    SchemeHarness h(Bus8(c.main, c.spare));
    h.Create(kId);
    ASSERT_FALSE(h.PowerUp({{{}, {}, {}, {}}}));
    ImagePageInfo window = h.WholeImage();
    const PageData header = h.Page(6, 0, window);
    ASSERT_EQ(header.mode, BadBlockMgr::DATA_MODE_SCHEME);
    const unsigned char* page = header.data[0];
    const unsigned char* spare = page + c.main;
    EXPECT_EQ(Bytes(page, 8), (std::vector<uint8_t>{'d', 'B', 'B', 'M', '5', '.', '0', '0'}));
    EXPECT_EQ(Bytes(spare + c.headAt, static_cast<uint32_t>(c.head.size())), c.head);
    // Bytes the layout leaves alone are the image's.
    EXPECT_EQ(spare[c.eccPos - 1], h.Image()[6 * 4 * (c.main + c.spare) + c.main + c.eccPos - 1]);
    const uint32_t chunks = c.main / 512;
    for (uint32_t k = 0; k < chunks; ++k) {
      EXPECT_EQ(Bytes(spare + c.eccPos + 3 * k, 3), Ecc3(page + 512 * k)) << k;
    }
    EXPECT_EQ(Bytes(spare + c.eccPos + 3 * chunks, 2), SpareEcc(spare, c.covered));
    // Page 1 holds no header bytes (H = 80): the image's own.
    EXPECT_EQ(h.Page(6, 1, window).mode, BadBlockMgr::DATA_MODE_IMAGE);
  }
}

TEST(DatalightV33Bcm5892, EccPositionSetting) {
  struct Case {
    uint32_t value;
    uint32_t used;
    const char* warning;  // null: none
  } const cases[] = {
      {50, 50, nullptr},
      {51, 32, "WARNNING! The value 51 of [ECC store from] is invalid, max #50 allowed"},
      {52, 32, "WARNNING! The value 52 of [ECC store from] is invalid, max #50 allowed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    SchemeHarness h(Bus8(2048, 64));
    h.SetFeature("ECC store from", c.value);
    h.Create(kId);
    if (c.warning != nullptr) {
      EXPECT_TRUE(LogHasLine(h, c.warning));
    }
    EXPECT_TRUE(LogHasLine(h, "ECC result store from #" + std::to_string(c.used) +
                                  " byte of spare area, 0 based."));
    ASSERT_FALSE(h.PowerUp({{{}, {}, {}, {}}}));
    ImagePageInfo window = h.WholeImage();
    const unsigned char* page = h.Page(6, 0, window).data[0];
    EXPECT_EQ(Bytes(page + 2048 + c.used, 3), Ecc3(page));
  }
}

TEST(DatalightV33Bcm5892, FourKilobytePagesStopAtTheHeaderPage) {
  SchemeGeometry g;
  g.image_blocks = 16;
  SchemeHarness h(g);
  h.Create(kId);
  ASSERT_FALSE(h.PowerUp({{{}, {}, {}, {}}}));
  ImagePageInfo window = h.WholeImage();
  EXPECT_EQ(h.Page(13, 0, window).mode, BadBlockMgr::DATA_MODE_IMAGE);
  ExpectError(SchemeHarness::Raised([&] { h.Page(14, 0, window); }), 553,
              "Page size note supported yet!\n");
  EXPECT_EQ(h.DestructorOutput(),
            "BBMgrDatalight_v33_BCM5892 Destruct()\nBBMgrDatalight_v33: dtor\nBadBlockMgr: dtor\n");
}

}  // namespace
}  // namespace bbmtest
