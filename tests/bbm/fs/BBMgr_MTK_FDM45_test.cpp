// "MTK NAND FDM 4.5" (ID 157): budgeted code partitions, the FOTA pages of
// partition 2's first block, the record page with "RESB", the version-2
// spare layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ByteOrder.h"
#include "bbm/fs/BBMgr_MTK_FDM45.h"
#include "tests/bbm/bbm_test_util.h"
#include "tests/bbm/fs/mtk_test_util.h"

namespace mtktest {
namespace {

using bbmtest::ExpectError;
using bbmtest::Phys;

constexpr uint32_t kId = 157;
const std::vector<std::string> kKeys = {"Start", "Size", "CodeFlag", "MRFlag", "Max blocks"};

SchemeGeometry Device() {
  SchemeGeometry g;
  g.dev_blocks = 600;
  g.image_blocks = 600;
  g.pages_per_blk = 4;
  return g;
}

// Boot 0-1, partition 2 at 2 (the FOTA block), partition 3 at 5 (10
// blocks, block table, a budget of `budget`), partition 4 at 25 (5
// blocks, reserved), the file system at 40 with 10 blocks.
BBMgr_MTK_FDM45& Create(SchemeHarness& h, uint32_t feature, uint32_t version,
                        uint32_t budget = 20, uint32_t size3 = 10) {
  SetPartitions(h,
                {{0, 2, 1, 0, 0}, {2, 3, 1, 0, 0}, {5, size3, 1, 1, budget}, {25, 5, 1, 2, 0},
                 {40, 256, 0, 0, 10}},
                kKeys);
  std::vector<uint32_t> alloc;
  for (uint32_t k = 0; k < 10; ++k) alloc.push_back(k);
  PutWords(h, BlockOffset(h, 40 + 10 + 1), alloc);
  h.SetFeature("Version", version);
  h.SetFeature("Feature set", feature);
  return static_cast<BBMgr_MTK_FDM45&>(h.Create(kId));
}

TEST(MtkFdm45, BudgetedPartitionsKeepTheirPhysicalStarts) {
  SchemeHarness h(Device());
  BBMgr_MTK_FDM45& s = Create(h, 0, 1);
  EXPECT_EQ(s.m_Codepart_num, 4u);
  ASSERT_FALSE(h.PowerUp({{{}, {6, 8}, {3}, {}}}));
  // Partition 3 on good blocks from one past partition 2's last block;
  // partition 4 20 blocks after partition 3's physical start all the same.
  EXPECT_EQ(h.Translate(5), (Phys{5, 5, 6, 5}));
  EXPECT_EQ(h.Translate(14), (Phys{14, 16, 15, 14}));
  EXPECT_EQ(h.Translate(25), (Phys{25, 25, 26, 25}));
  EXPECT_EQ(h.Translate(29), (Phys{29, 29, 30, 29}));
  // The gap between the budgeted partitions is unmapped: no page data.
  EXPECT_EQ(h.Translate(20), (Phys{599, 599, 599, 599}));
  ImagePageInfo w = h.WholeImage();
  const bbmtest::PageData gap = h.Page(20, 0, w);
  for (uint32_t k = 0; k < 4; ++k) EXPECT_EQ(gap.data[k], nullptr);
  EXPECT_EQ(h.Translate(40), (Phys{41, 41, 41, 41}));
}

TEST(MtkFdm45, PartitionBeyondItsBudgetFailsItsSocket) {
  SchemeHarness h(Device());
  Create(h, 0, 1, 20, 19);
  ASSERT_FALSE(h.PowerUp({{{}, {6, 8}, {}, {}}}));
  ASSERT_EQ(h.SocketFails().size(), 1u);
  EXPECT_EQ(h.SocketFails()[0].dutMask, 2u);
  const auto log = h.EventLog();
  EXPECT_NE(std::find(log.begin(), log.end(), "Partition 3 needs more than its 20 Max blocks, on DUT3 "),
            log.end());
}

TEST(MtkFdm45, FotaPagesOfPartitionTwo) {
  SchemeHarness h(Device());
  BBMgr_MTK_FDM45& s = Create(h, 0, 1);
  ASSERT_FALSE(h.PowerUp({{{}, {6, 8}, {}, {}}}));
  ImagePageInfo w = h.WholeImage();
  const auto& image = h.Image();
  const uint32_t pageBytes = h.Geometry().PageBytes();
  const uint64_t block2 = BlockOffset(h, 2);

  // Page 0: the signature, everything else (spare too) the image's.
  const bbmtest::PageData fota = h.Page(2, 0, w);
  ASSERT_EQ(fota.mode, BadBlockMgr::DATA_MODE_SCHEME);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(fota.data[1]), 31),
            "MTK_FOTA_SUPER_BLOCK_HEADER_V01");
  EXPECT_TRUE(std::equal(fota.data[1] + 31, fota.data[1] + pageBytes, image.begin() + block2 + 31));

