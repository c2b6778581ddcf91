// Skip with DPS (ID 84): tail placement of the last four logical blocks,
// the per-socket DPS page rewrite with its sector ECC, the mark record.
#include "bbm/skip/BBMgr_Skip_DPS.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "ByteOrder.h"
#include "bbm/BadBlockMgr.h"
#include "tests/bbm/bbm_test_util.h"
#include "tests/bbm/skip/skip_scheme_util.h"
#include "tests/support/scheme_harness.h"

namespace {

using bbmtest::BadBlocks;
using bbmtest::Phys;
using bbmtest::SchemeGeometry;
using bbmtest::SchemeHarness;

constexpr uint32_t kDps = 84;
constexpr uint32_t kPageBytes = 2112;

// 8-bit bus, 2048 + 64 bytes per page, 4 bad blocks allowed.
SchemeGeometry DpsDevice(uint32_t blocks, uint32_t pages) {
  SchemeGeometry g;
  g.dev_blocks = blocks;
  g.image_blocks = blocks;
  g.pages_per_blk = pages;
  g.blk_bad_max = 4;
  g.dev_width = 8;
  return g;
}

// The sector ECC straight from its definition, bit by bit.
uint32_t ReferenceEcc(const uint16_t* words) {
  uint32_t ecc = 0;
  for (uint32_t j = 0; j < 8; ++j) {
    uint32_t clear = 0, set = 0;
    for (uint32_t m = 0; m < 256; ++m) {
      for (uint32_t p = 0; p < 16; ++p) ((m >> j) & 1 ? set : clear) ^= (words[m] >> p) & 1;
    }
    ecc |= clear << (2 * j) | set << (2 * j + 1);
  }
  for (uint32_t j = 0; j < 4; ++j) {
    uint32_t clear = 0, set = 0;
    for (uint32_t m = 0; m < 256; ++m) {
      for (uint32_t p = 0; p < 16; ++p) ((p >> j) & 1 ? set : clear) ^= (words[m] >> p) & 1;
    }
    ecc |= clear << (16 + 2 * j) | set << (17 + 2 * j);
  }
  return ~ecc & 0xFFFFFF;
}

uint32_t Le32(const unsigned char* p) { return byteorder::LoadLe32(p); }
void PutLe32(unsigned char* p, uint32_t v) { byteorder::StoreLe32(p, v); }
uint32_t TableOffset(uint32_t j) { return j <= 8 ? 104 + 48 * j : 120 + 48 * j; }

TEST(SkipDps, RegistrationRecordAndDestructor) {
  bbmtest::ExpectRegistered(kDps, "Skip with DPS", "BBMgr_Skip_DPS");
  SchemeHarness h(DpsDevice(64, 2));
  BadBlockMgr& s = h.Create(kDps);
  ASSERT_TRUE(s.HasSpecialBBmark());
  const uint16_t* rec = s.GetSpecialBBmark();
  ASSERT_NE(rec, nullptr);
  std::vector<uint16_t> expected(56, 0);
  expected[0] = 3;
  expected[53] = 3;
  expected[54] = 15;
  EXPECT_EQ(std::vector<uint16_t>(rec, rec + 56), expected);
  EXPECT_EQ(s.NumBlocksProgGet(), 60u);
  EXPECT_EQ(s.NumBlocksReadGet(), 60u);
  EXPECT_EQ(h.DestructorOutput(), "BBMgr_Skip_DPS: dtor\nBadBlockMgr: dtor\n");
  EXPECT_EQ(h.HostBlocksOutstanding(), 0u);
}

// N = 2008 on 2048 blocks with 40 allowed: the last four logical blocks sit
// on the four highest good blocks, the others follow the skip rule.
TEST(SkipDps, LastFourLogicalBlocksGoToTheTopOfTheDevice) {
  struct Case {
    uint32_t logical;
    Phys phys;
  } cases[] = {
      {2007, {2047, 2046, 2046, 2047}}, {2006, {2046, 2045, 2044, 2046}},
      {2005, {2045, 2044, 2043, 2045}}, {2004, {2044, 2043, 2042, 2043}},
      {2003, {2003, 2003, 2003, 2005}}, {0, {0, 0, 0, 0}},
  };
  SchemeGeometry g = DpsDevice(2048, 1);
  g.blk_bad_max = 40;
  SchemeHarness h(g);
  BadBlockMgr& s = h.Create(kDps);
  ASSERT_EQ(s.NumBlocksProgGet(), 2008u);
  BadBlocks bad;
  bad[1] = {2047};
  bad[2] = {2045, 2047};
  bad[3] = {100, 200, 2044};
  ASSERT_FALSE(h.PowerUp(bad));
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "logical " << c.logical);
    EXPECT_EQ(h.Translate(c.logical), c.phys);
  }
}

