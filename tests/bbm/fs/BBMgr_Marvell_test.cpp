// The partition scheme with the fixed mark record and one flag commit (ID 105).
#include <gtest/gtest.h>

#include "tests/bbm/bbm_test_util.h"
#include "tests/bbm/partition/partition_test_util.h"

namespace bbmtest {
namespace {

constexpr uint32_t kId = 105;

// The data fills blocks 0 to 89, so the flagged range starts at 90, though the partition itself
// runs to 99.
TEST(Marvell, SkipsBadBlocksInsideThePartitionAndFlagsTheRestWithOneCommit) {
  SchemeHarness h(ThinDevice());
  SetPartitions(h, {{0, 99, 90}});
  BadBlockMgr& s = h.Create(kId);
  // Partitions 2 to 16 unused: from the device end down to partition 1's
  // data end, then a single commit.
  EXPECT_EQ(FlagTrace(h), (std::vector<std::string>{"2047-90:0", "|"}));
  EXPECT_EQ(s.NumBlocksProgGet(), 2048u);

  BadBlocks bad;
  // Two bad blocks fit the ten spare ones (100 blocks less 90 of data), so socket 0 passes.
  // Logical 3 steps over 3 and 4 to 5, and the shift of two stays: 98 and 99 land on 100 and 101,
  // behind the partition's end.
  bad[0] = {3, 4};
  for (uint32_t b = 40; b < 51; ++b) bad[1].push_back(b);  // eleven: one more than the spare
  ASSERT_FALSE(h.PowerUp(bad));
  struct Case {
    uint32_t logical, phys0;
  } const cases[] = {{0, 0}, {2, 2}, {3, 5}, {97, 99}, {98, 100}, {99, 101}};
  for (const auto& c : cases) EXPECT_EQ(h.Translate(c.logical)[0], c.phys0) << c.logical;
  // Socket 2 has no bad blocks, so it keeps the identity.
  EXPECT_EQ(h.Translate(3)[2], 3u);
  // Outside every partition: no block.
  EXPECT_EQ(h.Translate(100)[0], 0xFFFFFFFFu);

  // Only socket 1 fails: its mask is 1 << 1 = 2, and the log calls it DUT3.
  ASSERT_EQ(h.SocketFails().size(), 1u);
  EXPECT_EQ(h.SocketFails()[0].dutMask, 2u);
  EXPECT_TRUE(LogHasLine(h, "Not enough blocks in partition 0 on DUT3 "));
  EXPECT_EQ(RecordOf(s), Record(7, {{0, 1}, {5, 1}}));
  EXPECT_EQ(h.DestructorOutput(),
            "BBMgr_Marvell: dtor\nBBMgr_Qualcomm: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n");
}

TEST(Marvell, SixteenUsedPartitionsFlagTheirGapsButNoTail) {
  SchemeHarness h(ThinDevice());
  std::vector<Part> parts;
  // Partition index p holds data in 10p+5 to 10p+12, leaving 10p+13 and 10p+14 as its gap.
  for (uint32_t p = 0; p < 16; ++p) parts.push_back({10 * p + 5, 10 * p + 14, 8});
  SetPartitions(h, parts);
  h.Create(kId);
  std::vector<std::string> want;
  // The body sees p from 15 down to 1 and names the gap before partition index p: 15 gives
  // "154-153:0". The blocks behind the last data, from 163 on, are not expected.
  for (uint32_t p = 16; p-- > 1;) {
    want.push_back(std::to_string(10 * p + 4) + "-" + std::to_string(10 * p + 3) + ":0");
  }
  want.push_back("4-0:0");
  want.push_back("|");
  EXPECT_EQ(FlagTrace(h), want);
}

TEST(Marvell, RecordByBusWidthAndRefusedSettings) {
  SchemeGeometry bus8 = ThinDevice();
  bus8.dev_width = 8;
  SchemeHarness h8(bus8);
  SetPartitions(h8, {{0, 99, 90}});
  EXPECT_EQ(RecordOf(h8.Create(kId)), Record(7, {{0, 3}, {5, 3}}));
  h8.Destroy();

  // Ends are inclusive and blocks count from 0, so 2047 is the highest end that fits.
  struct Case {
    const char* name;
    std::vector<Part> parts;
    uint32_t code;
    const char* text;
  } const cases[] = {
      {"an end past the device", {{0, 2049, 90}}, 553, "Partition End Address exceeds device size."},
      {"an end on the device size", {{2000, 2048, 9}}, 553,
       "Partition End Address exceeds device size."},
      {"partitions out of order", {{100, 199, 90}, {0, 99, 90}}, 553, "Partition overlap."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SchemeHarness h(ThinDevice());
    SetPartitions(h, c.parts);
    ExpectError(SchemeHarness::Raised([&] { h.Create(kId); }), c.code, c.text);
  }
  SchemeHarness h(ThinDevice());
  SetPartitions(h, {{0, 99, 90}});
  // Partition 3 is unused here, yet its setting must still exist.
  h.ClearFeature("QMP Partition 3 End");
  ExpectError(SchemeHarness::Raised([&] { h.Create(kId); }), 553,
              "Missing parameter: QMP Partition 3 End");
}

}  // namespace
}  // namespace bbmtest
