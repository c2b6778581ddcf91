// The 1000-logical-block zone schemes, versions 1.0 (ID 21) and 2.0 (ID 54).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bbm/BadBlockMgr.h"
#include "tests/bbm/bbm_test_util.h"
#include "tests/bbm/skip/skip_style_util.h"
#include "tests/support/scheme_harness.h"

namespace {

using bbmtest::BadBlocks;
using bbmtest::Range;
using bbmtest::Phys;
using bbmtest::SchemeGeometry;
using bbmtest::SchemeHarness;

// Both versions divide the device into zones of 1024 physical blocks and differ in the logical
// blocks they place there. ID 21 puts 1001 into the first zone and 1000 into the next, so logical
// 1001 starts at block 1024; ID 54 puts 1000 into each, so logical 1000 does.
constexpr uint32_t kV1 = 21;
constexpr uint32_t kV2 = 54;

TEST(ZoneSkip, RegistrationAndDestructorLines) {
  bbmtest::ExpectRegistered(kV1, "1000 Logical Block Skip", "BBMgr_1000_Logical_Block_Skip");
  bbmtest::ExpectRegistered(kV2, "1000 Logical Block Skip 2.0", "BBMgr_1000_Logical_Block_Skip_2");
  const std::pair<uint32_t, std::string> dtors[] = {
      {kV1, "BBMgr_1000_Logical_Block_Skip: dtor\nBadBlockMgr: dtor\n"},
      {kV2, "BBMgr_2_1000_LogBlock_Skip: dtor\nBadBlockMgr: dtor\n"},
  };
  for (const auto& d : dtors) {
    SchemeHarness h(bbmtest::ThinDevice());
    h.Create(d.first);
    // The whole output is compared, so an extra line or another order fails too. The class of ID
    // 54 prints a name that differs from its registered file name.
    EXPECT_EQ(h.DestructorOutput(), d.second);
  }
}

// The bad blocks are physical numbers, listed per socket, and phys holds the expected physical
// block for each of the four sockets.
struct ZoneCase {
  uint32_t id;
  BadBlocks bad;
  uint32_t logical;
  Phys phys;
};

// Each logical block moves up past the bad blocks of its own zone only.
TEST(ZoneSkip, TranslationStaysInsideTheZone) {
  const ZoneCase cases[] = {
      {kV1, {}, 0, {0, 0, 0, 0}},
      {kV1, {}, 1000, {1000, 1000, 1000, 1000}},
      {kV1, {}, 1001, {1024, 1024, 1024, 1024}},
      {kV1, {}, 2000, {2023, 2023, 2023, 2023}},
      {kV1, {{{}, {1024}, {}, {}}}, 1001, {1024, 1025, 1024, 1024}},
      {kV1, {{{}, {1024}, {}, {}}}, 1000, {1000, 1000, 1000, 1000}},
      {kV1, {{{5, 6}, {}, {}, {}}}, 4, {4, 4, 4, 4}},
      {kV1, {{{5, 6}, {}, {}, {}}}, 5, {7, 5, 5, 5}},  // the second pass picks up block 6
      {kV1, {{{5, 6}, {}, {}, {}}}, 1000, {1002, 1000, 1000, 1000}},
      {kV1, {{{5, 6}, {}, {}, {}}}, 1001, {1024, 1024, 1024, 1024}},
      {kV2, {}, 999, {999, 999, 999, 999}},
      {kV2, {}, 1000, {1024, 1024, 1024, 1024}},
      {kV2, {}, 1999, {2023, 2023, 2023, 2023}},
      {kV2, {{{}, {}, {500, 1000}, {1024, 1030}}}, 1000, {1024, 1024, 1024, 1025}},
      {kV2, {{{}, {}, {500, 1000}, {1024, 1030}}}, 1006, {1030, 1030, 1030, 1032}},
      {kV2, {{{}, {}, {500, 1000}, {1024, 1030}}}, 999, {999, 999, 1001, 999}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "ID " << c.id << " logical " << c.logical);
    SchemeHarness h(bbmtest::ThinDevice());
    h.Create(c.id);
    // Translation depends on the bad blocks found at power-up, so this has to come first. False
    // means that the host still has sockets to work with.
    ASSERT_FALSE(h.PowerUp(c.bad));
    EXPECT_EQ(h.Translate(c.logical), c.phys);
  }
}

// The count is the smaller of the image size and what the zones can hold. 3000 blocks under ID 54
// give two zones of 1000 plus the 952 blocks after them, so 2952; an image of 1500 blocks stays at
// 1500.
TEST(ZoneSkip, BlockCounts) {
  struct Case {
    uint32_t id, dev_blocks, image_blocks, count;
  } cases[] = {
      {kV1, 2048, 2048, 2001}, {kV2, 2048, 2048, 2000}, {kV1, 2048, 1500, 1500},
      {kV2, 1024, 2048, 1000}, {kV1, 1024, 2048, 1001}, {kV2, 3000, 3000, 2952},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "ID " << c.id << " device " << c.dev_blocks);
    SchemeGeometry g = bbmtest::ThinDevice(c.dev_blocks);
    g.image_blocks = c.image_blocks;
    SchemeHarness h(g);
    BadBlockMgr& s = h.Create(c.id);
    EXPECT_EQ(s.NumBlocksProgGet(), c.count);
    EXPECT_EQ(s.NumBlocksReadGet(), c.count);
  }
}