struct SocketPage {
  std::vector<uint32_t> bad;
  uint32_t block_field;         // bytes 52..55
  std::vector<uint32_t> table;  // E[0..2]
  uint32_t last;                // E[15]
};

// Each socket gets its own copy of the image's DPS page: the block number
// and the table converted with its bad blocks, its count, fresh sector ECC.
TEST(SkipDps, DpsPageIsRewrittenPerSocket) {
  const SocketPage sockets[4] = {
      {{}, 3, {10, 20, 30}, 62},
      {{3, 4}, 5, {12, 22, 32}, 62},
      {{25}, 3, {10, 20, 31}, 62},
      {{2, 61, 62}, 4, {11, 21, 31}, 60},
  };
  SchemeHarness h(DpsDevice(64, 2));
  BadBlockMgr& s = h.Create(kDps);
  BadBlocks bad;
  for (uint32_t k = 0; k < 4; ++k) bad[k] = sockets[k].bad;
  ASSERT_FALSE(h.PowerUp(bad));

  const uint32_t tail = s.NumBlocksProgGet() - 4;
  unsigned char* image = h.Image().data() + uint64_t{tail} * 2 * kPageBytes;
  PutLe32(image + 52, 3);
  const uint32_t table[16] = {10, 20, 30, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 62};
  for (uint32_t j = 0; j < 16; ++j) PutLe32(image + TableOffset(j), table[j]);
  const std::vector<unsigned char> original(image, image + kPageBytes);

  ImagePageInfo window = h.WholeImage();
  const bbmtest::PageData d = h.Page(tail, 0, window);
  ASSERT_EQ(d.mode, BadBlockMgr::DATA_MODE_SCHEME);
  for (uint32_t skt = 0; skt < 4; ++skt) {
    SCOPED_TRACE(testing::Message() << "socket " << skt);
    const SocketPage& want = sockets[skt];
    const unsigned char* page = d.data[skt];
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(Le32(page + 52), want.block_field);
    EXPECT_EQ(Le32(page + 68), want.bad.size());
    for (uint32_t j = 0; j < 3; ++j) EXPECT_EQ(Le32(page + TableOffset(j)), want.table[j]);
    for (uint32_t j = 3; j < 15; ++j) EXPECT_EQ(Le32(page + TableOffset(j)), table[j]);
    EXPECT_EQ(Le32(page + TableOffset(15)), want.last);

    std::vector<unsigned char> expected = original;
    std::memcpy(expected.data() + 52, page + 52, 4);
    std::memcpy(expected.data() + 68, page + 68, 4);
    for (uint32_t j = 0; j < 16; ++j) {
      std::memcpy(expected.data() + TableOffset(j), page + TableOffset(j), 4);
    }
    for (uint32_t c = 0; c < 4; ++c) {
      uint16_t words[256];
      for (uint32_t m = 0; m < 256; ++m) {
        words[m] = static_cast<uint16_t>(page[528 * c + 2 * m] | page[528 * c + 2 * m + 1] << 8);
      }
      const uint32_t ecc = ReferenceEcc(words);
      for (uint32_t k = 0; k < 3; ++k) expected[528 * c + 518 + k] = (ecc >> (8 * k)) & 0xFF;
    }
    EXPECT_EQ(std::vector<unsigned char>(page, page + kPageBytes), expected);
  }
  // The image itself is left as it was.
  EXPECT_EQ(std::vector<unsigned char>(image, image + kPageBytes), original);
}

// With E[0] to E[14] rising throughout, E[0..13] are converted and E[14] is not.
TEST(SkipDps, RisingTableLeavesItsFifteenthEntry) {
  SchemeHarness h(DpsDevice(64, 2));
  BadBlockMgr& s = h.Create(kDps);
  BadBlocks bad;
  bad[0] = {1};
  ASSERT_FALSE(h.PowerUp(bad));
  const uint32_t tail = s.NumBlocksProgGet() - 1;
  unsigned char* image = h.Image().data() + uint64_t{tail} * 2 * kPageBytes;
  for (uint32_t j = 0; j < 16; ++j) PutLe32(image + TableOffset(j), j + 1);
  ImagePageInfo window = h.WholeImage();
  const unsigned char* page = h.Page(tail, 0, window).data[0];
  for (uint32_t j = 0; j < 14; ++j) EXPECT_EQ(Le32(page + TableOffset(j)), j + 2) << j;
  EXPECT_EQ(Le32(page + TableOffset(14)), 15u);
}

