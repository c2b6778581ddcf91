// Scheme 160: partitions skipped around each socket's bad blocks, and the
// two-bit table with the controller's sector code in page 0 of every block
// of the last partition.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/bbm/bbm_test_util.h"
#include "tests/bbm/partition/partition_test_util.h"

namespace bbmtest {
namespace {

constexpr uint32_t kId = 160;

// 2048 blocks of two pages of 2048 + 64 bytes on an 8-bit bus, or words on
// a 16-bit one.
SchemeGeometry Device(uint8_t width = 8, uint32_t blocks = 2048) {
  SchemeGeometry g;
  g.dev_blocks = g.image_blocks = blocks;
  g.pages_per_blk = 2;
  g.page_size = width == 8 ? 2048 : 1024;
  g.spare_size = width == 8 ? 64 : 32;
  g.dev_width = width;
  return g;
}

std::vector<unsigned char> Bytes(const unsigned char* p, size_t n) {
  return std::vector<unsigned char>(p, p + n);
}

const std::vector<unsigned char> kEmptyTableCode = {0xC8, 0x7C, 0xA1, 0xAC, 0xF5,
                                                    0xD9, 0x62, 0xB7, 0xEB};

TEST(NfcLinBbt, TablePagesInTheLastPartitionEveryOtherPageFromTheImage) {
  ExpectRegistered(kId, "Multi-Partition w NFC an BBT", "BBMgr_NFC_GMPF_LinBBT");
  SchemeHarness h(Device());
  SetPartitions(h, {{0, 1023, 1000}, {2044, 2047, 4}});
  BadBlockMgr& s = h.Create(kId);
  EXPECT_EQ(FlagTrace(h),
            (std::vector<std::string>{"0-2047:0", "0-999:1", "2044-2047:1", "|"}));
  EXPECT_EQ(s.FillBadBlocksWithZeros(), 1);
  EXPECT_EQ(RecordOf(s), Record(55, {{0, 3}, {53, 3}}));
  ASSERT_FALSE(h.PowerUp({{{5, 2046}, {}, {}, {}}}));
  ImagePageInfo w = h.WholeImage();
  for (uint32_t block : {0u, 1023u, 2043u}) {
    EXPECT_EQ(h.Page(block, 0, w).mode, BadBlockMgr::DATA_MODE_IMAGE) << block;
  }
  EXPECT_EQ(h.Page(2044, 1, w).mode, BadBlockMgr::DATA_MODE_IMAGE);
  for (uint32_t block = 2044; block < 2048; ++block) {
    const PageData d = h.Page(block, 0, w);
    ASSERT_EQ(d.mode, BadBlockMgr::DATA_MODE_SCHEME);
    // Socket 0: blocks 5 and 2046 bad.
    const unsigned char* t = d.data[0];
    EXPECT_EQ(t[0], 0xFF);
    EXPECT_EQ(t[1], 0xF3);
    EXPECT_EQ(t[511], 0xCF);
    EXPECT_EQ(0, std::memcmp(t + 512, "Bbt0\x01\xFF\xFF", 7));
    EXPECT_NE(Bytes(t + 519, 9), kEmptyTableCode);
    // Socket 1 has no bad block: the first known answer of the sector code.
    const unsigned char* u = d.data[1];
    EXPECT_EQ(Bytes(u, 512), std::vector<unsigned char>(512, 0xFF));
    EXPECT_EQ(Bytes(u + 519, 9), kEmptyTableCode);
    EXPECT_EQ(Bytes(u + 528, 2112 - 528), std::vector<unsigned char>(2112 - 528, 0xFF));
  }
  // Block 2046 bad in socket 0: logical 2046 and 2047 cannot both fit.
  EXPECT_TRUE(LogHasLine(h, "Not enough blocks in partition 1 on DUT4 "));
}

TEST(NfcLinBbt, OnePartitionWritesNoTable) {
  SchemeHarness h(Device());
  SetPartitions(h, {{0, 2047, 10}});
  h.Create(kId);
  ASSERT_FALSE(h.PowerUp({}));
  ImagePageInfo w = h.WholeImage();
  EXPECT_EQ(h.Page(2047, 0, w).mode, BadBlockMgr::DATA_MODE_IMAGE);
}

TEST(NfcLinBbt, SixteenBitBusExchangesTheSignatureBytesOnly) {
  SchemeHarness h(Device(16));
  SetPartitions(h, {{0, 1023, 1000}, {2040, 2047, 1}});
  BadBlockMgr& s = h.Create(kId);
  EXPECT_EQ(RecordOf(s), Record(7, {{0, 1}, {5, 1}}));
  ASSERT_FALSE(h.PowerUp({{{}, {}, {0x1FF}, {}}}));
  ImagePageInfo w = h.WholeImage();
  const PageData d = h.Page(2040, 0, w);
  ASSERT_EQ(d.mode, BadBlockMgr::DATA_MODE_SCHEME);
  const unsigned char header[] = {0x62, 0x42, 0x30, 0x74, 0xFF, 0x01, 0xFF};
  EXPECT_EQ(Bytes(d.data[0] + 512, 7), Bytes(header, 7));
  EXPECT_EQ(d.data[2][127], 0x3F);  // block 511: not exchanged
}

TEST(NfcLinBbt, SpareBlocksOfAPartition) {
  for (uint32_t bad : {2u, 3u}) {
    SCOPED_TRACE(bad);
    SchemeHarness h(ThinDevice());
    SetPartitions(h, {{100, 109, 8}});
    h.Create(kId);
    std::vector<uint32_t> list = {101, 103, 105};
    list.resize(bad);
    ASSERT_FALSE(h.PowerUp({{{}, list, {}, {}}}));
    EXPECT_EQ(LogHasLine(h, "Not enough blocks in partition 0 on DUT3 "), bad == 3);
    if (bad == 2) {
      EXPECT_EQ(h.Translate(101), (Phys{101, 102, 101, 101}));
      EXPECT_EQ(h.Translate(103), (Phys{103, 105, 103, 103}));
    }
  }
}

TEST(NfcLinBbt, AFailedSocketTranslatesWithoutRaising) {
  SchemeHarness h(ThinDevice());
  SetPartitions(h, {{2040, 2047, 8}});
  h.Create(kId);
  ASSERT_FALSE(h.PowerUp({{{}, {2045, 2046, 2047}, {}, {}}}));
  ASSERT_EQ(h.SocketFails().size(), 1u);  // socket 1 has left
  Phys phys{};
  ExpectNoError(SchemeHarness::Raised([&] { phys = h.Translate(2047); }));
  EXPECT_EQ(phys[0], 2047u);
  EXPECT_GE(phys[1], 2048u);
  // A block outside every partition has no place in the active sockets.
  ExpectErrorCode(SchemeHarness::Raised([&] { h.Translate(0); }), 40);
}

TEST(NfcLinBbt, RefusedLayouts) {
  struct Case {
    std::vector<Part> parts;
    uint32_t blocks;
    const char* text;
  } const cases[] = {
      {{{0, 2048, 4}}, 2048, "Partition End Address exceeds device size."},
      {{{0, 9, 4}, {20, 2048, 4}}, 2048, "Partition End Address exceeds device size."},
      {{{9, 8, 0}}, 2048, "Partition Start address exceeds end address."},
      {{{0, 9, 11}}, 2048, "Partition Length exceeds partition size."},
      {{{0, 9, 4}, {4000, 4095, 4}}, 4096, "Bad-block table does not fit the device."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    SchemeHarness h(ThinDevice(c.blocks));
    SetPartitions(h, c.parts);
    ExpectError(SchemeHarness::Raised([&] { h.Create(kId); }), 553, c.text);
  }
  SchemeHarness h(ThinDevice());
  SetPartitions(h, {{0, 9, 4}});
  h.ClearFeature("QMP Partition 7 Length");
  ExpectError(SchemeHarness::Raised([&] { h.Create(kId); }), 553,
              "Missing parameter: QMP Partition 7 Length");
}

}  // namespace
}  // namespace bbmtest