TEST(ZoneSkip, DeviceWithoutAWholeZoneIsRefused) {
  for (uint32_t id : {kV1, kV2}) {
    // One block short of a zone. The counts above show that 1024 blocks are enough.
    SchemeGeometry g = bbmtest::ThinDevice(1023);
    SchemeHarness h(g);
    bbmtest::ExpectError(SchemeHarness::Raised([&] { h.Create(id); }), 553,
                         "Device does not contain the correct number of blocks for this method");
  }
}

// Blocks after the last whole zone carry logical blocks without spares: a
// bad block there pushes the last logical block past the device end.
TEST(ZoneSkip, BadBlockAfterTheLastWholeZoneOverflowsTheDevice) {
  SchemeGeometry g = bbmtest::ThinDevice(1100);
  SchemeHarness h(g);
  BadBlockMgr& s = h.Create(kV2);
  // 1000 logical blocks in the one whole zone and 76 in the blocks from 1024 to 1099.
  ASSERT_EQ(s.NumBlocksProgGet(), 1076u);
  BadBlocks bad;
  bad[0] = {1090};
  ASSERT_FALSE(h.PowerUp(bad));
  // Logical 1074 starts at 1024 + 74 = 1098 and the bad block 1090 moves it to 1099, the last
  // block of the device. Logical 1075 would need block 1100 on that socket and raises an error.
  EXPECT_EQ(h.Translate(1074), (Phys{1099, 1098, 1098, 1098}));
  bbmtest::ExpectError(SchemeHarness::Raised([&] { h.Translate(1075); }), 40, "");
}

struct LimitCase {
  uint32_t id;
  uint32_t inZone1;  // bad blocks of socket index 1 inside zone 1
  bool fails;
};

