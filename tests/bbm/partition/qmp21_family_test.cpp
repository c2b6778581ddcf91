// The offset-image partition schemes: IDs 115 and 182.
#include <gtest/gtest.h>

#include <functional>

#include "tests/bbm/bbm_test_util.h"
#include "tests/bbm/partition/partition_test_util.h"

namespace bbmtest {
namespace {

// The image here carries its data a number of blocks further up than the device does, and the
// tests check that this offset is taken off again in flags, maps and limits. ID 115 applies the
// skip rule to all partitions, while ID 182 maps partition 0 one to one. Keys are set first,
// creation checks them and sets the flags, and PowerUp builds the maps from the bad-block lists. N
// is used both for an unused partition key and for a block without a translation.
constexpr uint32_t N = 0xFFFFFFFFu;

// "QMP Max Partitions" = the partitions given, numbered from 0, and the
// offset in blocks (turned into device units).
void SetQmp21(SchemeHarness& h, const std::vector<Part>& parts, uint32_t offsetBlocks) {
  const SchemeGeometry& g = h.Geometry();
  h.SetFeature("QMP Max Partitions", static_cast<uint32_t>(parts.size()));
  h.SetFeature("QMP Data Offset", offsetBlocks * g.pages_per_blk * (g.page_size + g.spare_size));
  // Just the partitions passed in get keys, so an unused one has to be listed as {N, N, 0}. An
  // empty list leaves a count of 0.
  for (size_t p = 0; p < parts.size(); ++p) {
    const std::string prefix = "QMP Partition " + std::to_string(p) + " ";
    h.SetFeature(prefix + "Start", parts[p].start);
    h.SetFeature(prefix + "End", parts[p].end);
    h.SetFeature(prefix + "Length", parts[p].length);
  }
}

TEST(Qmp21, FlagsAndMapsOfAnOffsetImage) {
  struct Case {
    uint32_t offset;
    std::vector<std::string> trace;
    // With offset 2 an image block goes two lower: 2 to 0, 91 to 89. The map runs to the
    // partition's end, not just its data, so 99 still translates and 100 does not.
    std::vector<std::pair<uint32_t, uint32_t>> map;  // logical -> physical
  } const cases[] = {
      {0, {"90-2047:0", "|"}, {{0, 0}, {89, 89}, {99, 99}, {100, N}}},
      // Blocks 0 and 1 are flagged twice; image block 2 goes to block 0.
      {2, {"0-1:0", "0-1:0", "92-2047:0", "|"}, {{2, 0}, {91, 89}, {99, 97}, {100, N}}},
  };
  for (uint32_t id : {115u, 182u}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "ID " << id << " offset " << c.offset);
      SchemeHarness h(ThinDevice());
      // ID 182 keeps partition 0 in place; partition 1 is the one compared.
      std::vector<Part> parts = {{0, 99, 90}};
      // The empty partition 0 at the device end takes the in-place role, so the rows of the table
      // hold for both IDs.
      if (id == 182) parts = {{2000, 2047, 0}, {0, 99, 90}};
      SetQmp21(h, parts, c.offset);
      BadBlockMgr& s = h.Create(id);
      if (id == 115) {
        EXPECT_EQ(FlagTrace(h), c.trace);
      }
      EXPECT_EQ(s.NumBlocksProgGet(), 2048u);
      ASSERT_FALSE(h.PowerUp({}));
      for (const auto& [L, P] : c.map) EXPECT_EQ(h.Translate(L)[1], P) << L;
    }
  }
}

// A partition kept in place whose end lies past the device (an empty one
// passes the window check) stops at the map's end assertion instead of
// writing past the map.
TEST(Qmp21, InPlacePartitionEndingPastTheDevice) {
  SchemeHarness h(ThinDevice());
  // Only the end is N; with a real start the partition still counts as used.
  SetQmp21(h, {{2000, N, 0}, {0, 99, 90}}, 0);
  // Not wrapped in Raised: creation has to accept the setting, and the error must come from
  // building the map.
  h.Create(182);
  ExpectError(SchemeHarness::Raised([&] { h.PowerUp({}); }), 32,
              "assert failed: endPart<m_dev_blocks");
}

