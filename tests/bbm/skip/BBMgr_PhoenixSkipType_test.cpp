// "Mixed style Multiple Partition" with ID 203, the two-partition scheme.
#include <gtest/gtest.h>

#include "tests/bbm/skip/skip_style_util.h"

namespace bbmtest {
namespace {

// Tests a scheme with two partitions, each skipping its own bad blocks. The boot partition holds 4
// logical blocks in physical blocks 0 to 7, and the file system starts at physical block 8. Its
// length comes from a setting read at creation, which also publishes the data flags, while the
// spare blocks of each partition are checked against the bad lists at power-up. Both counts stay
// at the full device size, so the flags alone mark where data ends.
const uint32_t kId = 203;
const char* const kFsLength = "Phoenix FileSystem Partition Length";

TEST(PhoenixSkip, DataFlagsCoverTheBootBlocksAndTheFileSystemData) {
  // The last data block is 4 + length - 1. The file system has 2048 - 8 = 2040 physical blocks;
  // the default takes off the reserve of 40, so 4 + 2000 - 1 = 2003. A length of 2040 gives 2043
  // and leaves no spare block.
  struct Case {
    const char* name;
    bool set;
    uint32_t length;
    uint32_t lastData;
  } const cases[] = {
      {"default length leaves the bad-block reserve", false, 0, 2003},
      {"length up to the device end", true, 2040, 2043},
      {"short file system", true, 10, 13},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SchemeHarness h(ThinDevice());
    if (c.set) h.SetFeature(kFsLength, c.length);
    BadBlockMgr& s = h.Create(kId);
    std::vector<std::pair<uint32_t, uint32_t>> want;
    AddFlags(want, 0, c.lastData, 1);
    AddFlags(want, c.lastData + 1, 2047, 0);
    EXPECT_EQ(ProgramFlags(h), want);
    EXPECT_EQ(h.Host().BlockFlagCommits(), 1u);
    EXPECT_EQ(s.NumBlocksProgGet(), 2048u);
    EXPECT_EQ(s.NumBlocksReadGet(), 2048u);
  }
}

TEST(PhoenixSkip, EachPartitionSkipsItsOwnBadBlocks) {
  SchemeHarness h(ThinDevice());
  h.Create(kId);
  ASSERT_FALSE(h.PowerUp({{{}, {1, 9}, {8, 9, 10}, {3}}}));
  // Skips do not carry over the partition border: socket index 3 loses boot block 3, so logical 3
  // moves to 4, yet logical 4 is still block 8. Index 2 has 8, 9 and 10 bad, so logical 4 starts
  // at 11 and logical 2003 becomes 2007 + 3 = 2010.
  struct Case {
    uint32_t logical;
    Phys phys;
  } const cases[] = {
      {0, {0, 0, 0, 0}},     {1, {1, 2, 1, 1}},     {3, {3, 4, 3, 4}},
      {4, {8, 8, 11, 8}},    {5, {9, 10, 12, 9}},   {2003, {2007, 2008, 2010, 2007}},
  };
  for (const Case& c : cases) EXPECT_EQ(h.Translate(c.logical), c.phys) << c.logical;
  EXPECT_TRUE(h.SocketFails().empty());
}

TEST(PhoenixSkip, PartitionLimits) {
  // Partition 0 has 8 - 4 = 4 spare blocks. Partition 1 has 2040 - length, and its limit is the
  // smaller of that and the bad-block maximum: length 2010 leaves 30, so 31 fail although 60 are
  // allowed, while length 1990 leaves 50 but the limit is 20. Reaching the limit passes; one more
  // fails.
  struct Case {
    const char* name;
    uint32_t badMax;
    bool set;
    uint32_t length;
    std::vector<uint32_t> bad;  // socket index 1, shown as socket 3
    const char* line;           // null: the socket passes
  } const cases[] = {
      {"four bad boot blocks fit", 40, false, 0, {1, 2, 3, 4}, nullptr},
      {"five do not", 40, false, 0, {1, 2, 3, 4, 5},
       "Not enough blocks in partition 0 on skt 3 "},
      {"spare 10 allows 10", 40, true, 2030, Range(100, 10), nullptr},
      {"spare 10 refuses 11", 40, true, 2030, Range(100, 11),
       "Not enough blocks in partition 1 on skt 3 "},
      {"spare below the bad-block maximum is the limit", 60, true, 2010, Range(100, 31),
       "Not enough blocks in partition 1 on skt 3 "},
      {"the bad-block maximum below the spare is the limit", 20, true, 1990, Range(100, 20),
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SchemeGeometry g = ThinDevice();
    g.blk_bad_max = c.badMax;
    SchemeHarness h(g);
    if (c.set) h.SetFeature(kFsLength, c.length);
    h.Create(kId);
    EXPECT_FALSE(h.PowerUp({{{}, c.bad, {}, {}}}));
    if (c.line == nullptr) {
      EXPECT_TRUE(h.SocketFails().empty());
    } else {
      EXPECT_TRUE(LogHas(h, c.line));
      ASSERT_EQ(h.SocketFails().size(), 1u);
      EXPECT_EQ(h.SocketFails()[0].op, 6u);
      EXPECT_EQ(h.SocketFails()[0].dutMask, 0x2u);
      EXPECT_EQ(h.SocketFails()[0].value, 1u);
    }
  }
}

TEST(PhoenixSkip, NoSocketLeftMakesThePowerUpFail) {
  SchemeHarness h(ThinDevice());
  h.Create(kId);
  h.SetSocketFailAnswer(0);
  EXPECT_TRUE(h.PowerUp({{{}, {1, 2, 3, 4, 5}, {}, {}}}));
}

TEST(PhoenixSkip, FileSystemLengthMustFitTheDevice) {
  SchemeHarness h(ThinDevice());
  // One more than the 2040 blocks behind the boot partition.
  h.SetFeature(kFsLength, 2041);
  auto err = SchemeHarness::Raised([&] { h.Create(kId); });
  ExpectErrorCode(err, 553);
  // The length is refused before any flag reaches the host, so a failed creation leaves no partial
  // set behind.
  EXPECT_TRUE(h.Host().BlockFlagSets().empty());
}

TEST(PhoenixSkip, WarningOn16BitDevicesAndLifecycle) {
  ExpectRegistered(kId, "Mixed style Multiple Partition", "BBMgr_PhoenixSkipType");
  for (uint8_t width : {uint8_t{8}, uint8_t{16}}) {
    SCOPED_TRACE(static_cast<int>(width));
    SchemeGeometry g = ThinDevice();
    g.dev_width = width;
    SchemeHarness h(g);
    h.Create(kId);
    const std::string warning =
        "Warning: Mixed style for 16bit device has not been implemented yet. Only support "
        "remapping function under 16bit mode.";
    EXPECT_EQ(LogHas(h, warning), width == 16);
    EXPECT_TRUE(LogHas(h, "Bad blocking scheme = Mixed style Multiple Partition"));
    EXPECT_TRUE(DebugHas(h, "BBMgr_PhoenixSkipType: construct\n"));
    // Creation holds four host blocks, and destroying the scheme must return them all.
    EXPECT_EQ(h.HostBlocksOutstanding(), 4u);
    EXPECT_EQ(h.DestructorOutput(),
              "BBMgr_PhoenixSkipType: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n");
    EXPECT_EQ(h.HostBlocksOutstanding(), 0u);
  }
  SchemeHarness h(ThinDevice());
  // Host memory can also run out partway through creation, which has to end in the same error
  // code.
  h.FailHostAllocation(2);
  auto err = SchemeHarness::Raised([&] { h.Create(kId); });
  ExpectErrorCode(err, 553);
}

}  // namespace
}  // namespace bbmtest
