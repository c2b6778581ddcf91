// "Skip_iMX51_2Kpage" (ID 197): partitions in main-area bytes and the host
// flags they give, the two table pages with their bitmap, signatures and
// BCH code, and the refusals.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bbm/ecc/Mx51Bch.h"
#include "tests/bbm/partition/partition_test_util.h"
#include "tests/bbm/tables/table_scheme_util.h"

namespace bbmtest {
namespace {

// Checks how byte-addressed partitions turn into block flags, and what the scheme puts on the last
// two blocks of each socket. Features are set before Create, because the scheme reads and
// validates them there; PowerUp then supplies the bad-block lists from which the tables are built.
// Expected table pages are built by a helper and compared with both the programmed devices and
// single page requests. The refusal cases check the error code and text raised from Create.
constexpr uint32_t kId = 197;
// Device size in blocks for most tests. The mirror table belongs on block D - 2 and the main table
// on D - 1.
constexpr uint32_t D = 64;

SchemeGeometry TwoK(uint8_t width, uint32_t blocks = D, uint32_t ppb = 4) {
  SchemeGeometry g;
  g.dev_blocks = blocks;
  g.image_blocks = blocks;
  g.pages_per_blk = ppb;
  g.blk_bad_max = 4;
  g.dev_width = width;
  // Both widths give 2048 + 64 bytes per page, as 16-bit sizes count words: (1024 + 32) * 2 =
  // 2112. One expected table page therefore serves both.
  g.page_size = width == 8 ? 2048 : 1024;
  g.spare_size = width == 8 ? 64 : 32;
  return g;
}

// Partitions in bytes; B = main-area bytes per block.
void SetSmp(SchemeHarness& h, const std::vector<Part>& parts) {
  // The feature names count partitions from 1. End is the last byte inside the partition, so eight
  // blocks from 0 end at 8 * B - 1.
  h.SetFeature("SMP Partition Number", static_cast<uint32_t>(parts.size()));
  for (size_t p = 0; p < parts.size(); ++p) {
    const std::string prefix = "SMP Partition " + std::to_string(p + 1) + " ";
    h.SetFeature(prefix + "Start", parts[p].start);
    h.SetFeature(prefix + "End", parts[p].end);
    h.SetFeature(prefix + "Length", parts[p].length);
  }
}

// Lengths round up to whole blocks: 2 * B + 1 bytes enable three blocks, and a length of 1 enables
// one. Blocks behind the last partition are disabled up to the tables, while those before or
// between partitions get no flag call. The table blocks are enabled last; in the third case 1-63
// is disabled first, and the reverse order would leave 62 and 63 off.
TEST(SkipIMx51_2K, PartitionFlags) {
  const uint32_t B = 4 * 2048;
  struct Case {
    const char* name;
    SchemeGeometry geometry;
    std::vector<Part> parts;
    std::vector<std::string> trace;
  } const cases[] = {
      {"one partition of 2048 blocks of 64 pages", TwoK(8, 2048, 64), {{0, 0x7FFFFFF, 0x100000}},
       {"0-7:1", "8-2045:0", "2046-2047:1", "|"}},
      {"two partitions and a gap", TwoK(8), {{0, 8 * B - 1, 2 * B + 1}, {10 * B, 20 * B - 1, B}},
       {"0-2:1", "3-7:0", "10:1", "11-61:0", "62-63:1", "|"}},
      {"a partition up to the last block", TwoK(8), {{0, D * B - 1, B}},
       {"0:1", "1-63:0", "62-63:1", "|"}},
      {"an end inside a block ends the block before", TwoK(16), {{B, 3 * B + 5, 1}},
       {"1:1", "2-61:0", "62-63:1", "|"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SchemeGeometry g = c.geometry;
    g.image_blocks = 1;  // the scheme reads nothing from the image
    SchemeHarness h(g);
    SetSmp(h, c.parts);
    h.Create(kId);
    EXPECT_EQ(FlagTrace(h), c.trace);
  }
}

// The table page socket s should carry: bitmap of its list, signature,
// version, code.
std::vector<uint8_t> TablePage(const std::vector<uint32_t>& bad, bool mirror) {
  // Each block has two bits, four blocks to a byte, and 00 marks it bad. Block 9 is in byte 2 at
  // bits 2 and 3, giving 0xF3; block 63 is in byte 15 at bits 6 and 7, giving 0x3F.
  std::vector<uint8_t> page(2112, 0xFF);
  for (uint32_t b : bad) page[b / 4] = static_cast<uint8_t>(page[b / 4] & ~(3u << (2 * (b % 4))));
  // The mirror differs from the main table in its signature, which is spelled backwards; the
  // bitmap and version are the same.
  const char* sig = mirror ? "1tbB" : "Bbt0";
  std::memcpy(&page[512], sig, 4);
  page[516] = 0x01;
  // The code goes in last, computed from the finished page, and takes bytes 520 to 527. Bytes 517
  // to 519 stay 0xFF.
  ECC_Skip_iMX51_8BYTE(page.data(), &page[520]);
  return page;
}

TEST(SkipIMx51_2K, TablePagesOnTheLastTwoBlocks) {
  const uint32_t B = 4 * 2048;
  // Socket 3 has block 63 bad, which is itself a table block. Its main table is still expected
  // there, with 63 listed in it.
  const BadBlocks bad = {{{}, {4, 5, 6, 7}, {4, 6}, {9, 63}}};
  for (uint8_t width : {8, 16}) {
    SCOPED_TRACE(testing::Message() << int(width) << "-bit");
    SchemeHarness h(TwoK(width));
    // Forty blocks hold 30 blocks of data. Socket 1 loses four of them to bad blocks and still has
    // 36, so every logical block below 30 finds a place.
    SetSmp(h, {{0, 40 * B - 1, 30 * B}});
    h.Create(kId);
    ASSERT_FALSE(h.PowerUp(bad));
    const auto dev = ProgramDevices(h);
    for (uint32_t s = 0; s < 4; ++s) {
      SCOPED_TRACE(testing::Message() << "socket " << s);
      EXPECT_EQ(dev[s].at(D - 2)[0], TablePage(bad[s], true));
      EXPECT_EQ(dev[s].at(D - 1)[0], TablePage(bad[s], false));
      // Page 1 is compared because it lies behind the table page of a block and carries plain
      // image data, found wherever the translation sent the logical block.
      for (uint32_t L = 0; L < 30; ++L) {
        EXPECT_EQ(dev[s].at(h.Translate(L)[s])[1], ImagePage(h, L, 1)) << "logical " << L;
      }
      EXPECT_EQ(dev[s].size(), 32u) << "the 30 data blocks and the two tables";
    }
    // Worked bytes that check the helper itself: blocks 4 to 7 fill byte 1, so all four bad give
    // 0x00, while 4 and 6 clear bits 0-1 and 4-5 and give 0xCC.
    EXPECT_EQ(TablePage(bad[1], true)[1], 0x00);
    EXPECT_EQ(TablePage(bad[2], true)[1], 0xCC);
    // A socket without bad blocks: the code of an empty table.
    const std::vector<uint8_t> empty = TablePage({}, false);
    EXPECT_EQ(std::vector<uint8_t>(empty.begin() + 520, empty.begin() + 528),
              std::vector<uint8_t>(dev[0].at(D - 1)[0].begin() + 520, dev[0].at(D - 1)[0].begin() + 528));

    // The next devices' tables hold their own lists only.
    h.PowerDown();
    // Socket 1 had four bad blocks and now has none, and socket 2 drops block 4, so its byte 1
    // goes from 0xCC to 0xCF. Bits left over from the first round would show in either page.
    ASSERT_FALSE(h.PowerUp({{{}, {}, {6}, {}}}));
    ImagePageInfo w = h.WholeImage();
    const PageData p = h.Page(D - 1, 0, w);
    EXPECT_EQ(std::vector<uint8_t>(p.data[1], p.data[1] + 2112), TablePage({}, false));
    EXPECT_EQ(std::vector<uint8_t>(p.data[2], p.data[2] + 2112), TablePage({6}, false));
  }
}

TEST(SkipIMx51_2K, TablesBeforeTheFirstReportAreEmptyTables) {
  SchemeHarness h(TwoK(8));
  SetSmp(h, {{0, 8 * 8192 - 1, 8192}});
  // No PowerUp follows, so no bad-block list has arrived when the page is requested. Only page 0
  // of a table block comes from the scheme; page 1 is the image's.
  h.Create(kId);
  ImagePageInfo w = h.WholeImage();
  const PageData p = h.Page(D - 2, 0, w);
  ASSERT_EQ(p.mode, BadBlockMgr::DATA_MODE_SCHEME);
  EXPECT_EQ(std::vector<uint8_t>(p.data[3], p.data[3] + 2112), TablePage({}, true));
  EXPECT_EQ(h.Page(D - 2, 1, w).mode, BadBlockMgr::DATA_MODE_IMAGE);
}

TEST(SkipIMx51_2K, Refusals) {
  const uint32_t B = 4 * 2048;
  struct Case {
    const char* name;
    SchemeGeometry geometry;
    std::function<void(SchemeHarness&)> setup;
    uint32_t code;
    std::string text;
  };
  const auto parts = [](std::vector<Part> p) {
    return [p](SchemeHarness& h) { SetSmp(h, p); };
  };
  // Sets the number alone, so a count of 1 passes the range check and then fails on the first
  // partition key.
  const auto count = [](uint32_t n) {
    return [n](SchemeHarness& h) { h.SetFeature("SMP Partition Number", n); };
  };
  // One block too many: 512 bitmap bytes with four blocks each cover 2048.
  SchemeGeometry big = TwoK(8, 2049, 1);
  big.image_blocks = 1;
  const Case cases[] = {
      {"no partition number", TwoK(8), nullptr, 553, "Missing parameter: SMP Partition Number"},
      {"no partitions", TwoK(8), count(0), 553, "Partition Number is invalid value."},
      {"17 partitions", TwoK(8), count(17), 553, "Partition Number is invalid value."},
      {"a missing key", TwoK(8), count(1), 553, "Missing parameter: SMP Partition 1 Start"},
      {"end past the device", TwoK(8), parts({{0, (D + 1) * B - 1, B}}), 553,
       "Partition End Address exceeds device size."},
      {"end below one block", TwoK(8), parts({{0, B - 2, 1}}), 553,
       "Partition End Address is invalid value."},
      {"data into the unmapped top", TwoK(8), parts({{0, 62 * B - 1, 61 * B}}), 553,
       "Partition Length is invalid value."},
      {"the module's device", SchemeGeometry(), parts({{0, 131072 * 2 - 1, 1}}), 40, ""},
      {"more blocks than the bitmap holds", big, parts({{0, 2048 - 1, 1}}), 553,
       "Device size does not fit the bad block table."},
      {"a mark offset past the spare area", TwoK(8),
       [](SchemeHarness& h) { h.SetFeature("Bad Block Marker Offset", 64); }, 553,
       "Bad Block Marker Offset is out of range."},
  };
  // An end of B - 2 leaves no complete block, hence its refusal. The mark offset case sets no
  // partitions and still expects the offset's error, so that check has to come before the
  // partition number is read.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SchemeGeometry g = c.geometry;
    g.image_blocks = 1;
    SchemeHarness h(g);
    if (c.setup) c.setup(h);
    ExpectError(SchemeHarness::Raised([&] { h.Create(kId); }), c.code, c.text);
  }
  // The last block's last byte is a valid end; the last spare byte a valid
  // mark offset.
  SchemeHarness h(TwoK(8));
  SetSmp(h, {{0, D * B - 1, B}});
  h.SetFeature("Bad Block Marker Offset", 63);
  ExpectNoError(SchemeHarness::Raised([&] { h.Create(kId); }));
  EXPECT_EQ(h.MarkOffset(), 63u);
}

}  // namespace
}  // namespace bbmtest