TEST(Qmp21, BadBlocksBelowAPartitionNeitherCountNorMoveIt) {
  SchemeHarness h(ThinDevice());
  // Partition 1 is blocks 10..19; its data, image blocks 12..16, go to the
  // good blocks from 10 on. Block 9 is listed just below it.
  SetQmp21(h, {{0, 9, 3}, {10, 19, 5}}, 2);
  h.Create(115);
  // Block 9 is the last of partition 0 and bad on sockets 0 and 1. If it were counted for
  // partition 1, image block 12 would move to 11 or beyond.
  ASSERT_FALSE(h.PowerUp({{{9}, {9, 11}, {}, {}}}));
  EXPECT_EQ(h.Translate(12), (Phys{10, 10, 10, 10}));
  // Without bad blocks 16 - 2 = 14; socket 1 skips 11 and ends at 15.
  EXPECT_EQ(h.Translate(16), (Phys{14, 15, 14, 14}));
  // Partition 0's data stay clear of its bad block 9.
  EXPECT_EQ(h.Translate(4), (Phys{2, 2, 2, 2}));
  EXPECT_TRUE(h.SocketFails().empty());
}

TEST(Qmp21, SocketShortOfBlocksAndTheDestructor) {
  for (uint32_t id : {115u, 182u}) {
    SCOPED_TRACE(id);
    SchemeHarness h(ThinDevice());
    SetQmp21(h, {{0, 9, 8}, {10, 19, 9}}, 0);
    h.Create(id);
    // Partition 1 has ten blocks and needs nine; two bad ones leave eight. Socket 1 has mask 1 <<
    // 1 = 2 but is called DUT3 in the log, so index and log number must not be mixed up.
    ASSERT_FALSE(h.PowerUp({{{}, {12, 13}, {}, {}}}));
    ASSERT_EQ(h.SocketFails().size(), 1u);
    EXPECT_EQ(h.SocketFails()[0].dutMask, 2u);
    EXPECT_TRUE(LogHasLine(h, "Not enough blocks in partition 1 on DUT3 "));
    h.SetSocketFailAnswer(0);
    // The same scheme is powered up a second time, now with answer 0 to the failure, which turns
    // the result of PowerUp to true.
    h.PowerDown();
    EXPECT_TRUE(h.PowerUp({{{}, {12, 13}, {}, {}}}));
    const std::string own = id == 115 ? "BBMgr_QualcommMPF_21: dtor\n" : "BBMgr_NC_L300_04: dtor\n";
    EXPECT_EQ(h.DestructorOutput(),
              own + "BBMgr_Qualcomm: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n");
  }
}

TEST(Qmp21, NComputingKeepsPartitionZeroInPlaceAndNeedsBlockSeven) {
  {
    SchemeHarness h(ThinDevice());
    SetQmp21(h, {{0, 15, 10}, {20, 29, 5}, {30, 39, 5}, {40, 49, 5}}, 0);
    h.Create(182);
    ASSERT_FALSE(h.PowerUp({{{3}, {7}, {}, {}}}));
    // In place means no shifting: bad block 3 has no translation and block 4 stays 4. The end
    // block 15 is not mapped, unlike under ID 115, where the end belongs to the map.
    for (uint32_t L = 0; L < 15; ++L) EXPECT_EQ(h.Translate(L)[0], L == 3 ? N : L) << L;
    EXPECT_EQ(h.Translate(15)[0], N);
    // One line per used partition after partition 0.
    uint32_t lines = 0;
    for (const std::string& l : h.EventLog()) lines += l == "Block#7 is bad on DUT3 " ? 1 : 0;
    // Block 7 is tested once for each of partitions 1 to 3, although it lies in none of them, so
    // the one bad block gives three lines and three failures.
    EXPECT_EQ(lines, 3u);
    EXPECT_EQ(h.SocketFails().size(), 3u);
  }
  // With partition 0 alone there is no block-7 test.
  SchemeHarness alone(ThinDevice());
  SetQmp21(alone, {{0, 15, 10}}, 0);
  alone.Create(182);
  ASSERT_FALSE(alone.PowerUp({{{}, {7}, {}, {}}}));
  EXPECT_TRUE(alone.SocketFails().empty());
  // Bad block 7 then merely loses its translation, like any other bad block of partition 0.
  EXPECT_EQ(alone.Translate(7)[1], N);
}

