// The page-addressed multi-partition schemes: IDs 66, 120, 149 and 215.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/bbm/bbm_test_util.h"
#include "tests/bbm/partition/partition_test_util.h"

namespace bbmtest {
namespace {

// Checks four schemes whose partitions are given in pages and turned into blocks: their flags,
// maps, mark records, refused settings and two special features, the boot area of ID 120 and the
// paired range of ID 215. SetSmp writes the partition keys, which must happen before Create
// because creation validates them and sets the flags. PowerUp then takes the bad-block lists and
// builds one map per socket, which Map and Translate read back. N is what a logical block
// translates to when no partition covers it.
constexpr uint32_t N = 0xFFFFFFFFu;

// Partition p+1's keys in pages, the count set to the number given.
void SetSmp(SchemeHarness& h, const std::vector<Part>& parts) {
  h.SetFeature("SMP Partition Number", static_cast<uint32_t>(parts.size()));
  for (size_t p = 0; p < parts.size(); ++p) {
    // Key names count partitions from 1, while the lists here and the partition number in the
    // not-enough line count from 0.
    const std::string prefix = "SMP Partition " + std::to_string(p + 1) + " ";
    h.SetFeature(prefix + "Start", parts[p].start);
    h.SetFeature(prefix + "End", parts[p].end);
    h.SetFeature(prefix + "Length", parts[p].length);
  }
}

// A device of 64 pages per block with small pages.
SchemeGeometry Pages64(uint32_t blocks = 2048) {
  SchemeGeometry g = ThinDevice(blocks);
  // With one page per block, page and block numbers are the same. Sixty-four pages make the
  // conversion show.
  g.pages_per_blk = 64;
  g.page_size = 64;
  g.spare_size = 16;
  return g;
}

// The last block is included. Translate gives the physical blocks of all four sockets, and just
// the chosen socket's is kept.
std::vector<uint32_t> Map(SchemeHarness& h, uint32_t socket, uint32_t first, uint32_t last) {
  std::vector<uint32_t> out;
  for (uint32_t L = first; L <= last; ++L) out.push_back(h.Translate(L)[socket]);
  return out;
}

struct Scheme {
  uint32_t id;
  const char* dtor;
};

TEST(SmpFamily, PagesBecomeBlocksAndTheFlagsOfEachForm) {
  // Start 128, End 639, Length 65 with 64 pages per block: blocks 2..9, two
  // data blocks, a reserve of six.
  struct Case {
    uint32_t id;
    // The 65 pages round up to blocks 2 and 3, so the reserve is 4..9 and is flagged from the top
    // down. IDs 66 and 215 go on to flag the blocks outside the partition, whereas 149 leaves
    // those alone. One commit closes the whole pass.
    std::vector<std::string> trace;
  } const cases[] = {
      {66, {"9-4:0", "0-1:0", "10-2047:0", "|"}},
      {215, {"9-4:0", "0-1:0", "10-2047:0", "|"}},
      {149, {"9-4:0", "|"}},
      // Partition 1 is the boot area: its blocks but the last carry data.
      {120, {"2-8:1", "9:0", "|"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    SchemeHarness h(Pages64());
    SetSmp(h, {{128, 639, 65}});
    BadBlockMgr& s = h.Create(c.id);
    EXPECT_EQ(FlagTrace(h), c.trace);
    EXPECT_EQ(s.NumBlocksProgGet(), 2048u);
    EXPECT_EQ(s.NumBlocksReadGet(), 2048u);
  }
}

TEST(SmpFamily, EachPartitionSkipsItsOwnBadBlocks) {
  const Scheme schemes[] = {{66, "BBMgr_SkipMPF: dtor\n"},
                            {149, "BBMgr_SkipMPF_No_OMAP: dtor\n"},
                            {215, "BBMgr_SkipMPF_V21: dtor\n"}};
  for (const Scheme& c : schemes) {
    SCOPED_TRACE(c.id);
    SchemeHarness h(ThinDevice());
    // One page per block: partition 1 is blocks 0..9 with 8 data blocks,
    // partition 2 blocks 10..19 with 5.
    SetSmp(h, {{0, 9, 8}, {10, 19, 5}});
    h.Create(c.id);
    // Socket 0: two bad blocks, the reserve, fit; socket 1: a run at
    // partition 2's start; socket 2: one bad block too many in partition
    // 1; socket 3: bad blocks below partition 2 do not touch it.
    ASSERT_FALSE(h.PowerUp({{{3, 4}, {10, 11, 12}, {2, 5, 9}, {8, 9}}}));
    // Skipping 3 and 4 moves logical 3 to 5 and logical 7 to 9, the partition's last block, so a
    // reserve that is used up exactly is still enough.
    EXPECT_EQ(Map(h, 0, 0, 7), (std::vector<uint32_t>{0, 1, 2, 5, 6, 7, 8, 9}));
    EXPECT_EQ(Map(h, 1, 10, 14), (std::vector<uint32_t>{13, 14, 15, 16, 17}));
    EXPECT_EQ(Map(h, 3, 10, 14), (std::vector<uint32_t>{10, 11, 12, 13, 14}));
    EXPECT_EQ(Map(h, 0, 20, 21), (std::vector<uint32_t>{N, N}));
    ASSERT_EQ(h.SocketFails().size(), 1u);
    // Mask 4 is bit 2, the socket with three bad blocks against a reserve of 10 - 8 = 2. The log
    // line gets its number from 4 minus the index.
    EXPECT_EQ(h.SocketFails()[0].dutMask, 4u);
    EXPECT_EQ(h.SocketFails()[0].op, 6u);
    EXPECT_EQ(h.SocketFails()[0].value, 1u);
    EXPECT_TRUE(LogHasLine(h, "Not enough blocks in partition 0 on DUT2 "));
    // A host with no socket left makes the power-up fail.
    h.SetSocketFailAnswer(0);
    // Powering down first lets the next power-up take a new set of bad-block lists. The same
    // shortage that cost one socket above now ends the power-up, because the host's answer is 0.
    h.PowerDown();
    EXPECT_TRUE(h.PowerUp({{{}, {}, {2, 5, 9}, {}}}));
    EXPECT_EQ(h.DestructorOutput(), std::string(c.dtor) + "BBMgr_Skip: dtor\nBadBlockMgr: dtor\n");
  }
}

TEST(SmpFamily, NoPartitionFlagsEveryBlockOrNothing) {
  for (uint32_t id : {66u, 149u}) {
    SCOPED_TRACE(id);
    SchemeHarness h(ThinDevice());
    SetSmp(h, {});
    h.Create(id);
    // Without partitions the whole device counts as outside for ID 66 and is flagged in one run.
    // ID 149 flags reserves only, so just the commit remains.
    const std::vector<std::string> trace =
        id == 66 ? std::vector<std::string>{"0-2047:0", "|"} : std::vector<std::string>{"|"};
    EXPECT_EQ(FlagTrace(h), trace);
    ASSERT_FALSE(h.PowerUp({{{1}, {}, {}, {}}}));
    EXPECT_EQ(h.Translate(0), (Phys{N, N, N, N}));
    EXPECT_EQ(h.Translate(2047), (Phys{N, N, N, N}));
  }
}

TEST(SmpFamily, MarkRecords) {
  SchemeGeometry small8 = ThinDevice();
  small8.dev_width = 8;
  small8.page_size = 512;
  small8.spare_size = 16;
  const SchemeGeometry device;  // 2048 + 64 words, 16-bit
  struct Case {
    uint32_t id;
    SchemeGeometry geometry;
    // Mask 2 turns word 0 as well as the user's word 3 into 5. The record has 64 entries in both
    // geometries, even where the spare area has just 16 bytes.
    uint32_t valid, offset, masks;
    std::vector<uint16_t> record;
  } const cases[] = {
      {66, device, 1, 3, 2, Record(64, {{0, 5}, {3, 5}})},
      {215, device, 1, 3, 0, Record(64, {{0, 1}, {3, 1}})},
      {66, small8, 0, 0, 0, Record(64, {{0, 3}, {5, 3}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    SchemeHarness h(c.geometry);
    SetSmp(h, {});
    h.SetFeature("Special BB Mark Valid", c.valid);
    h.SetFeature("Bad Block Marker Offset", c.offset);
    h.SetFeature("Bad Block Mark Masks", c.masks);
    BadBlockMgr& s = h.Create(c.id);
    EXPECT_TRUE(s.HasSpecialBBmark());
    EXPECT_EQ(RecordOf(s), c.record);
  }
  for (uint32_t id : {120u, 149u}) {
    SchemeHarness h(ThinDevice());
    // ID 120 refuses a setup without partition 1, its boot area, so these two IDs get a partition
    // where the cases above use none.
    SetSmp(h, {{0, 3, 3}});
    BadBlockMgr& s = h.Create(id);
    EXPECT_FALSE(s.HasSpecialBBmark());
    EXPECT_EQ(s.GetSpecialBBmark(), nullptr);
  }
  // The user's mark outside the record is refused.
  SchemeHarness h(device);
  SetSmp(h, {});
  h.SetFeature("Special BB Mark Valid", 1);
  // The record's entries run from 0 to 63 and the last one cannot take a mark, so 63 is refused
  // although the spare area has 64 words.
  h.SetFeature("Bad Block Marker Offset", 63);
  ExpectError(SchemeHarness::Raised([&] { h.Create(66); }), 553,
              "Bad Block Marker Offset is out of range.");
}

TEST(SmpFamily, RefusedSettings) {
  struct Case {
    const char* name;
    uint32_t id;
    // Kept apart from the list so that a case can announce more partitions than it describes. The
    // count is checked before the partition keys are read: 29 partitions without keys report the
    // number and not a missing key.
    uint32_t count;
    std::vector<Part> parts;
    uint32_t code;
    const char* text;
  } const cases[] = {
      {"an end past the device",
       66,
       1,
       {{0, 2049, 1}},
       553,
       "Partition End Address exceeds device size."},
      {"more partitions than the scheme holds",
       66,
       29,
       {},
       553,
       "Partition Number is invalid value."},
      {"more than 16 partitions", 149, 17, {}, 553, "Partition Number is invalid value."},
      {"no boot area", 120, 0, {}, 553, "Partition Number is invalid value."},
      {"a length above the partition",
       66,
       1,
       {{0, 9, 11}},
       553,
       "Partition Length exceeds partition size."},
      {"partitions out of order", 149, 2, {{10, 19, 1}, {0, 9, 1}}, 553, "Partition overlap."},
      {"a missing key", 215, 2, {{0, 9, 1}}, 553, "Missing parameter: SMP Partition 2 Start"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SchemeHarness h(ThinDevice());
    SetSmp(h, c.parts);
    // Has to follow SetSmp, which writes the count from the size of the list.
    h.SetFeature("SMP Partition Number", c.count);
    ExpectError(SchemeHarness::Raised([&] { h.Create(c.id); }), c.code, c.text);
  }
  // An end on the device size passes the settings and fails the mapping.
  SchemeHarness h(ThinDevice());
  SetSmp(h, {{2040, 2048, 1}});
  h.Create(66);
  ExpectError(SchemeHarness::Raised([&] { h.PowerUp({}); }), 32,
              "assert failed: endPart<m_dev_blocks");
}

TEST(SmpFamily, OmapBootAreaHoldsCopiesOfTheImagesFirstBlock) {
  SchemeGeometry g = Pages64(32);
  g.image_blocks = 8;
  struct Case {
    std::vector<uint32_t> bad;
    // The boot area maps three of its four blocks although its length is a single block, which
    // leaves one spare. With block 1 bad, logical 2 still fits on 3. With 1 and 2 bad it lands on
    // 4, which belongs to partition 2, and the socket fails.
    std::vector<uint32_t> map;
    bool fails;
  } const cases[] = {
      {{}, {0, 1, 2}, false},
      {{1}, {0, 2, 3}, false},
      {{1, 2}, {0, 3, 4}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bad.size());
    SchemeHarness h(g);
    // Partition 1 is blocks 0..3, partition 2 blocks 4..7 with 2 data blocks.
    SetSmp(h, {{0, 255, 64}, {256, 511, 128}});
    h.Create(120);
    EXPECT_EQ(FlagTrace(h), (std::vector<std::string>{"0-2:1", "3:0", "7-6:0", "|"}));
    ASSERT_FALSE(h.PowerUp({{c.bad, {}, {}, {}}}));
    EXPECT_EQ(Map(h, 0, 0, 2), c.map);
    EXPECT_EQ(h.SocketFails().size(), c.fails ? 1u : 0u);
    EXPECT_EQ(LogHasLine(h, "Not enough blocks in partition 0 on DUT4 "), c.fails);
  }
  SchemeHarness h(g);
  SetSmp(h, {{0, 255, 64}, {256, 511, 128}});
  h.Create(120);
  ImagePageInfo window = h.WholeImage();
  const uint32_t bytes = g.PageBytes();
  for (uint32_t block : {0u, 2u, 3u}) {
    for (uint32_t page : {0u, 63u}) {
      const PageData d = h.Page(block, page, window);
      EXPECT_EQ(d.mode, BadBlockMgr::DATA_MODE_SCHEME);
      for (unsigned char* p : d.data) {
        ASSERT_NE(p, nullptr);
        // The offset has no block term, so whichever block is asked for, the bytes must be those
        // of the same page in the image's block 0. The spare block 3 gives the copy too. From
        // block 4 on, the offset includes the block again.
        EXPECT_EQ(std::memcmp(p, h.Image().data() + page * bytes, bytes), 0);
      }
    }
  }
  // After partition 1 the image's own pages.
  const PageData d = h.Page(4, 1, window);
  EXPECT_EQ(d.mode, BadBlockMgr::DATA_MODE_IMAGE);
  EXPECT_EQ(h.OffsetOf(d.data[0]), (4u * 64 + 1) * bytes);
}

TEST(SmpFamily, OmapBootBlockThatCannotBeReadIsRefused) {
  SchemeGeometry g = Pages64(32);
  g.image_blocks = 8;
  SchemeHarness h(g);
  SetSmp(h, {{0, 255, 64}});
  // Ten pages are fewer than the 64 of the block to be copied. The error is raised at Create, so
  // the copy is made there and not when a page is first asked for.
  h.Image().resize(g.PageBytes() * 10);
  ExpectError(SchemeHarness::Raised([&] { h.Create(120); }), 552, "ImageBufGet Failed");
}

TEST(SmpFamily, V21PlacesTheSpecialRangeInPairs) {
  struct Case {
    const char* name;
    uint32_t first, last;
    std::vector<Part> parts;
    std::vector<uint32_t> bad;
    // With 101 bad, the pair 100/101 is given up: logical 100 goes to 102, and the shift of 2
    // lasts beyond the range, taking 104 to 106. Outside the range a bad block costs one step, so
    // with 150 bad as well, 148 would land on 150 and goes to 151.
    std::vector<std::pair<uint32_t, uint32_t>> map;  // logical -> physical
    // The last case has two bad blocks and a reserve of two, but they sit in different pairs and
    // cost four blocks. Logical 197 ends on 201, past the partition's end at 199.
    bool fails;
  } const cases[] = {
      {"the presets lie past the device",
       509,
       3708,
       {{0, 1999, 1900}},
       {600},
       {{509, 509}, {599, 599}, {600, 601}, {1000, 1001}},
       false},
      {"no bad block", 100, 103, {{0, 199, 190}}, {}, {{100, 100}, {103, 103}, {104, 104}}, false},
      {"a bad block gives up its partner",
       100,
       103,
       {{0, 199, 190}},
       {101},
       {{99, 99}, {100, 102}, {101, 103}, {102, 104}, {103, 105}, {104, 106}},
       false},
      {"a bad pair, then single steps",
       100,
       103,
       {{0, 199, 190}},
       {100, 101, 150},
       {{100, 102}, {101, 103}, {102, 104}, {103, 105}, {145, 147}, {148, 151}},
       false},
      {"a range across two partitions pairs nothing",
       98,
       101,
       {{0, 99, 90}, {100, 199, 90}},
       {101},
       {{98, 98}, {99, 99}, {100, 100}, {101, 102}},
       false},
      {"pairs that run past the end fail the socket",
       100,
       103,
       {{0, 199, 198}},
       {101, 103},
       {{100, 104}, {101, 105}, {102, 106}, {103, 107}, {197, 201}},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SchemeHarness h(ThinDevice());
    SetSmp(h, c.parts);
    // The value 509 marks the case that leaves both keys unset, so that the presets apply. Their
    // end, 3708, is past the 2048 blocks, and no pairing takes place: bad block 600 moves logical
    // 600 to 601.
    if (c.first != 509) {
      h.SetFeature("SWP: Special Range Start Block", c.first);
      h.SetFeature("SWP: Special Range End Block", c.last);
    }
    h.Create(215);
    ASSERT_FALSE(h.PowerUp({{c.bad, {}, {}, {}}}));
    for (const auto& [L, P] : c.map) EXPECT_EQ(h.Translate(L)[0], P) << L;
    EXPECT_EQ(h.SocketFails().size(), c.fails ? 1u : 0u);
    EXPECT_EQ(LogHasLine(h, "Not enough blocks in partition 0 on DUT4 "), c.fails);
  }
  SchemeHarness h(ThinDevice());
  SetSmp(h, {});
  h.SetFeature("SWP: Special Range Start Block", 100);
  // Blocks 100 to 102 are three, which cannot be split into pairs. The range is checked at Create,
  // even without partitions.
  h.SetFeature("SWP: Special Range End Block", 102);
  ExpectError(SchemeHarness::Raised([&] { h.Create(215); }), 553,
              "The special Range must have even number of blocks!");
}

}  // namespace
}  // namespace bbmtest
