// "MTK File Trans format" (ID 99): the code area and file-system regions,
// the rewritten pages with their spare areas, and the refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ByteOrder.h"
#include "bbm/fs/BBMgr_MTK.h"
#include "tests/bbm/bbm_test_util.h"
#include "tests/bbm/fs/mtk_test_util.h"

namespace mtktest {
namespace {

using bbmtest::ExpectError;
using bbmtest::Phys;

constexpr uint32_t kId = 99;
const std::vector<std::string> kKeys = {"Start", "Size", "CodeFlag", "MFlag"};

// 600 blocks of 4 pages of 2048 + 64 words.
SchemeGeometry Device(uint32_t imageBlocks = 600) {
  SchemeGeometry g;
  g.dev_blocks = 600;
  g.image_blocks = imageBlocks;
  g.pages_per_blk = 4;
  return g;
}

// Boot partition 0-3, partition 2 at 4 (6 blocks, block table), partition 3
// at 10 (20 blocks, block table), the file system at 40: two regions, F
// blocks, the allocation table (value k for block k, unless given) in
// block 40 + F + 2.
void SetLayout(SchemeHarness& h, uint32_t fsBlocks = 300, std::vector<uint32_t> alloc = {}) {
  SetPartitions(h, {{0, 4, 1, 0}, {4, 6, 1, 1}, {10, 20, 1, 1}, {40, 512, 0, fsBlocks}}, kKeys);
  if (alloc.empty()) {
    for (uint32_t k = 0; k < fsBlocks; ++k) alloc.push_back(k);
  }
  PutWords(h, BlockOffset(h, 40 + fsBlocks + 2), alloc);
}

BBMgr_MTK& Create(SchemeHarness& h) { return static_cast<BBMgr_MTK&>(h.Create(kId)); }

TEST(MtkFileTrans, PlacesCodeAndFileSystemBlocks) {
  SchemeHarness h(Device());
  SetLayout(h);
  BBMgr_MTK& s = Create(h);
  EXPECT_EQ(s.m_Codepart_num, 3u);
  EXPECT_EQ(s.m_FS_Start, 40u);
  EXPECT_EQ(s.m_region_num, 2u);
  EXPECT_EQ(s.m_logical_blk_num, 300u);
  ASSERT_FALSE(h.PowerUp({{{}, {5, 6, 9}, {40}, {300}}}));
  // Skipping from block 0: 5, 6 and 9 bad in socket 1.
  for (uint32_t l : {4u, 5u, 6u, 7u}) {
    const uint32_t expected[] = {4, 7, 8, 10};
    EXPECT_EQ(h.Translate(l)[1], expected[l - 4]) << l;
  }
  // Region 0's first block bad in socket 2: its header goes to 41, FS
  // block 0 to the second good block.
  EXPECT_EQ(h.Translate(340), (Phys{40, 40, 41, 40}));
  EXPECT_EQ(h.Translate(40), (Phys{41, 41, 42, 41}));
  // Region 0 holds 244 - bad blocks; then region 1 (from 296) begins.
  EXPECT_EQ(h.Translate(40 + 243), (Phys{284, 284, 297, 284}));
  EXPECT_EQ(h.Translate(341), (Phys{296, 296, 296, 296}));
  EXPECT_EQ(h.Translate(40 + 244), (Phys{297, 297, 298, 297}));
  EXPECT_EQ(s.m_BadBlksInRegion[2][0], 1u);
  EXPECT_EQ(s.m_BadBlksInRegion[3][1], 1u);  // 300 lies in region 1
  EXPECT_EQ(h.Translate(40 + 299), (Phys{352, 352, 353, 353}));
  // Blocks after the header blocks are unmapped: the last block, no data.
  EXPECT_EQ(h.Translate(342), (Phys{599, 599, 599, 599}));
  ImagePageInfo w = h.WholeImage();
  const bbmtest::PageData p = h.Page(342, 0, w);
  for (uint32_t k = 0; k < 4; ++k) EXPECT_EQ(p.data[k], nullptr);
  // The flags: header blocks data, the rest after them and the gap from
  // the code end (30) to the file system none.
  const auto& flags = h.Host().BlockFlags();
  EXPECT_EQ(flags.at({1, 340}), 1u);
  EXPECT_EQ(flags.at({1, 30}), 0u);
  EXPECT_EQ(flags.at({1, 39}), 0u);
  EXPECT_EQ(flags.at({1, 342}), 0u);
  EXPECT_EQ(flags.at({1, 599}), 0u);
  EXPECT_EQ(flags.count({1, 29}), 0u);
}

TEST(MtkFileTrans, RewritesBootRecordTableAndRegionPages) {
  SchemeHarness h(Device());
  SetLayout(h);
  BBMgr_MTK& s = Create(h);
  ASSERT_FALSE(h.PowerUp({{{}, {2, 5, 6, 9}, {40}, {}}}));
  ImagePageInfo w = h.WholeImage();
  const uint32_t mainBytes = 4096;
  const uint32_t spareBytes = 128;
  const auto& image = h.Image();

  // Boot header: partition 1 has 4 blocks, so entries 1 to 3 only.
  bbmtest::PageData boot = h.Page(0, 0, w);
  ASSERT_EQ(boot.mode, BadBlockMgr::DATA_MODE_SCHEME);
  const uint8_t* b1 = boot.data[1];
  for (uint32_t k = 0; k < 8; ++k) {
    const uint16_t expected[] = {1, 3, 4, 0, 0, 0};  // socket 1: block 2 bad
    for (uint32_t u = 0; u < 6; ++u) {
      EXPECT_EQ(byteorder::LoadLe16(b1 + 64 * k + 50 + 2 * u), expected[u]) << k << " " << u;
    }
    EXPECT_EQ(b1[64 * k + 49], image[64 * k + 49]);
    EXPECT_EQ(b1[64 * k + 62], image[64 * k + 62]);
  }
  ExpectSpareV1Normal(b1, mainBytes, spareBytes);

  // Record page: last page of partition 2's first block.
  bbmtest::PageData rec = h.Page(4, 3, w);
  ASSERT_EQ(rec.mode, BadBlockMgr::DATA_MODE_SCHEME);
  const uint8_t* r1 = rec.data[1];
  const uint64_t recImage = BlockOffset(h, 4) + 3 * 4224;
  EXPECT_EQ(byteorder::LoadLe32(r1 + 8), s.m_dwBlockMap[1][4]);
  EXPECT_EQ(byteorder::LoadLe32(r1 + 24), s.m_dwBlockMap[1][10]);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(r1 + 12), 4), "ENFB");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(r1 + 28), 4), "ENFB");
  for (uint32_t u = 3; u <= 10; ++u) {
    EXPECT_EQ(byteorder::LoadLe32(r1 + 16 * (u - 1) + 8), 0u) << u;
    EXPECT_EQ(r1[16 * (u - 1) + 12], image[recImage + 16 * (u - 1) + 12]) << u;
  }
  EXPECT_EQ(byteorder::LoadLe16(r1 + 160), 2u);
  EXPECT_EQ(r1[162], image[recImage + 162]);
  ExpectSpareV1Normal(r1, mainBytes, spareBytes);

  // Block table of partition 2 (6 entries, blocks 5 to 10) in page 0;
  // page 1 (entries from 512 on) keeps the image.
  bbmtest::PageData table = h.Page(4, 0, w);
  ASSERT_EQ(table.mode, BadBlockMgr::DATA_MODE_SCHEME);
  for (uint32_t e = 0; e < 6; ++e) {
    EXPECT_EQ(byteorder::LoadLe32(table.data[1] + 4 * e), s.m_dwBlockMap[1][5 + e]);
  }
  EXPECT_EQ(table.data[1][24], image[BlockOffset(h, 4) + 24]);
  EXPECT_EQ(h.Page(4, 1, w).mode, BadBlockMgr::DATA_MODE_IMAGE);

  // Region 0's header page: bad count + 12 at 64, 320 and spare 4-7, two
  // sectors' ECC at 8 and 24, no sum.
  bbmtest::PageData region = h.Page(340, 0, w);
  ASSERT_EQ(region.mode, BadBlockMgr::DATA_MODE_SCHEME);
  for (uint32_t k = 0; k < 4; ++k) {
    const uint32_t expected = k == 2 ? 13 : 12;
    const uint8_t* pg = region.data[k];
    EXPECT_EQ(byteorder::LoadLe32(pg + 64), expected);
    EXPECT_EQ(byteorder::LoadLe32(pg + 320), expected);
    EXPECT_EQ(byteorder::LoadLe32(pg + mainBytes + 4), expected);
    EXPECT_EQ(std::vector<uint8_t>(pg + mainBytes + 8, pg + mainBytes + 12), Ecc4(pg));
    EXPECT_EQ(std::vector<uint8_t>(pg + mainBytes + 24, pg + mainBytes + 28), Ecc4(pg + 512));
    const uint64_t at = BlockOffset(h, 340) + mainBytes;
    EXPECT_EQ(pg[mainBytes + 40], image[at + 40]);
    EXPECT_EQ(pg[mainBytes + 126], image[at + 126]);
  }
  EXPECT_EQ(h.Page(340, 1, w).mode, BadBlockMgr::DATA_MODE_IMAGE);
  EXPECT_EQ(h.Page(41, 0, w).mode, BadBlockMgr::DATA_MODE_IMAGE);
}

