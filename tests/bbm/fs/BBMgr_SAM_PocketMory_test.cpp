// The flash-translation image scheme (ID 111): flags, maps, VFL contexts
// and the two pages it writes, on a 128-page geometry it serves; the
// module's 64-page device is refused.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ByteOrder.h"
#include "bbm/ecc/Gf13Bch.h"
#include "tests/bbm/bbm_test_util.h"
#include "tests/bbm/partition/partition_test_util.h"

namespace bbmtest {
namespace {

constexpr uint32_t kId = 111;

struct PmPart {
  uint32_t start, end, length, option;
};

// 256 blocks of 128 pages of 1024 + 32 words.
SchemeGeometry Geometry(uint32_t imageBlocks = 24) {
  SchemeGeometry g;
  g.dev_blocks = 256;
  g.image_blocks = imageBlocks;
  g.pages_per_blk = 128;
  g.page_size = 1024;
  g.spare_size = 32;
  return g;
}

// Flag block, TOC, packed pairs, pool-replaced data, context blocks, pool,
// data with a tail.
std::vector<PmPart> Layout(uint32_t option = 0, uint32_t end7 = 255, uint32_t length7 = 100) {
  return {{0, 0, 1, option}, {1, 3, 1, 0},   {4, 9, 4, 0},           {10, 19, 8, 0},
          {20, 23, 1, 0},    {24, 39, 0, 0}, {40, end7, length7, 0}};
}

void SetLayout(SchemeHarness& h, const std::vector<PmPart>& parts) {
  for (uint32_t n = 0; n < parts.size(); ++n) {
    const std::string prefix = "PocketMory " + std::to_string(n + 1) + " ";
    h.SetFeature(prefix + "Start", parts[n].start);
    h.SetFeature(prefix + "End", parts[n].end);
    h.SetFeature(prefix + "Length", parts[n].length);
    h.SetFeature(prefix + "Option", parts[n].option);
  }
}

std::vector<uint8_t> Parity(const unsigned char* data, uint32_t len) {
  std::vector<uint8_t> p(ecc::kEncRegBytes);
  ecc::enc_reg(data, len, p.data());
  return p;
}

std::vector<uint8_t> Bytes(const unsigned char* p, uint32_t n) { return {p, p + n}; }

TEST(PocketMory, FlagsEveryPadFromPartitionSevenDownWithOneCommit) {
  SchemeHarness h(Geometry());
  SetLayout(h, Layout());
  h.Create(kId);
  // Partition 7's pad is the blocks behind its data up to its end.
  EXPECT_EQ(FlagTrace(h),
            (std::vector<std::string>{"255-140:0", "20:1", "0:1", "23-21:0", "20:1", "0:1",
                                      "19-18:0", "20:1", "0:1", "9-8:0", "20:1", "0:1", "3-2:0",
                                      "20:1", "0:1", "20:1", "0:1", "20:1", "0:1", "|"}));
}

TEST(PocketMory, MapsContextsAndTheSocketsWithoutEnoughBlocks) {
  SchemeHarness h(Geometry());
  SetLayout(h, Layout());
  h.Create(kId);
  ASSERT_FALSE(h.PowerUp({{{}, {1, 5, 12, 23, 30, 50}, {1, 2, 3}, {4, 6, 8}}}));

  // Socket 0 has no bad block: the identity.
  EXPECT_EQ(h.TranslateAll(0), [] {
    std::vector<uint32_t> v(24);
    for (uint32_t k = 0; k < 24; ++k) v[k] = k;
    return v;
  }());
  // Socket 1: the TOC's first good block, partition 3 on good pairs, the
  // bad blocks of partitions 4 and 7 from the pool.
  struct Case {
    uint32_t logical, phys;
  } const cases[] = {{1, 2}, {4, 6}, {5, 7}, {6, 8}, {7, 9}, {8, 8}, {12, 24}, {13, 13},
                     {20, 20}, {50, 25}, {51, 51}};
  for (const auto& c : cases) EXPECT_EQ(h.Translate(c.logical)[1], c.phys) << c.logical;

  const auto fails = h.SocketFails();
  ASSERT_EQ(fails.size(), 2u);
  EXPECT_EQ(fails[0].dutMask, 4u);
  EXPECT_EQ(fails[1].dutMask, 8u);
  EXPECT_TRUE(LogHasLine(h, "Not enough blocks in TOC on DUT2 "));
  EXPECT_TRUE(LogHasLine(h, "Not enough blocks in partition 3 on DUT1 "));

  // The context page of socket 1 (block 20, page 0) and of socket 0.
  ImagePageInfo window = h.WholeImage();
  const PageData cxtPage = h.Page(20, 0, window);
  ASSERT_EQ(cxtPage.mode, BadBlockMgr::DATA_MODE_SCHEME);
  const unsigned char* c1 = cxtPage.data[1];
  EXPECT_EQ(byteorder::LoadLe32(c1 + 0), 0u);
  EXPECT_EQ(byteorder::LoadLe16(c1 + 4), 40u);
  EXPECT_EQ(byteorder::LoadLe16(c1 + 4 + 2 * 9), 49u);
  EXPECT_EQ(byteorder::LoadLe16(c1 + 4 + 2 * 10), 0xFFFFu);
  EXPECT_EQ(byteorder::LoadLe32(c1 + 136), 0xFFFFFFFFu);
  EXPECT_EQ(byteorder::LoadLe32(c1 + 140), 3u);
  EXPECT_EQ(byteorder::LoadLe16(c1 + 144), 4u);  // 30, 12, 50 and candidate 23
  EXPECT_EQ(byteorder::LoadLe16(c1 + 150), 4u);
  EXPECT_EQ(byteorder::LoadLe16(c1 + 152), 12u);
  EXPECT_EQ(byteorder::LoadLe16(c1 + 154), 50u);
  EXPECT_EQ(byteorder::LoadLe16(c1 + 152 + 2 * 6), 0xFFFFu);  // pool block 30
  EXPECT_EQ(byteorder::LoadLe16(c1 + 152 + 2 * 7), 0u);
  EXPECT_EQ(c1[1752], 0xBD);  // groups of 12 and 50
  EXPECT_EQ(c1[1753], 0xFF);
  EXPECT_EQ(Bytes(c1 + 2008, 4), (std::vector<uint8_t>{0, 1, 0xFF, 0xFF}));
  EXPECT_EQ(Bytes(c1 + 2012, 36), std::vector<uint8_t>(36, 0));

  const unsigned char* c0 = cxtPage.data[0];
  EXPECT_EQ(byteorder::LoadLe16(c0 + 144), 0u);
  for (uint32_t u = 0; u < 800; ++u) ASSERT_EQ(byteorder::LoadLe16(c0 + 152 + 2 * u), 0u) << u;
  EXPECT_EQ(Bytes(c0 + 1752, 256), std::vector<uint8_t>(256, 0xFF));
  EXPECT_EQ(Bytes(c0 + 2008, 4), (std::vector<uint8_t>{0, 0, 0xFF, 0xFF}));

  // The context page's spare area.
  const unsigned char* spare = c1 + 2048;
  EXPECT_EQ(Bytes(spare, 4), (std::vector<uint8_t>{0xFF, 0x00, 0xFF, 0xFF}));
  EXPECT_EQ(spare[8], 0x00);
  EXPECT_EQ(spare[9], 0xFF);
  for (uint32_t k = 0; k < 4; ++k) {
    EXPECT_EQ(Bytes(spare + 16 + 8 * k, 7), Parity(c1 + 512 * k, 512)) << k;
    EXPECT_EQ(spare[23 + 8 * k], 0x00);
  }
  std::vector<unsigned char> tail(512, 0xFF);
  std::memcpy(tail.data(), spare + 4, 44);
  EXPECT_EQ(Bytes(spare + 48, 7), Parity(tail.data(), 512));
  EXPECT_EQ(spare[55], 0x00);
  EXPECT_EQ(Bytes(spare + 56, 8), Bytes(spare + 48, 8));

  // The flag page (block 0, page 126): the four context flags.
  const PageData flagPage = h.Page(0, 126, window);
  ASSERT_EQ(flagPage.mode, BadBlockMgr::DATA_MODE_SCHEME);
  const unsigned char* f1 = flagPage.data[1];
  EXPECT_EQ(Bytes(f1, 6), (std::vector<uint8_t>{0, 1, 0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(f1[2048 + 8], 0xFF);
  EXPECT_EQ(Bytes(f1 + 2048 + 16, 7), Parity(f1, 512));

  // Any other image page comes from the image, unless it is blank.
  const PageData plain = h.Page(5, 3, window);
  EXPECT_EQ(plain.mode, BadBlockMgr::DATA_MODE_IMAGE);
  EXPECT_EQ(h.OffsetOf(plain.data[0]), (5u * 128 + 3) * 2112);
  std::memset(h.Image().data() + (5u * 128 + 4) * 2112, 0xFF, 2112);
  EXPECT_EQ(h.Page(5, 4, window).data[0], nullptr);
}

TEST(PocketMory, BanksPlanesAndTheChipHalfOfThePoolLookup) {
  SchemeHarness h(Geometry());
  // Two chips, four banks of 64 blocks, two planes.
  SetLayout(h, Layout(0x11010000u, 63, 20));
  h.Create(kId);
  EXPECT_NE(h.DebugOutput().find("m_dwTotBankNum = 4\n"), std::string::npos);
  ASSERT_FALSE(h.PowerUp({{{12, 14, 16, 50, 52, 64 + 12}, {}, {}, {}}}));
  // Bank 1's block 12 is looked up as 76 modulo 64 among bank 1's
  // bank-relative entries and replaced by bank 1's first pool block.
  EXPECT_EQ(h.Translate(64 + 12)[0], 64u + 24);
  EXPECT_EQ(h.Translate(64 + 13)[0], 64u + 13);
  EXPECT_EQ(h.Translate(12)[0], 24u);
  EXPECT_EQ(h.Translate(14)[0], 25u);
  // Two planes: the count less half of it. Bank 0's count runs from
  // partition 7 to the device end, so it takes in bank 1's block 76 too.
  ImagePageInfo window = h.WholeImage();
  const unsigned char* c0 = h.Page(20, 0, window).data[0];
  EXPECT_EQ(byteorder::LoadLe16(c0 + 144), 6u);
  EXPECT_EQ(byteorder::LoadLe16(c0 + 150), 3u);
  EXPECT_EQ(byteorder::LoadLe16(c0 + 4), 20u);  // S[6] / 2
}

TEST(PocketMory, SystemBlockOfABankBad) {
  SchemeHarness h(Geometry());
  SetLayout(h, Layout(0x01000000u, 127, 20));  // two banks of 128 blocks
  h.Create(kId);
  ASSERT_FALSE(h.PowerUp({{{}, {}, {128}, {}}}));
  ASSERT_EQ(h.SocketFails().size(), 1u);
  EXPECT_EQ(h.SocketFails()[0].dutMask, 4u);
  EXPECT_TRUE(LogHasLine(h, "System block is bad, 128 bad block in socket 2 "));
}

TEST(PocketMory, RefusedGeometriesAndLayouts) {
  {
    SchemeHarness h;  // the module's device: 64 pages per block
    ExpectError(SchemeHarness::Raised([&] { h.Create(kId); }), 553,
                "PocketMory flag page 126 needs 127 pages per block, the device has 64");
  }
  struct Case {
    const char* name;
    std::vector<PmPart> parts;
    const char* text;
  } const cases[] = {
      {"an end past the device", Layout(0, 257), "Partition End Address exceeds device size."},
      {"data past partition 7's end", Layout(0, 100, 62),
       "PocketMory partition 7 lies outside its range or order"},
      {"banks larger than the device", Layout(0x01000000u, 200, 20),
       "PocketMory banks do not fit the device"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SchemeHarness h(Geometry());
    SetLayout(h, c.parts);
    ExpectError(SchemeHarness::Raised([&] { h.Create(kId); }), 553, c.text);
  }
  std::vector<PmPart> wide = Layout();
  wide[4] = {20, 29, 1, 0};
  wide[5] = {30, 39, 0, 0};
  SchemeHarness h(Geometry());
  SetLayout(h, wide);
  ExpectError(SchemeHarness::Raised([&] { h.Create(kId); }), 553,
              "PocketMory partition 5 holds more than 8 context blocks");
}

}  // namespace
}  // namespace bbmtest
