// "MTK WCT/SE2/CS5 Style" (ID 178): settings and feature modes, FMD 4 and
// FMD 5 maps, the replacement records and every generated page, built in
// the device byte stream of the 16-bit bus.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ByteOrder.h"
#include "bbm/fs/BBMgr_MTK_WCT.h"
#include "tests/bbm/bbm_test_util.h"
#include "tests/bbm/fs/mtk_test_util.h"

namespace mtktest {
namespace {

using bbmtest::ExpectError;
using bbmtest::Phys;

constexpr uint32_t kId = 178;
const std::vector<std::string> kKeys = {"Start", "Size", "Attribute", "Max Blks"};
constexpr uint32_t kMain = 4096;
constexpr uint32_t kPageBytes = 4224;

SchemeGeometry Device(uint32_t blocks) {
  SchemeGeometry g;
  g.dev_blocks = blocks;
  g.image_blocks = blocks;
  g.pages_per_blk = 4;
  return g;
}

// The device byte stream (16-bit words exchanged) of image bytes.
std::vector<uint8_t> Stream(const uint8_t* p, size_t n) {
  std::vector<uint8_t> out(n);
  for (size_t i = 0; i < n; ++i) out[i] = p[i ^ 1];
  return out;
}

uint64_t MainToImage(uint64_t pos) { return pos + (pos / kMain) * (kPageBytes - kMain); }

// A little-endian u32 of the device stream at image offset (or main-area
// position) `at`.
void PutWord(SchemeHarness& h, uint64_t at, uint32_t v, bool mainArea = false) {
  for (uint32_t j = 0; j < 4; ++j) {
    const uint64_t o = mainArea ? MainToImage(at + j) : at + j;
    h.Image()[o ^ 1] = static_cast<uint8_t>(v >> (8 * j));
  }
}

uint32_t StreamWord(const uint8_t* page, uint32_t at) {
  const std::vector<uint8_t> b = Stream(page + (at & ~1u), 6);
  return byteorder::LoadLe32(b.data() + (at & 1u));
}

// An FMD 5 region at image block `block`: header words and block list.
void PutRegion(SchemeHarness& h, uint32_t block, uint32_t a, uint32_t groups,
               uint32_t data, uint32_t reserved, uint32_t tableBytes,
               const std::vector<uint32_t>& entries) {
  const uint64_t at = BlockOffset(h, block);
  const uint32_t words[8] = {a, groups, static_cast<uint32_t>(entries.size()), data, 0, reserved,
                             0, tableBytes};
  for (uint32_t k = 0; k < 8; ++k) PutWord(h, at + 4 * k, words[k]);
  for (size_t k = 0; k < entries.size(); ++k) PutWord(h, at + 48 + 4 * k, entries[k]);
}

// FMD 5, feature mode 2, five code partitions: 0 (blocks 0-1), 1 (block 2,
// the FOTA block), 2 (3-5, "ENFB"), 3 (6-7, reserved, right after 2), 4
// (8-9, block table). The
// file system at 20: a disk of 30 blocks in two regions, region 0 with one
// leading block, its mapping table at 21 and data 22-29 (entries 0-7 of
// groups 0 and 1, reserved entries from 8), region 1 with its table at 30
// and data 31-49. The code block list (identity) at block 100.
BBMgr_MTK_WCT& CreateFmd5(SchemeHarness& h, uint32_t groups = 2) {
  SetPartitions(h, {{0, 2, 0, 0}, {2, 1, 0, 0}, {3, 3, 1, 0}, {6, 2, 2, 0}, {8, 2, 1, 0}}, kKeys,
                0, 5);
  h.SetFeature("Max Partitions", 5);
  h.SetFeature("FMD Version", 0x500);
  h.SetFeature("Feature set", 2);
  h.SetFeature("FielSystem Start Block", 20);
  h.SetFeature("FielSystem Start Physical Block", 20);
  const uint32_t list = 100 * 4 * kMain;  // main-area position of block 100
  h.SetFeature("Map Table Offset", list);
  PutWord(h, list, 30, true);
  for (uint32_t k = 0; k < 100; ++k) PutWord(h, list + 4 + 4 * k, k, true);
  std::vector<uint32_t> r0;
  for (uint32_t i = 0; i < 8; ++i) r0.push_back((22 + i) << 8 | (i % 2));
  for (uint32_t b : {30u << 8 | 0, 31u << 8 | 1, 20u << 8 | 0, 21u << 8 | 0}) r0.push_back(b);
  PutRegion(h, 20, 1, groups, 8, 8, 2048, r0);
  std::vector<uint32_t> r1;
  for (uint32_t i = 0; i < 19; ++i) r1.push_back((32 + i) << 8);
  r1.push_back(51u << 8);
  r1.push_back(52u << 8);
  PutRegion(h, 30, 0, 1, 19, 19, 16, r1);
  return static_cast<BBMgr_MTK_WCT&>(h.Create(kId));
}

TEST(MtkWct, Fmd5MapsCodeBlocksRegionsAndReplacements) {
  SchemeHarness h(Device(128));
  BBMgr_MTK_WCT& s = CreateFmd5(h);
  EXPECT_EQ(s.m_region_num, 2u);
  EXPECT_EQ(s.m_logical_remap_blk[0].log_blk_num, 21u);
  EXPECT_EQ(s.m_logical_remap_blk[1].log_blk_num, 30u);
  EXPECT_EQ(s.m_logical_remap_blk[0].mapping_table_size, 2048u);
  // The leading block is not programmed; the mapping-table block is.
  EXPECT_EQ(h.Host().BlockFlags().at({1, 20}), 0u);
  EXPECT_EQ(h.Host().BlockFlags().at({1, 21}), 1u);
  // Socket 0: both group-0 blocks above the reserved start bad: no
  // mapping table. Socket 1: data entry 1 (group 1) bad. Socket 2: entry
  // 11 bad. Socket 3: block 3 bad in the code list.
  ASSERT_FALSE(h.PowerUp({{{20, 21}, {23}, {21}, {3}}}));
  ASSERT_EQ(h.SocketFails().size(), 1u);
  EXPECT_EQ(h.SocketFails()[0].dutMask, 1u);
  const auto log = h.EventLog();
  EXPECT_NE(std::find(log.begin(), log.end(),
                      "Found too many bad blocks on DUT4, Can not allocate FS remap block "),
            log.end());
  // Socket 1 takes reserved entry 9, group 1: slot 9 / 2, next slot + 1.
  EXPECT_EQ(h.Translate(23)[1], 31u);
  ASSERT_EQ(s.m_records[1], 1u);
  const BBMgr_MTK_WCT::RemapRec& rec = s.m_RemapRec[1][0];
  EXPECT_EQ(rec.region, 0u);
  EXPECT_EQ(rec.index, 1u);
  EXPECT_EQ(rec.group, 1u);
  EXPECT_EQ(rec.next_slot, 5u);
  EXPECT_EQ(rec.slot, 4u);
  // Mapping tables: the last good group-0 entry.
  EXPECT_EQ(h.Translate(21)[1], 21u);
  EXPECT_EQ(h.Translate(21)[2], 20u);
  EXPECT_EQ(h.Translate(30)[2], 52u);
  EXPECT_EQ(h.Translate(31)[2], 32u);
  // Code: partition 0 by skipping, then the list from the entry after its
  // last block; socket 3's entry 3 is bad, so block 3 takes entry 4.
  // Partition 3 starts right after partition 2: five entries stay free.
  EXPECT_EQ(h.Translate(2)[3], 2u);
  EXPECT_EQ(h.Translate(3)[3], 4u);
  EXPECT_EQ(s.m_dwTableIndex[3][3], 4u);
  EXPECT_EQ(s.m_dwTableIndex[3][5], 6u);
  EXPECT_EQ(s.m_dwTableIndex[3][6], 12u);
  EXPECT_EQ(s.m_dwTableIndex[3][9], 15u);
  EXPECT_EQ(s.m_dwTableIndex[0][6], 11u);
  EXPECT_EQ(s.m_dwTableIndex[3][0], 0xFFFFFFFFu);
}

// A bad data block whose group runs out of reserved entries fails its
// socket; a replacement that is bad itself takes the next one, and the
// reserved entries it used are no longer open to the mapping table.
TEST(MtkWct, Fmd5ReplacementSearchEnds) {
  SchemeHarness h(Device(128));
  BBMgr_MTK_WCT& s = CreateFmd5(h);
  ASSERT_FALSE(h.PowerUp({{{22, 30, 20, 21}, {22, 30}, {}, {}}}));
  ASSERT_EQ(h.SocketFails().size(), 2u);
  EXPECT_EQ(h.SocketFails()[0].dutMask, 1u);
  EXPECT_EQ(h.SocketFails()[1].dutMask, 2u);
  const auto log = h.EventLog();
  EXPECT_NE(std::find(log.begin(), log.end(),
                      "Found too many bad blocks on DUT4, no replacement for FS block 22 "),
            log.end());
  EXPECT_NE(std::find(log.begin(), log.end(),
                      "Found too many bad blocks on DUT3, Can not allocate FS remap block "),
            log.end());
  // Socket 1: entry 8 (block 30) is bad too, so block 22 ends on entry 10.
  EXPECT_EQ(s.m_dwBlockMap[1][22], 20u);
  EXPECT_EQ(s.m_records[1], 2u);
  EXPECT_EQ(s.m_RemapRec[1][1].slot, 5u);
}

TEST(MtkWct, Fmd5Pages) {
  SchemeHarness h(Device(128));
  BBMgr_MTK_WCT& s = CreateFmd5(h);
  ASSERT_FALSE(h.PowerUp({{{}, {23}, {}, {3}}}));
  ImagePageInfo w = h.WholeImage();
  const auto& image = h.Image();

  // The list header: the signature in the device stream, so its characters
  // sit pair-exchanged in the buffer; the spare is the image's.
  const bbmtest::PageData header = h.Page(2, 0, w);
  ASSERT_EQ(header.mode, BadBlockMgr::DATA_MODE_SCHEME);
  EXPECT_EQ(header.data[0][0], 'T');
  EXPECT_EQ(header.data[0][1], 'M');
  const std::vector<uint8_t> sig = Stream(header.data[0], 32);
  EXPECT_EQ(std::string(sig.begin(), sig.begin() + 31), "MTK_FOTA_SUPER_BLOCK_HEADER_V01");
  EXPECT_TRUE(std::equal(header.data[0] + 32, header.data[0] + kPageBytes,
                         image.begin() + BlockOffset(h, 2) + 32));

  // The space page of mode 2 with five partitions: count 3, partitions 2
  // to 4, 0xFF at 128-143, the checksum.
  const uint8_t* space = h.Page(2, 1, w).data[3];
  const uint32_t* index = s.m_dwTableIndex[3];
  EXPECT_EQ(StreamWord(space, 4), 3u);
  const uint32_t records[] = {index[3], index[5], index[5], index[6], index[7], index[7],
                              index[8], index[9], index[9]};
  for (uint32_t k = 0; k < 9; ++k) EXPECT_EQ(StreamWord(space, 8 + 4 * k), records[k]) << k;
  for (uint32_t at = 44; at < 128; at += 4) EXPECT_EQ(StreamWord(space, at), 0u) << at;
  for (uint32_t at = 128; at < 144; at += 4) EXPECT_EQ(StreamWord(space, at), 0xFFFFFFFFu);
  uint32_t sum = 0;
  for (uint32_t at = 0; at < 268; at += 4) sum += StreamWord(space, at);
  EXPECT_EQ(StreamWord(space, 268), sum);

  // The list page: partitions 2 to 11, "ENFB" / "RESB", count N - 2.
  const uint8_t* list = h.Page(2, 2, w).data[3];
  EXPECT_EQ(StreamWord(list, 8), index[3]);
  EXPECT_EQ(StreamWord(list, 24), index[6]);
  EXPECT_EQ(StreamWord(list, 40), index[8]);
  EXPECT_EQ(StreamWord(list, 56), 0u);
  const std::vector<uint8_t> tags = Stream(list, 32);
  EXPECT_EQ(std::string(tags.begin() + 12, tags.begin() + 16), "ENFB");
  EXPECT_EQ(std::string(tags.begin() + 28, tags.begin() + 32), "RESB");
  EXPECT_EQ(StreamWord(list, 160), 3u);

  // Mode 2's block tables start at partition 3: partition 4's holds Size
  // entries from the block after its first (block 10 belongs to none);
  // partition 2's "ENFB" block keeps the image.
  const uint8_t* table = h.Page(8, 0, w).data[3];
  EXPECT_EQ(StreamWord(table, 0), index[9]);
  EXPECT_EQ(StreamWord(table, 4), 0xFFFFFFFFu);
  EXPECT_EQ(StreamWord(table, 8), StreamWord(&image[BlockOffset(h, 8)], 8));
  EXPECT_EQ(h.Page(8, 1, w).mode, BadBlockMgr::DATA_MODE_IMAGE);
  EXPECT_EQ(h.Page(3, 0, w).mode, BadBlockMgr::DATA_MODE_IMAGE);

  // Region 0's mapping table (2048 bytes, one page): socket 1's record
  // writes slot 4 at table byte 2 and next slot 5 at 2048 - 16 + 2.
  const bbmtest::PageData map = h.Page(21, 0, w);
  ASSERT_EQ(map.mode, BadBlockMgr::DATA_MODE_SCHEME);
  const std::vector<uint8_t> m1 = Stream(map.data[1], kPageBytes);
  EXPECT_EQ(byteorder::LoadLe16(&m1[2]), 4u);
  EXPECT_EQ(byteorder::LoadLe16(&m1[2034]), 5u);
  const std::vector<uint8_t> image21 = Stream(&image[BlockOffset(h, 21)], kPageBytes);
  EXPECT_EQ(m1[4], image21[4]);
  EXPECT_EQ(m1[2036], image21[2036]);
  // The header spare of a 4096-byte page: one sector's code at 0-3.
  EXPECT_EQ(std::vector<uint8_t>(&m1[kMain], &m1[kMain + 4]), Ecc4(m1.data()));
  const std::vector<uint8_t> m0 = Stream(map.data[0], 8);
  EXPECT_EQ(byteorder::LoadLe16(&m0[2]), byteorder::LoadLe16(&image21[2]));
  EXPECT_EQ(h.Page(21, 1, w).mode, BadBlockMgr::DATA_MODE_IMAGE);
  // The leading block maps nowhere: no data.
  EXPECT_EQ(h.Page(20, 0, w).data[0], nullptr);
}

TEST(MtkWct, Fmd4PatternPagesAndCodeModes) {
  // Feature mode 3, partition 0 at 4: blocks 0-3 flagged and unmapped.
  SchemeHarness h(Device(600));
  SetPartitions(h, {{4, 4, 0, 0}, {8, 4, 0, 0}}, kKeys, 0, 2);
  h.SetFeature("Max Partitions", 2);
  h.SetFeature("Feature set", 3);
  h.SetFeature("FielSystem Start Block", 40);
  h.SetFeature("FielSystem Start Physical Block", 40);
  h.SetFeature("FileSystem Physical number of Blocks", 256);
  const uint32_t offset = static_cast<uint32_t>(BlockOffset(h, 60));
  h.SetFeature("Map Table Offset", offset);
  PutWord(h, offset, 10);
  for (uint32_t k = 0; k < 10; ++k) PutWord(h, offset + 4 + 4 * k, k);
  BBMgr_MTK_WCT& s = static_cast<BBMgr_MTK_WCT&>(h.Create(kId));
  EXPECT_EQ(s.m_logical_blk_num, 10u);
  EXPECT_EQ(s.m_region_num, 1u);
  EXPECT_EQ(h.Host().BlockFlags().at({1, 3}), 0u);
  EXPECT_EQ(h.Host().BlockFlags().at({1, 50}), 1u);
  EXPECT_EQ(h.Host().BlockFlags().at({1, 51}), 0u);
  ASSERT_FALSE(h.PowerUp({{{}, {1}, {40}, {}}}));
  // Logical block 4 is skip(0), the first good block from 0.
  EXPECT_EQ(h.Translate(3), (Phys{599, 599, 599, 599}));
  EXPECT_EQ(h.Translate(4), (Phys{0, 0, 0, 0}));
  EXPECT_EQ(h.Translate(5), (Phys{1, 2, 1, 1}));
  EXPECT_EQ(h.Translate(50), (Phys{40, 40, 41, 40}));
  EXPECT_EQ(h.Translate(40), (Phys{41, 41, 42, 41}));
  // The pattern page: the page before the map table, bad count + 12.
  ImagePageInfo w = h.WholeImage();
  const bbmtest::PageData p = h.Page(50, 0, w);
  ASSERT_EQ(p.mode, BadBlockMgr::DATA_MODE_SCHEME);
  const std::vector<uint8_t> pattern =
      Stream(&h.Image()[offset - kPageBytes], kPageBytes);
  const std::vector<uint8_t> page = Stream(p.data[2], kPageBytes);
  EXPECT_EQ(byteorder::LoadLe32(&page[64]), 13u);
  EXPECT_EQ(byteorder::LoadLe32(&page[320]), 13u);
  EXPECT_EQ(page[100], pattern[100]);
  EXPECT_EQ(byteorder::LoadLe32(&page[kMain + 12]), 13u);  // FMD 4 keeps the value
  EXPECT_EQ(std::vector<uint8_t>(&page[kMain], &page[kMain + 4]), Ecc4(page.data()));
  EXPECT_EQ(h.Page(50, 1, w).mode, BadBlockMgr::DATA_MODE_IMAGE);
}

TEST(MtkWct, Fmd4ModeOneLeavesFiveBlocksBeforePartitionThree) {
  SchemeHarness h(Device(64));
  SetPartitions(h, {{0, 2, 0, 0}, {2, 2, 0, 0}, {4, 2, 0, 0}, {6, 2, 0, 0}, {30, 10, 4, 0}},
                kKeys, 0, 5);
  h.SetFeature("Max Partitions", 5);
  h.SetFeature("Feature set", 1);
  BBMgr_MTK_WCT& s = static_cast<BBMgr_MTK_WCT&>(h.Create(kId));
  EXPECT_EQ(s.m_num_code_partitions, 4u);
  EXPECT_TRUE(s.m_FS_Exist);
  // FMD 4 serves no file system in mode 1: every socket fails after its
  // map is built (the last SocketFail answers 0).
  EXPECT_TRUE(h.PowerUp({{{}, {5}, {}, {}}}));
  EXPECT_EQ(h.SocketFails().size(), 4u);
  EXPECT_EQ(h.Translate(5), (Phys{5, 6, 5, 5}));
  EXPECT_EQ(h.Translate(6), (Phys{11, 12, 11, 11}));
  const auto log = h.EventLog();
  EXPECT_NE(std::find(log.begin(), log.end(), "Format 3 does not use FMD4x "), log.end());
}

TEST(MtkWct, RefusesSettingsAndImageHeaders) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, uint32_t>> features;
    std::string text;
  };
  const Case cases[] = {
      {"no partitions", {}, "Image Error: Number of Partitions set to 0."},
      {"more than 16 partitions", {{"Max Partitions", 17}}, "Max Partitions exceeds 16."},
      {"start past the device",
       {{"Max Partitions", 1}, {"MTK Partition 0 Start", 129}},
       "Partition Address exceeds device size."},
      {"U-Image not last",
       {{"Max Partitions", 3}, {"Feature set", 1}, {"FMD Version", 0x500},
        {"MTK Partition 0 Attribute", 16},
        {"MTK Partition 1 Start", 4}, {"MTK Partition 2 Start", 8},
        {"MTK Partition 2 Attribute", 4}},
       "U-Image is not the last code image"},
      {"ex-header past its block",
       {{"Max Partitions", 1}, {"Feature set", 1}, {"Ex-Header Addr", 4 * kMain - 127}},
       "Ex-Header address exceeds its block."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SchemeHarness h(Device(128));
    h.SetFeature("FielSystem Start Block", 0xFFFFFFFFu);
    for (const auto& [name, value] : c.features) h.SetFeature(name, value);
    ExpectError(SchemeHarness::Raised([&] { h.Create(kId); }), 553, c.text);
  }
  {
    SCOPED_TRACE("a region with no replacement groups");
    SchemeHarness h(Device(128));
    ExpectError(SchemeHarness::Raised([&] { CreateFmd5(h, 0); }), 553,
                "FS region header with no replacement groups.");
  }
  {
    SCOPED_TRACE("a region that passes its disk");
    SchemeHarness h(Device(128));
    PutRegion(h, 30, 0, 1, 25, 19, 16, std::vector<uint32_t>(25, 0));
    SetPartitions(h, {{0, 2, 0, 0}}, kKeys, 0, 1);
    h.SetFeature("Max Partitions", 1);
    h.SetFeature("FMD Version", 0x500);
    h.SetFeature("FielSystem Start Block", 20);
    const uint32_t list = 100 * 4 * kMain;
    h.SetFeature("Map Table Offset", list);
    PutWord(h, list, 30, true);
    PutRegion(h, 20, 1, 2, 8, 8, 2048, std::vector<uint32_t>(12, 0));
    ExpectError(SchemeHarness::Raised([&] { h.Create(kId); }), 553,
                "FS region header passes its disk.");
  }
  // No file system: nothing read from the image, no pattern blocks.
  SchemeHarness h(Device(128));
  SetPartitions(h, {{0, 4, 0, 0}}, kKeys, 0, 1);
  h.SetFeature("Max Partitions", 1);
  h.SetFeature("Feature set", 3);
  h.SetFeature("FielSystem Start Block", 0xFFFFFFFFu);
  BBMgr_MTK_WCT& s = static_cast<BBMgr_MTK_WCT&>(h.Create(kId));
  EXPECT_FALSE(s.m_FS_Exist);
  EXPECT_EQ(s.m_FS_Start_L, 128u);
  ASSERT_FALSE(h.PowerUp({{{}, {1}, {}, {}}}));
  EXPECT_EQ(h.Translate(1), (Phys{1, 2, 1, 1}));
}

// Feature mode 1 under FMD 5: the file system is partition 5 (attribute
// bit 2), the FOTA block partition 2's first, the ex-header at main-area
// address P - 64 of blocks 2 and 3 (partition 1), split over pages 0 and 1.
TEST(MtkWct, ModeOneExHeaderPagesAndBootXor) {
  SchemeHarness h(Device(128));
  SetPartitions(h,
                {{0, 2, 0, 0}, {2, 2, 0, 0}, {4, 1, 0, 0}, {5, 2, 0, 0}, {7, 2, 1 | 32, 0},
                 {20, 10, 4, 0}},
                kKeys, 0, 6);
  h.SetFeature("Max Partitions", 6);
  h.SetFeature("FMD Version", 0x500);
  h.SetFeature("Feature set", 1);
  h.SetFeature("Ex-Header Block", 3u << 16 | 2u);
  h.SetFeature("Ex-Header Addr", kMain - 64);
  const uint32_t list = 100 * 4 * kMain;
  h.SetFeature("Map Table Offset", list);
  for (uint32_t k = 0; k < 100; ++k) PutWord(h, list + 4 + 4 * k, k, true);
  std::vector<uint32_t> entries;
  for (uint32_t i = 0; i < 9; ++i) entries.push_back((21 + i) << 8);
  entries.push_back(30u << 8);
  entries.push_back(20u << 8);
  PutRegion(h, 20, 0, 1, 9, 9, 16, entries);
  BBMgr_MTK_WCT& s = static_cast<BBMgr_MTK_WCT&>(h.Create(kId));
  EXPECT_EQ(s.m_num_code_partitions, 5u);
  EXPECT_EQ(s.m_FS_Start_L, 20u);
  ASSERT_FALSE(h.PowerUp({{{}, {}, {}, {}}}));
  // The ex-header record: the image's 128 bytes with partition 1's list
  // indices at 32 and 40 and its last one at 108.
  const uint8_t* ex = s.m_ExHeader[1];
  EXPECT_EQ(byteorder::LoadLe32(ex + 32), s.m_dwTableIndex[1][2]);
  EXPECT_EQ(byteorder::LoadLe32(ex + 40), s.m_dwTableIndex[1][3]);
  EXPECT_EQ(byteorder::LoadLe32(ex + 108), s.m_dwTableIndex[1][3]);
  const std::vector<uint8_t> source = Stream(&h.Image()[BlockOffset(h, 2)], 2 * kPageBytes);
  EXPECT_TRUE(std::equal(ex, ex + 32, source.begin() + kMain - 64));
  EXPECT_TRUE(std::equal(ex + 64, ex + 108, source.begin() + kPageBytes));
  EXPECT_TRUE(std::equal(ex + 112, ex + 128, source.begin() + kPageBytes + 48));
  // Page 0 of both ex-header blocks ends with its first 64 bytes, page 1
  // starts with the rest; other pages keep the image.
  ImagePageInfo w = h.WholeImage();
  for (uint32_t block : {2u, 3u}) {
    const std::vector<uint8_t> p0 = Stream(h.Page(block, 0, w).data[1], kPageBytes);
    const std::vector<uint8_t> p1 = Stream(h.Page(block, 1, w).data[1], kPageBytes);
    EXPECT_TRUE(std::equal(ex, ex + 64, p0.begin() + kMain - 64)) << block;
    EXPECT_TRUE(std::equal(ex + 64, ex + 128, p1.begin())) << block;
    EXPECT_EQ(h.Page(block, 2, w).mode, BadBlockMgr::DATA_MODE_IMAGE);
  }
  // The boot header: slice offset 24 XORed with the record's 32 words.
  uint32_t x = 0;
  for (uint32_t k = 0; k < 128; k += 4) x ^= byteorder::LoadLe32(ex + k);
  const std::vector<uint8_t> boot = Stream(h.Page(0, 0, w).data[1], 512);
  const std::vector<uint8_t> image0 = Stream(&h.Image()[0], 512);
  for (uint32_t k = 0; k < 8; ++k) {
    EXPECT_EQ(byteorder::LoadLe32(&boot[64 * k + 24]), byteorder::LoadLe32(&image0[64 * k + 24]) ^ x);
  }
  // Mode 1's block table of attribute bit 5 starts in page 1.
  EXPECT_EQ(h.Page(7, 0, w).mode, BadBlockMgr::DATA_MODE_IMAGE);
  const std::vector<uint8_t> t1 = Stream(h.Page(7, 1, w).data[1], 8);
  EXPECT_EQ(byteorder::LoadLe32(&t1[0]), s.m_dwTableIndex[1][8]);
  // The list page: record 0 always 0 in mode 1.
  const std::vector<uint8_t> listPage = Stream(h.Page(4, 2, w).data[1], 200);
  EXPECT_EQ(byteorder::LoadLe32(&listPage[8]), 0u);
  EXPECT_EQ(byteorder::LoadLe32(&listPage[24]), s.m_dwTableIndex[1][5]);
  EXPECT_EQ(byteorder::LoadLe32(&listPage[160]), 3u);
}

}  // namespace
}  // namespace mtktest