// A block table of exactly E = m_page_size / 4 entries: page 0 full, page 1
// rewritten with none (image bytes, fresh spare), page 2 the image.
TEST(MtkFileTrans, BlockTablePagesBySize) {
  SchemeGeometry g;
  g.dev_blocks = 600;
  g.image_blocks = 600;
  g.pages_per_blk = 4;
  g.page_size = 256;
  g.spare_size = 8;
  SchemeHarness h(g);
  SetPartitions(h, {{0, 2, 1, 0}, {2, 64, 1, 1}, {100, 256, 0, 0}}, kKeys);
  PutWords(h, BlockOffset(h, 100 + 0 + 1), {});
  BBMgr_MTK& s = Create(h);
  ASSERT_FALSE(h.PowerUp({{{}, {5}, {}, {}}}));
  ImagePageInfo w = h.WholeImage();
  const uint32_t pageBytes = g.PageBytes();
  const uint64_t at = BlockOffset(h, 2);
  const auto& image = h.Image();
  bbmtest::PageData p0 = h.Page(2, 0, w);
  for (uint32_t e = 0; e < 64; ++e) {
    EXPECT_EQ(byteorder::LoadLe32(p0.data[1] + 4 * e), s.m_dwBlockMap[1][3 + e]) << e;
  }
  bbmtest::PageData p1 = h.Page(2, 1, w);
  ASSERT_EQ(p1.mode, BadBlockMgr::DATA_MODE_SCHEME);
  EXPECT_TRUE(std::equal(p1.data[1], p1.data[1] + 512, image.begin() + at + pageBytes));
  uint8_t ecc[4];
  GetECCVal(p1.data[1], ecc);
  EXPECT_EQ(std::vector<uint8_t>(p1.data[1] + 512 + 8, p1.data[1] + 512 + 12),
            std::vector<uint8_t>(ecc, ecc + 4));
  EXPECT_EQ(h.Page(2, 2, w).mode, BadBlockMgr::DATA_MODE_IMAGE);
}