  // Page 1: the partition table.
  const bbmtest::PageData table = h.Page(2, 1, w);
  const uint8_t* t = table.data[1];
  const uint32_t* map = s.m_dwBlockMap[1];
  EXPECT_TRUE(std::equal(t, t + 4, image.begin() + block2 + pageBytes));
  EXPECT_EQ(byteorder::LoadLe32(t + 4), 2u);
  const uint32_t expected[] = {map[5], map[14], map[5] + 19, map[25], map[29], map[29]};
  for (uint32_t k = 0; k < 6; ++k) EXPECT_EQ(byteorder::LoadLe32(t + 8 + 4 * k), expected[k]) << k;
  for (uint32_t at = 32; at < 128; ++at) EXPECT_EQ(t[at], 0u) << at;
  for (uint32_t at = 128; at < 144; ++at) EXPECT_EQ(t[at], 0xFFu) << at;
  for (uint32_t at = 144; at < 268; ++at) EXPECT_EQ(t[at], 0u) << at;
  uint32_t sum = 0;
  for (uint32_t at = 0; at < 268; at += 4) sum += byteorder::LoadLe32(t + at);
  EXPECT_EQ(byteorder::LoadLe32(t + 268), sum);
  EXPECT_EQ(t[272], image[block2 + pageBytes + 272]);
  ExpectSpareV1Normal(t, 4096, 128);

  // Page 2: records for partitions 3 to 12.
  const uint8_t* r = h.Page(2, 2, w).data[1];
  EXPECT_EQ(byteorder::LoadLe32(r + 8), map[5]);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(r + 12), 4), "ENFB");
  EXPECT_EQ(byteorder::LoadLe32(r + 24), map[25]);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(r + 28), 4), "RESB");
  EXPECT_EQ(byteorder::LoadLe32(r + 40), 0u);
  EXPECT_EQ(byteorder::LoadLe32(r + 160), 2u);
  // Page 3 of that block: partition 2 has no block table.
  EXPECT_EQ(h.Page(2, 3, w).mode, BadBlockMgr::DATA_MODE_IMAGE);
}

TEST(MtkFdm45, MtkCodeAreaRecordPage) {
  SchemeHarness h(Device());
  BBMgr_MTK_FDM45& s = Create(h, 1, 1);
  ASSERT_FALSE(h.PowerUp({{{}, {6, 8}, {}, {}}}));
  EXPECT_EQ(h.Translate(25), (Phys{25, 25 + 2, 25, 25}));  // plain skip
  ImagePageInfo w = h.WholeImage();
  EXPECT_EQ(h.Page(2, 0, w).mode, BadBlockMgr::DATA_MODE_IMAGE);
  const uint8_t* r = h.Page(2, 3, w).data[1];
  EXPECT_EQ(byteorder::LoadLe32(r + 16 + 8), s.m_dwBlockMap[1][5]);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(r + 16 + 12), 4), "ENFB");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(r + 32 + 12), 4), "RESB");
  EXPECT_EQ(byteorder::LoadLe32(r + 160), 3u);
}

TEST(MtkFdm45, VersionTwoSpareAreas) {
  SchemeHarness h(Device());
  Create(h, 0, 2);
  ASSERT_FALSE(h.PowerUp({{{}, {}, {}, {41}}}));
  ImagePageInfo w = h.WholeImage();
  const auto& image = h.Image();
  struct Case {
    uint32_t block;
    bool header;
  };
  for (const Case c : {Case{5, false}, Case{50, true}}) {
    SCOPED_TRACE(c.block);
    const bbmtest::PageData p = h.Page(c.block, 0, w);
    ASSERT_EQ(p.mode, BadBlockMgr::DATA_MODE_SCHEME);
    const uint8_t* page = p.data[3];
    const uint8_t* spare = page + 4096;
    const uint64_t imageSpare = BlockOffset(h, c.block) + 4096;
    const uint32_t sectors = c.header ? 2 : 4;
    for (uint32_t i = 0; i < 4; ++i) {
      const uint8_t* base = spare + 16 * i;
      if (i >= sectors) {
        EXPECT_TRUE(std::equal(base, base + 16, image.begin() + imageSpare + 16 * i));
        continue;
      }
      uint8_t e[3];
      make_ecc_256_ECC2(e, page + 512 * i);
      EXPECT_TRUE(std::equal(e, e + 3, base + 8));
      make_ecc_256_ECC2(e, page + 512 * i + 256);
      EXPECT_TRUE(std::equal(e, e + 3, base + 11));
      EXPECT_TRUE(std::equal(base, base + 8, image.begin() + imageSpare + 16 * i));
      if (c.header) {
        make_ecc_8_ECC2(e, base);
        EXPECT_TRUE(std::equal(e, e + 2, base + 14));
      } else {
        EXPECT_TRUE(std::equal(base + 14, base + 16, image.begin() + imageSpare + 16 * i + 14));
      }
    }
    if (c.header) {
      EXPECT_EQ(byteorder::LoadLe32(page + 64), 13u);  // one bad block in socket 3
    }
  }
}

TEST(MtkFdm45, MissingSettings) {
  for (const char* key : {"Feature set", "MTK Partition 9 Max blocks"}) {
    SCOPED_TRACE(key);
    SchemeHarness h(Device());
    SetPartitions(h, {}, kKeys);
    h.SetFeature("Version", 1);
    h.SetFeature("Feature set", 0);
    h.ClearFeature(key);
    ExpectError(SchemeHarness::Raised([&] { h.Create(kId); }), 553,
                std::string("Missing parameter: ") + key);
  }
}

}  // namespace
}  // namespace mtktest