TEST(SkipDps, OtherPagesComeFromTheImage) {
  SchemeHarness h(DpsDevice(64, 2));
  BadBlockMgr& s = h.Create(kDps);
  ASSERT_FALSE(h.PowerUp(BadBlocks{}));
  ImagePageInfo window = h.WholeImage();
  const uint32_t n = s.NumBlocksProgGet();
  struct Case {
    uint32_t block, page;
  } cases[] = {{n - 1, 1}, {n - 4, 1}, {n - 5, 0}, {0, 0}};
  for (const auto& c : cases) {
    const bbmtest::PageData d = h.Page(c.block, c.page, window);
    EXPECT_EQ(d.mode, BadBlockMgr::DATA_MODE_IMAGE);
    EXPECT_EQ(h.OffsetOf(d.data[0]), (uint64_t{c.block} * 2 + c.page) * kPageBytes);
  }
  // Read goes to the image, DPS pages included.
  unsigned char* read = nullptr;
  s.PageDataGetRead(n - 1, 0, read, window);
  EXPECT_EQ(h.OffsetOf(read), uint64_t{n - 1} * 2 * kPageBytes);
}

TEST(SkipDps, SectorEccMatchesItsDefinition) {
  uint16_t words[256];
  for (uint16_t fill : {uint16_t{0x0000}, uint16_t{0xFFFF}}) {
    std::fill(words, words + 256, fill);
    EXPECT_EQ(BBMgr_Skip_DPS::make_ecc_256word(words), 0xFFFFFFu);
  }
  std::mt19937 rng(84);
  for (int round = 0; round < 8; ++round) {
    for (auto& w : words) w = static_cast<uint16_t>(rng());
    const uint32_t ecc = BBMgr_Skip_DPS::make_ecc_256word(words);
    EXPECT_EQ(ecc, ReferenceEcc(words));
    // One flipped bit toggles one bit of each of the 8 line pairs and the 4
    // column pairs: the bits that cover its word index and bit position.
    const uint32_t m = rng() % 256, p = rng() % 16;
    words[m] ^= static_cast<uint16_t>(1u << p);
    uint32_t cover = 0;
    for (uint32_t j = 0; j < 8; ++j) cover |= 1u << (2 * j + ((m >> j) & 1));
    for (uint32_t j = 0; j < 4; ++j) cover |= 1u << (16 + 2 * j + ((p >> j) & 1));
    EXPECT_EQ(ecc ^ BBMgr_Skip_DPS::make_ecc_256word(words), cover);
  }
}

// The page format is fixed: other geometries are refused before a page
// buffer exists.
TEST(SkipDps, OnlyEightBitDevicesWithLargePagesAreAccepted) {
  struct Case {
    uint32_t page_size, spare_size;
    uint8_t width;
  } cases[] = {{2048, 64, 16}, {512, 16, 8}, {4096, 128, 8}, {2048, 32, 8}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.page_size << "+" << c.spare_size << " x" << int{c.width});
    SchemeGeometry g = DpsDevice(64, 2);
    g.page_size = c.page_size;
    g.spare_size = c.spare_size;
    g.dev_width = c.width;
    SchemeHarness h(g);
    bbmtest::ExpectError(SchemeHarness::Raised([&] { h.Create(kDps); }), 553,
                         "Skip with DPS supports only 8-bit devices with 2048+64 byte pages");
    h.Destroy();
    EXPECT_EQ(h.HostBlocksOutstanding(), 0u);
  }
}

// The record and every page buffer are checked: no null record, no
// rewrite into a missing buffer; what was taken is given back.
TEST(SkipDps, HostMemoryFailuresRaise553) {
  for (uint32_t n = 1; n <= 5; ++n) {
    SCOPED_TRACE(testing::Message() << "allocation " << n);
    SchemeHarness h(DpsDevice(64, 2));
    h.FailHostAllocation(n);
    const auto err = SchemeHarness::Raised([&] { h.Create(kDps); });
    ASSERT_TRUE(err.has_value());
    EXPECT_EQ(err->code, 553u);
    if (n >= 2) {
      EXPECT_EQ(std::string(err->text), "Allocation of DPS Failed.");
    }
    h.Destroy();
    EXPECT_EQ(h.HostBlocksOutstanding(), 0u);
  }
}

}  // namespace