TEST(MtkFileTrans, FileSystemBadBlockBudget) {
  // 2 regions, 485 blocks: 3 bad blocks pass, a fourth fails the socket.
  SchemeHarness h(Device());
  SetLayout(h, 485);
  Create(h);
  ASSERT_FALSE(h.PowerUp({{{41, 42, 43}, {41, 42, 43, 300}, {}, {}}}));
  ASSERT_EQ(h.SocketFails().size(), 1u);
  EXPECT_EQ(h.SocketFails()[0].dutMask, 2u);
  const auto log = h.EventLog();
  EXPECT_NE(std::find(log.begin(), log.end(),
                      "Found too many bad blocks in FS area: 4, on DUT3, max allowed is 3 "),
            log.end());
}

TEST(MtkFileTrans, ImageFaultsFailSocketsOrRaise) {
  {
    SCOPED_TRACE("an allocation value past the regions' capacity");
    SchemeHarness h(Device());
    std::vector<uint32_t> alloc(300);
    for (uint32_t k = 0; k < 300; ++k) alloc[k] = k;
    alloc[299] = 488;
    SetLayout(h, 300, alloc);
    Create(h);
    // Every socket fails; the last SocketFail is answered 0 (none left).
    EXPECT_TRUE(h.PowerUp({{{}, {}, {}, {}}}));
    EXPECT_EQ(h.SocketFails().size(), 4u);
    const auto log = h.EventLog();
    EXPECT_NE(std::find(log.begin(), log.end(),
                        "FS block 299 allocation 488 exceeds the FS area, on DUT4 "),
              log.end());
  }
  {
    SCOPED_TRACE("a code block pushed into the file system");
    SchemeHarness h(Device());
    SetPartitions(h, {{0, 4, 1, 0}, {4, 36, 1, 1}, {40, 512, 0, 10}}, kKeys);
    PutWords(h, BlockOffset(h, 52), std::vector<uint32_t>(10, 0));
    Create(h);
    ASSERT_FALSE(h.PowerUp({{{}, {7}, {}, {}}}));
    ASSERT_EQ(h.SocketFails().size(), 1u);
    EXPECT_EQ(h.SocketFails()[0].dutMask, 2u);
    const auto log = h.EventLog();
    EXPECT_NE(std::find(log.begin(), log.end(), "FS Image start after 40, on DUT3, currently 40 "),
              log.end());
  }
  {
    SCOPED_TRACE("an image that ends before its allocation table");
    SchemeHarness h(Device(342));
    SetPartitions(h, {{0, 4, 1, 0}, {4, 6, 1, 1}, {10, 20, 1, 1}, {40, 512, 0, 300}}, kKeys);
    Create(h);
    bbmtest::ExpectErrorCode(SchemeHarness::Raised([&] { h.PowerUp({{{}, {}, {}, {}}}); }), 553);
  }
}