// Version 1.0 allows 22 bad blocks per zone, 2.0 the zone's 24 spare blocks.
TEST(ZoneSkip, TooManyBadBlocksInOneZoneFailTheSocket) {
  const LimitCase cases[] = {{kV1, 22, false}, {kV1, 23, true}, {kV2, 24, false}, {kV2, 25, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "ID " << c.id << ", " << c.inZone1 << " bad blocks");
    SchemeHarness h(bbmtest::ThinDevice());
    h.Create(c.id);
    BadBlocks bad;
    // Consecutive blocks from 1030 on, all inside zone 1, which runs from 1024 to 2047. Each
    // version is tried exactly at its limit and one block above it.
    bad[1] = Range(1030, c.inZone1);
    bad[2] = Range(10, 20);  // within every limit
    bad[2].push_back(1500);
    h.ClearEventLog();
    EXPECT_FALSE(h.PowerUp(bad));  // the host answers that sockets are left
    std::vector<bbmtest::SocketFailCall> fails = h.SocketFails();
    if (!c.fails) {
      EXPECT_TRUE(fails.empty());
      continue;
    }
    ASSERT_EQ(fails.size(), 1u);
    EXPECT_EQ(fails[0].op, 6u);
    // Bit 1 stands for socket index 1. Socket 2 has 21 bad blocks in all, but they are counted by
    // zone and so must not appear in the mask.
    EXPECT_EQ(fails[0].dutMask, 0x2u);
    EXPECT_EQ(fails[0].address, 0u);
    EXPECT_EQ(fails[0].value, 1u);
    const std::string count = std::to_string(c.inZone1);
    // The log calls socket index 1 "DUT3", so the number in the text is not the index used in the
    // mask. Only ID 54 adds the number of spare blocks.
    const std::string line =
        c.id == kV1
            ? "Too many bad blocks in DUT3 (Zone 1: " + count + " blks)"
            : "Too many bad blocks in DUT3 (Zone 1: " + count + " blks, 24 spare blocks per zone)";
    const std::vector<std::string> log = h.EventLog();
    EXPECT_EQ(std::count(log.begin(), log.end(), line), 1) << "log has no \"" << line << "\"";
  }
}

// Two full zones on one socket give one line (the socket's other zones are
// skipped); a host answer of 0 makes the result true.
TEST(ZoneSkip, ZoneCheckStopsAtTheFirstFullZoneAndReportsAnExhaustedHost) {
  for (uint32_t id : {kV1, kV2}) {
    SCOPED_TRACE(testing::Message() << "ID " << id);
    SchemeGeometry g = bbmtest::ThinDevice();
    // Socket 0 gets 50 bad blocks in all. The device limit is set above that, so that the zone
    // check is what fails the socket.
    g.blk_bad_max = 60;
    SchemeHarness h(g);
    h.Create(id);
    BadBlocks bad;
    bad[0] = Range(1, 25);
    // Blocks 1025 to 1049 overfill zone 1 just as 1 to 25 overfill zone 0. 25 is above the limit
    // of both versions.
    for (uint32_t b : Range(1025, 25)) bad[0].push_back(b);
    h.SetSocketFailAnswer(0);
    EXPECT_TRUE(h.PowerUp(bad));
    ASSERT_EQ(h.SocketFails().size(), 1u);
    EXPECT_EQ(h.SocketFails()[0].dutMask, 0x1u);
  }
}

// Version 1.0 only: "Bad Block Marker Offset" = 1 moves the mark to 53.
TEST(ZoneSkip, MarkerOffsetSetting) {
  struct Case {
    uint32_t id, page_size, setting, offset;
    bool refused;
  } cases[] = {
      {kV1, 2048, 1, 53, false}, {kV1, 2048, 2, 0, false}, {kV1, 1024, 1, 0, true},
      {kV1, 1024, 0, 0, false},  {kV2, 2048, 1, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "ID " << c.id << " page " << c.page_size << " setting " << c.setting);
    SchemeGeometry g = bbmtest::ThinDevice(1024);
    g.image_blocks = 16;
    g.page_size = c.page_size;
    SchemeHarness h(g);
    h.SetFeature("Bad Block Marker Offset", c.setting);
    if (c.refused) {
      bbmtest::ExpectError(SchemeHarness::Raised([&] { h.Create(c.id); }), 553,
                           "Invalid setting for \"BB Marker Offset\"");
      // Nothing was built in the refused case, so there is no offset to read.
      continue;
    }
    h.Create(c.id);
    EXPECT_EQ(h.MarkOffset(), c.offset);
  }
}

}  // namespace