TEST(Qmp21, MarkRecords) {
  SchemeGeometry small8 = ThinDevice();
  small8.dev_width = 8;
  small8.page_size = 512;
  small8.spare_size = 16;
  const SchemeGeometry device;
  struct Case {
    uint32_t id;
    SchemeGeometry geometry;
    // Keeps an unset key apart from one set to 0.
    bool setPosition;
    uint32_t position;
    // ID 115 ignores the position key: 10 still gives entries 0 and 5. ID 182 follows it, and
    // without the key just entry 0 is marked.
    std::vector<uint16_t> record;
  } const cases[] = {
      {115, small8, true, 5, Record(64, {{5, 3}})},
      {115, small8, false, 0, Record(64, {{5, 3}})},
      {115, device, true, 10, Record(64, {{0, 1}, {5, 1}})},
      {182, device, true, 10, Record(64, {{0, 1}, {10, 1}})},
      {182, device, false, 0, Record(64, {{0, 1}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.id << " " << c.position);
    SchemeHarness h(c.geometry);
    SetQmp21(h, {{0, 9, 5}}, 0);
    if (c.setPosition) h.SetFeature("BB Mark position", c.position);
    BadBlockMgr& s = h.Create(c.id);
    EXPECT_TRUE(s.HasSpecialBBmark());
    EXPECT_EQ(RecordOf(s), c.record);
  }
  SchemeHarness h(device);
  SetQmp21(h, {{0, 9, 5}}, 0);
  // Entry 63 of the 64 holds the end code 15, so a mark there would overwrite it.
  h.SetFeature("BB Mark position", 63);
  ExpectError(SchemeHarness::Raised([&] { h.Create(182); }), 553,
              "BB Mark position is out of range.");
}

TEST(Qmp21, RefusedSettings) {
  struct Case {
    const char* name;
    uint32_t id;
    std::vector<Part> parts;
    uint32_t offset;
    // Changes a key after SetQmp21 has written it, for values the helper cannot produce, such as
    // an offset that is no whole number of blocks.
    std::function<void(SchemeHarness&)> tweak;
    const char* text;
  } const cases[] = {
      {"no partition", 115, {}, 0, nullptr, "Image Error: Number of Partitions set to 0."},
      {"more partitions than blocks",
       115,
       {},
       0,
       [](SchemeHarness& h) { h.SetFeature("QMP Max Partitions", 2049); },
       "Partition Number is invalid value."},
      {"an offset inside a block",
       115,
       {{0, 9, 5}},
       0,
       [](SchemeHarness& h) { h.SetFeature("QMP Data Offset", 64); },
       "This algorithm only supports data beginning at a block offset."},
      {"an offset past the device",
       115,
       {{0, 9, 5}},
       2049,
       nullptr,
       "QMP Data Offset exceeds device size."},
      {"an end past the device",
       115,
       {{0, 2049, 5}},
       0,
       nullptr,
       "Partition End Address exceeds device size."},
      {"a window past the partition",
       115,
       {{0, 9, 5}},
       6,
       nullptr,
       "Partition data window exceeds the partition."},
      {"partition 0 kept in place ends below its end block",
       182,
       {{0, 9, 8}},
       2,
       nullptr,
       "Partition data window exceeds the partition."},
      {"partition 0 unused",
       182,
       {{N, N, 0}, {0, 9, 5}},
       0,
       nullptr,
       "QMP Partition 0 must be used."},
  };
  // The window is offset plus length. For ID 115, 6 + 5 = 11 exceeds the ten blocks 0-9. For ID
  // 182, 2 + 8 = 10 would fit those ten blocks, but partition 0 loses its end block there and
  // offers nine.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SchemeHarness h(ThinDevice());
    SetQmp21(h, c.parts, c.offset);
    if (c.tweak) c.tweak(h);
    ExpectError(SchemeHarness::Raised([&] { h.Create(c.id); }), 553, c.text);
  }
}

}  // namespace
}  // namespace bbmtest