TEST(MtkFileTrans, RefusesSettings) {
  struct Case {
    const char* name;
    std::vector<Part> parts;
    std::string text;
  };
  const Case cases[] = {
      {"start past the device", {{601, 1, 0, 0}}, "Partition Address exceeds device size."},
      {"code partition past the device", {{0, 4, 1, 0}, {4, 597, 1, 0}},
       "Partition Address exceeds device size."},
      {"file system past the device", {{0, 4, 1, 0}, {100, 512, 0, 0}},
       "Partition Address exceeds device size."},
      {"more file-system blocks than regions hold", {{0, 4, 1, 0}, {40, 512, 0, 489}},
       "File system blocks exceed what its regions hold."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SchemeHarness h(Device());
    SetPartitions(h, c.parts, kKeys);
    ExpectError(SchemeHarness::Raised([&] { h.Create(kId); }), 553, c.text);
  }
  {
    SchemeHarness h(Device());
    SetPartitions(h, {{600, 0, 1, 0}}, kKeys);  // a start at the device end passes
    h.Create(kId);
  }
  SchemeHarness h(Device());
  SetPartitions(h, {}, kKeys);
  h.ClearFeature("MTK Partition 16 MFlag");
  ExpectError(SchemeHarness::Raised([&] { h.Create(kId); }), 553,
              "Missing parameter: MTK Partition 16 MFlag");
}

}  // namespace
}  // namespace mtktest
