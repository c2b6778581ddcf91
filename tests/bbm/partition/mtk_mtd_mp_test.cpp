// The packed-partition scheme: ID 213.
#include <gtest/gtest.h>

#include "tests/bbm/bbm_test_util.h"
#include "tests/bbm/partition/partition_test_util.h"

namespace bbmtest {
namespace {

// Partitions are given by byte address and byte size, while their data sit packed one after
// another in the image. The tests check how creation turns the bytes into blocks and assigns image
// blocks, then how a translation finds the partition of an image block and skips bad blocks from
// there. Creation errors carry code 553, translation errors code 40.
constexpr uint32_t kBlock = 262144;  // main-area bytes of a block of the device

// A null pointer leaves the key unset, which is not the same as 0: a partition with no start key
// counts as unused.
void SetPart(SchemeHarness& h, uint32_t p, const uint32_t* start, const uint32_t* size) {
  const std::string prefix = "Partition " + std::to_string(p) + " ";
  if (start != nullptr) h.SetFeature(prefix + "Physical Start", *start);
  if (size != nullptr) h.SetFeature(prefix + "Data Size", *size);
}

// Partition 0: block 0, two blocks of data; partition 1: block 10, three.
void TwoPartitions(SchemeHarness& h) {
  const uint32_t start0 = 0, size0 = 2 * kBlock, start1 = 10 * kBlock, size1 = 3 * kBlock;
  SetPart(h, 0, &start0, &size0);
  SetPart(h, 1, &start1, &size1);
}

TEST(MtkPackedPartitions, PackedPartitionsTranslateByTheSkipRuleFromBlockZero) {
  SchemeHarness h;
  TwoPartitions(h);
  BadBlockMgr& s = h.Create(213);
  EXPECT_TRUE(LogHasLine(h, "Partition #0: PhyStartBlock#0, DataStartBlock#0, DataBlocks#2"));
  EXPECT_TRUE(LogHasLine(h, "Partition #1: PhyStartBlock#10, DataStartBlock#2, DataBlocks#3"));
  EXPECT_TRUE(LogHasLine(h, "Please note FW >= 5.35.00 required!!!!"));
  // Image blocks 0-1 are partition 0's and 2-4 partition 1's, so 5 is the first without data. Used
  // blocks get no flag call at all.
  EXPECT_EQ(FlagTrace(h), (std::vector<std::string>{"5-2047:0", "|"}));
  EXPECT_EQ(s.NumBlocksProgGet(), 2048u);
  ASSERT_FALSE(h.PowerUp({{{}, {1}, {}, {}}}));
  // Image block 3 is the second of partition 1: 10 + (3 - 2) = 11. Socket 1 lands on 12 because
  // its bad block 1 counts too, although it lies below the partition.
  EXPECT_EQ(h.Translate(3), (Phys{11, 12, 11, 11}));
  EXPECT_EQ(h.Translate(1), (Phys{1, 2, 1, 1}));
  h.ClearDebugOutput();
  ExpectError(SchemeHarness::Raised([&] { h.Translate(5); }), 40, "");
  EXPECT_TRUE(DebugHas(h, "blk = #5, doesn't belongs to any partition!\n"));
  EXPECT_EQ(h.DestructorOutput(), "BBMgr_MTK_MTD_MP: dtor\nBadBlockMgr: dtor\n");
}

TEST(MtkPackedPartitions, SizesRoundDownAndUnusedPartitionsStillTakeImageBlocks) {
  SchemeHarness h;
  // 300000 / 262144 rounds down to block 1, and a size one byte short of a block gives 0 data
  // blocks, so partition 1 also starts at image block 0.
  const uint32_t start0 = 300000, size0 = kBlock - 1, start1 = 10 * kBlock, size1 = kBlock,
                 size2 = kBlock, start3 = 20 * kBlock, size3 = kBlock;
  SetPart(h, 0, &start0, &size0);
  SetPart(h, 1, &start1, &size1);
  SetPart(h, 2, nullptr, &size2);
  SetPart(h, 3, &start3, &size3);
  h.Create(213);
  EXPECT_TRUE(LogHasLine(h, "Partition #0: PhyStartBlock#1, DataStartBlock#0, DataBlocks#0"));
  EXPECT_TRUE(LogHasLine(h, "Partition #1: PhyStartBlock#10, DataStartBlock#0, DataBlocks#1"));
  EXPECT_TRUE(LogHasLine(h, "Partition #3: PhyStartBlock#20, DataStartBlock#2, DataBlocks#1"));
  for (const std::string& l : h.EventLog()) EXPECT_EQ(l.find("Partition #2"), std::string::npos);
  // Image block 1 is partition 2's and belongs to no used partition.
  EXPECT_EQ(FlagTrace(h), (std::vector<std::string>{"1:0", "3-2047:0", "|"}));
  ASSERT_FALSE(h.PowerUp({}));
  EXPECT_EQ(h.Translate(0)[0], 10u);
  // Partition 2's size took image block 1, hence partition 3 begins at image block 2.
  EXPECT_EQ(h.Translate(2)[0], 20u);
  ExpectErrorCode(SchemeHarness::Raised([&] { h.Translate(1); }), 40);
}

TEST(MtkPackedPartitions, TheDeviceEndAndRefusedRanges) {
  {
    // Partition 0's last block is the device's; a bad block below it
    // pushes it past the end.
    SchemeHarness h;
    const uint32_t start = 2040u * kBlock, size = 8 * kBlock;
    SetPart(h, 0, &start, &size);
    h.Create(213);
    ASSERT_FALSE(h.PowerUp({{{}, {}, {}, {2041}}}));
    // Image block 7 is 2040 + 7 = 2047, and the skip of 2041 makes it 2048 on socket 3. Mask 0x7
    // leaves that socket inactive; the error is raised all the same, and the range line is
    // printed.
    h.SetActiveSockets(0x7);
    h.ClearDebugOutput();
    ExpectError(SchemeHarness::Raised([&] { h.Translate(7); }), 40, "");
    EXPECT_TRUE(DebugHas(
        h, "blk = #7, dut = #3, translated_block_nums#2048 OVER RANGE as >= #2048 blcks\n"));
    h.SetActiveSockets(0xF);
    h.ClearDebugOutput();
    ExpectError(SchemeHarness::Raised([&] { h.Translate(7); }), 40, "");
    // With socket 3 active the error code is the same but the range line is absent.
    EXPECT_FALSE(DebugHas(h, "OVER RANGE"));
  }
  struct Case {
    const char* name;
    // Byte values, written as multiples of a block. Blocks 10-13 and 8-10 share block 10 and are
    // refused; 10-13 and 8-9 merely touch and pass, so the order of the partitions does not
    // matter.
    uint32_t start0, size0, start1, size1;
    const char* text;
  } const cases[] = {
      {"past the device", 2047 * kBlock, 2 * kBlock, 0, 0, "Partition data exceed device size."},
      {"overlapping", 0, 4 * kBlock, 3 * kBlock, kBlock, "Partition overlap."},
      {"overlapping out of order", 10 * kBlock, 4 * kBlock, 8 * kBlock, 3 * kBlock,
       "Partition overlap."},
      {"apart out of order", 10 * kBlock, 4 * kBlock, 8 * kBlock, 2 * kBlock, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SchemeHarness h;
    SetPart(h, 0, &c.start0, &c.size0);
    SetPart(h, 1, &c.start1, &c.size1);
    const auto err = SchemeHarness::Raised([&] { h.Create(213); });
    if (c.text == nullptr) {
      ExpectNoError(err);
    } else {
      ExpectError(err, 553, c.text);
    }
  }
}

}  // namespace
}  // namespace bbmtest
