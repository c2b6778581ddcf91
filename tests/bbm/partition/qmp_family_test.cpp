// The block-number multi-partition schemes whose no-data flags walk the gaps
// between partitions: IDs 26, 136, 153, 190, 217 and 221.
#include <gtest/gtest.h>

#include "tests/bbm/bbm_test_util.h"
#include "tests/bbm/partition/partition_test_util.h"

namespace bbmtest {
namespace {

// Drives six multi-partition schemes through a harness with four sockets and checks their block
// flags, logical-to-physical maps, bad-block mark records, refused settings and page data. The
// partition and mark keys have to be set before a scheme is created, since creation reads and
// checks them and flags the blocks. Bad-block lists arrive with the later power-up, which builds
// the maps, so translations and socket failures are looked at after it. The table of schemes holds
// what differs between IDs in the test that loops over all six; the other tests pick single IDs
// and name them in their cases.
struct Scheme {
  uint32_t id;
  const char* family;  // key family
  const char* socketWord;  // "SKT " or "DUT": the not-enough line's form
  // First line expected when the scheme is destroyed. The lines of its base classes follow in the
  // order derived to base.
  const char* dtor;
};

const Scheme kSchemes[] = {
    {26, "QMP", "SKT ", "BBMgr_QualcommMPF: dtor\n"},
    {136, "IMP", "DUT", "BBMgr_InfinionMPF: dtor\n"},
    {153, "QMP", "DUT", "BBMgr_SkipMPF_MLC: dtor\n"},
    {190, "QMP", "DUT", "BBMgr_HarmanMPF: dtor\n"},
    {217, "QMP", "SKT ", "BBMgr_Skip_MPF_OMAP: dtor\n"},
    {221, "QMP", "DUT", "BBMgr_HarmanMPF_V2: dtor\n"},
};

// The socket index counts from 0 but is printed as 4 minus the index, so index 0 reads 4 and index
// 2 reads 2. "SKT " brings its own space before the number while "DUT" does not, and the space at
// the end belongs to the expected line.
std::string NotEnough(const Scheme& c, uint32_t part, uint32_t socketIndex) {
  return "Not enough blocks in partition " + std::to_string(part) + " on " + c.socketWord +
         std::to_string(4 - socketIndex) + " ";
}

// One partition, blocks 0..9 with 8 data blocks, on every scheme: the flags,
// the maps of sockets with bad blocks, and the socket short of spare blocks.
TEST(QmpFamily, OnePartitionFlagsMapsAndTheSocketShortOfSpareBlocks) {
  SchemeGeometry g = ThinDevice();
  g.page_size = 2048;  // the device's main area, which every record takes
  for (const Scheme& c : kSchemes) {
    SCOPED_TRACE(testing::Message() << "ID " << c.id);
    SchemeHarness h(g);
    SetPartitions(h, {{0, 9, 8}}, c.family);
    BadBlockMgr& s = h.Create(c.id);
    // Partition 2 is the first unused one after a used one: its visit flags
    // from the device end down to partition 1's data end.
    EXPECT_EQ(FlagTrace(h), Concat({Commits(14), {"2047-8:0", "|", "|"}}));
    EXPECT_EQ(s.NumBlocksProgGet(), 2048u);
    EXPECT_EQ(s.NumBlocksReadGet(), 2048u);

    // PowerUp returns true on failure, hence ASSERT_FALSE. The lists are the bad blocks of sockets
    // 0 to 3. Ten blocks with 8 data blocks leave a reserve of 2: one bad block on socket 1 fits,
    // three on socket 2 do not, and block 20 on socket 3 is outside the partition.
    ASSERT_FALSE(h.PowerUp({{{}, {3}, {3, 4, 5}, {20}}}));
    const std::vector<uint32_t> want1 = {0, 1, 2, 4, 5, 6, 7, 8, 9, 10};
    // The map covers all ten logical blocks of the partition and not just the 8 data blocks. On
    // socket 2 logical 3 moves to 6, and logical 9 reaches 12, past the partition's end at 9, so a
    // socket that is reported short still has its map filled.
    const std::vector<uint32_t> want2 = {0, 1, 2, 6, 7, 8, 9, 10, 11, 12};
    for (uint32_t L = 0; L < 10; ++L) {
      EXPECT_EQ(h.Translate(L), (Phys{L, want1[L], want2[L], L})) << L;
    }
    // No partition covers logical 10 on.
    EXPECT_EQ(h.Translate(10), (Phys{0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu}));
    ASSERT_EQ(h.SocketFails().size(), 1u);
    // The mask has one bit per socket: 4 is 1 << 2, so socket index 2 alone is reported.
    EXPECT_EQ(h.SocketFails()[0].dutMask, 4u);
    EXPECT_EQ(h.SocketFails()[0].op, 6u);
    EXPECT_EQ(h.SocketFails()[0].value, 1u);
    EXPECT_TRUE(LogHasLine(h, NotEnough(c, 0, 2)));

    EXPECT_EQ(h.DestructorOutput(),
              std::string(c.dtor) + "BBMgr_Qualcomm: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n");
  }
}

// There are sixteen partition slots, visited from 16 down to 1, and each visit ends in one commit
// even if the slot is unused. With three partitions, slots 16 to 5 give the twelve bare commits,
// slot 4 flags the device's tail, slots 3 and 2 flag the gaps below their partitions, and slot 1
// finds nothing below block 0.
TEST(QmpFamily, GapFlagsVisitThePartitionsFromTheLastDown) {
  struct Case {
    const char* name;
    // Start, end and length in blocks, with the end included. {10, 19, 5} keeps data in 10..14, so
    // the gap below a partition starting at 30 runs from 29 down to 15.
    std::vector<Part> parts;
    // An entry reads "first-last:flag" in the order of the visit, and "|" is a commit. When all
    // sixteen slots are used, no unused slot is left to flag the tail, so the last partition's
    // visit flags 2047-1501 and then 1499-1401 before its single commit.
    std::vector<std::string> trace;
  } const cases[] = {
      {"a partition from block 5 flags the blocks below it", {{5, 20, 10}},
       Concat({Commits(14), {"2047-15:0", "|", "4-0:0", "|"}})},
      {"each gap runs from the data end before it",
       {{0, 9, 8}, {10, 19, 5}, {30, 2047, 100}},
       Concat({Commits(12), {"2047-130:0", "|", "29-15:0", "|", "9-8:0", "|", "|"}})},
      {"the last partition's tail is flagged before its gap",
       {{0, 99, 1}, {100, 199, 1}, {200, 299, 1}, {300, 399, 1}, {400, 499, 1}, {500, 599, 1},
        {600, 699, 1}, {700, 799, 1}, {800, 899, 1}, {900, 999, 1}, {1000, 1099, 1},
        {1100, 1199, 1}, {1200, 1299, 1}, {1300, 1399, 1}, {1400, 1499, 1}, {1500, 1599, 1}},
       {"2047-1501:0", "1499-1401:0", "|", "1399-1301:0", "|", "1299-1201:0", "|",
        "1199-1101:0", "|", "1099-1001:0", "|", "999-901:0", "|", "899-801:0", "|",
        "799-701:0", "|", "699-601:0", "|", "599-501:0", "|", "499-401:0", "|", "399-301:0",
        "|", "299-201:0", "|", "199-101:0", "|", "99-1:0", "|", "|"}},
      {"no partition flags nothing", {}, Commits(16)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SchemeHarness h(ThinDevice());
    SetPartitions(h, c.parts);
    h.Create(26);
    EXPECT_EQ(FlagTrace(h), c.trace);
  }
}

// On 16-bit devices a tested entry is 1 without a mask, 3 for the low byte and 5 for the high
// byte. On 8-bit devices it is 3 even when mask 2 is set, as the small-page case shows.
TEST(QmpFamily, MarkRecords) {
  SchemeGeometry small8 = ThinDevice();
  small8.dev_width = 8;
  small8.page_size = 512;
  small8.spare_size = 16;
  SchemeGeometry large8 = small8;
  large8.page_size = 2048;
  large8.spare_size = 64;
  SchemeGeometry small16 = ThinDevice();
  small16.page_size = 256;
  small16.spare_size = 8;
  const SchemeGeometry device;  // 2048 + 64 words, 16-bit
  struct Case {
    const char* name;
    uint32_t id;
    SchemeGeometry geometry;
    // The valid flag governs both other settings: offset 7 and mask 2 change nothing while it is
    // 0. Once it is 1, the mask also applies to the entries the scheme chooses itself, so word 0
    // becomes 5 together with word 3. ID 136 keeps its fixed entries even with valid 1, offset 3
    // and mask 1.
    uint32_t valid, offset, masks;
    std::vector<uint16_t> record;
    // A record can exist without being offered. ID 136 on 512-byte pages fills its 55 entries but
    // reports no special mark, which is why the flag and the contents are checked separately.
    bool handedOut;
  } const cases[] = {
      {"one entry per spare byte", 26, device, 0, 0, 0, Record(128, {{0, 1}}), true},
      {"the user's mark ignored unless valid", 26, device, 0, 7, 2, Record(128, {{0, 1}}), true},
      {"the user's word, low-byte mask", 26, device, 1, 3, 1, Record(128, {{0, 3}, {3, 3}}), true},
      {"high-byte mask", 26, device, 1, 3, 2, Record(128, {{0, 5}, {3, 5}}), true},
      {"256-word pages test word 5 too", 26, small16, 1, 2, 2,
       Record(16, {{0, 5}, {2, 5}, {5, 5}}), true},
      {"8-bit small pages", 26, small8, 1, 9, 2, Record(16, {{0, 3}, {5, 3}, {9, 3}}), true},
      {"8-bit large pages", 26, large8, 0, 0, 0, Record(64, {{0, 3}}), true},
      {"64 entries whatever the geometry", 190, device, 1, 62 - 40, 0,
       Record(64, {{0, 1}, {22, 1}}), true},
      {"64 entries, valid pages", 221, device, 0, 0, 0, Record(64, {{0, 1}}), true},
      {"64 entries, MLC", 153, small16, 0, 0, 0, Record(64, {{0, 1}, {5, 1}}), true},
      {"224 entries for 4096-byte main areas", 217, device, 0, 0, 0, Record(224, {{0, 1}}), true},
      {"16 entries for 512-byte main areas", 217, small8, 0, 0, 0, Record(16, {{0, 3}, {5, 3}}),
       true},
      {"fixed words 0, 26 and 27", 136, device, 1, 3, 1,
       Record(29, {{0, 1}, {26, 1}, {27, 1}}), true},
      {"fixed bytes 0, 52 and 53", 136, large8, 0, 0, 0,
       Record(55, {{0, 3}, {52, 3}, {53, 3}}), true},
      {"not handed out on small pages", 136, small8, 0, 0, 0,
       Record(55, {{0, 3}, {52, 3}, {53, 3}}), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << ", ID " << c.id);
    SchemeHarness h(c.geometry);
    // The family is part of the key names, and 136 is the one ID here that reads the IMP keys.
    // Under the QMP names its parameters would be missing and creation would fail.
    SetPartitions(h, {{0, 9, 8}}, c.id == 136 ? "IMP" : "QMP");
    h.SetFeature("Special BB Mark Valid", c.valid);
    h.SetFeature("Bad Block Marker Offset", c.offset);
    h.SetFeature("Bad Block Mark Masks", c.masks);
    BadBlockMgr& s = h.Create(c.id);
    EXPECT_EQ(s.HasSpecialBBmark(), c.handedOut);
    EXPECT_EQ(RecordOf(s), c.record);
  }
}

TEST(QmpFamily, RefusedSettings) {
  SchemeGeometry wide = ThinDevice();
  wide.dev_width = 32;
  struct Case {
    const char* name;
    uint32_t id;
    // A start of 0xFFFFFFFF makes a partition unused, yet its end is still checked. {2000, 2048,
    // 49} passes the end and size checks, since it spans exactly 49 blocks and ends on the device
    // size, but 2000 + 49 = 2049 runs past the 2048 blocks.
    std::vector<Part> parts;
    std::vector<std::pair<std::string, uint32_t>> features;
    uint32_t code;
    const char* text;
    // The default lets the cases leave the geometry out; only the bus-width case supplies its own.
    // It has to stay the last member for that to work with brace initialization.
    SchemeGeometry geometry = ThinDevice();
  } const cases[] = {
      {"an unused partition's end above the device", 26,
       {{0, 9, 8}, {0xFFFFFFFFu, 2049, 0}}, {}, 553,
       "Partition End Address exceeds device size."},
      {"a length above the partition's size", 190, {{0, 9, 11}}, {}, 553,
       "Partition Length exceeds partition size."},
      {"an end below the start", 26, {{10, 9, 0}}, {}, 553,
       "Partition Start address exceeds end address."},
      {"overlapping partitions", 136, {{0, 9, 8}, {9, 19, 8}}, {}, 553, "Partition overlap."},
      {"partitions out of order", 153, {{100, 199, 8}, {0, 9, 8}}, {}, 553, "Partition overlap."},
      {"a used partition after an unused one", 217,
       {{0, 9, 8}, {0xFFFFFFFFu, 0xFFFFFFFFu, 0}, {20, 29, 8}}, {}, 553,
       "Partition used after an unused partition."},
      {"data past the device end", 26, {{2000, 2048, 49}}, {}, 553,
       "Partition Length is invalid value."},
      {"a mark offset on the end entry", 190, {{0, 9, 8}},
       {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 63}}, 553,
       "Bad Block Marker Offset is out of range."},
      {"a mark offset past the spare area", 26, {{0, 9, 8}},
       {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 64}}, 553,
       "Bad Block Marker Offset is out of range."},
      {"a bus neither 8 nor 16 bits wide", 221, {{0, 9, 8}}, {}, 553,
       "device data width specified niether 16 nor 8!?", wide},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SchemeHarness h(c.geometry);
    SetPartitions(h, c.parts, c.id == 136 ? "IMP" : "QMP");
    for (const auto& [name, value] : c.features) h.SetFeature(name, value);
    ExpectError(SchemeHarness::Raised([&] { h.Create(c.id); }), c.code, c.text);
  }
}

TEST(QmpFamily, MissingKeysAndMemory) {
  {
    SchemeHarness h(ThinDevice());
    SetPartitions(h, {{0, 9, 8}}, "IMP");
    // Partition 3 is not used in this setup, but its end key must still be present: the keys of
    // unused partitions are read too.
    h.ClearFeature("IMP Partition 3 End");
    ExpectError(SchemeHarness::Raised([&] { h.Create(136); }), 553,
                "Missing parameter: IMP Partition 3 End");
  }
  // The four maps, then the record, come from host memory.
  for (uint32_t n = 1; n <= 5; ++n) {
    SCOPED_TRACE(testing::Message() << "allocation " << n);
    SchemeHarness h(ThinDevice());
    SetPartitions(h, {{0, 9, 8}});
    BadBlockMgr* s = h.ConstructOnly(26);
    // Armed between construction and Initialize, so that n counts the allocations made by
    // Initialize alone. If that number changes, the loop bound has to change with it.
    h.FailHostAllocation(n);
    const auto err = SchemeHarness::Raised([&] { s->Initialize(); });
    ExpectErrorCode(err, 553);
  }
}

TEST(QmpFamily, AnEndOnTheDeviceSizeFailsAtMapping) {
  SchemeHarness h(ThinDevice());
  // Data blocks 2040..2047 fit the device, and the settings check accepts an end equal to the
  // block count. The mapping demands an end strictly below it, so the error comes at power-up,
  // with code 32 and not 553.
  SetPartitions(h, {{2040, 2048, 8}});
  h.Create(26);
  ExpectError(SchemeHarness::Raised([&] { h.PowerUp({}); }), 32,
              "assert failed: endPart<m_dev_blocks");
}

TEST(QmpFamily, NoSocketLeftFailsThePowerUp) {
  SchemeHarness h(ThinDevice());
  SetPartitions(h, {{0, 9, 10}});
  h.Create(26);
  // Ten data blocks in ten leave no reserve, so the one bad block on socket 3 is enough to fail
  // it. With the answer 0 the host has no socket to go on with, and PowerUp returns true.
  h.SetSocketFailAnswer(0);
  EXPECT_TRUE(h.PowerUp({{{}, {}, {}, {4}}}));
}

TEST(QmpFamily, ListedBlocksOutsideAPartitionNeitherCountNorShiftIt) {
  SchemeHarness h(ThinDevice());
  // Nine data blocks in ten leave a reserve of one. Socket 2 lists two bad blocks, but only 12
  // lies inside the partition, so it does not run short.
  SetPartitions(h, {{10, 19, 9}});
  h.Create(26);
  // Block 5 lies before the partition; block 20 after it is only passed by
  // a candidate that reaches it.
  ASSERT_FALSE(h.PowerUp({{{5}, {20}, {12, 20}, {}}}));
  EXPECT_EQ(h.Translate(10), (Phys{10, 10, 10, 10}));
  // On socket 2 skipping block 12 shifts logical 18 to 19 and would put 19 on 20. Block 20 is bad
  // as well, so 19 ends on 21. Socket 1 has no shift and never reaches block 20.
  EXPECT_EQ(h.Translate(19), (Phys{19, 19, 21, 19}));
  EXPECT_TRUE(h.SocketFails().empty());
  // The maps cover the device's blocks and no more.
  ExpectError(SchemeHarness::Raised([&] { h.Translate(2048); }), 40, "");
}

TEST(QmpFamily, ASecondInitializeFlagsAgainAndKeepsMapsAndRecord) {
  SchemeHarness h(ThinDevice());
  SetPartitions(h, {{0, 9, 8}});
  BadBlockMgr& s = h.Create(26);
  const uint16_t* record = s.GetSpecialBBmark();
  const uint32_t outstanding = h.HostBlocksOutstanding();
  s.Initialize();
  EXPECT_EQ(s.GetSpecialBBmark(), record);
  EXPECT_EQ(h.HostBlocksOutstanding(), outstanding);
  // Each Initialize makes sixteen commits, one per partition slot, so two runs give 32.
  EXPECT_EQ(h.Host().BlockFlagCommits(), 32u);
}

// Partition 5 of 2 blocks with 100 valid pages: its second block is
// programmed up to page 35.
TEST(QmpFamily, ValidPagesEndTheLastDataBlockOfLaterPartitions) {
  SchemeGeometry g;
  g.dev_blocks = g.image_blocks = 40;
  g.page_size = 64;
  g.spare_size = 8;
  const std::vector<Part> five = {{0, 3, 2}, {4, 7, 2}, {8, 11, 2}, {12, 15, 2}, {16, 19, 2}};
  {
    SchemeHarness h(g);
    SetPartitions(h, five);
    // Partition 5 keeps its data in blocks 16 and 17. With 64 pages per block, a count of 100 uses
    // up block 16 and leaves 100 - 64 = 36 pages, 0 to 35, for block 17.
    h.SetFeature("QMP Partition 5 validpagecnt", 100);
    h.Create(221);
    ImagePageInfo w = h.WholeImage();
    for (uint32_t page : {0u, 35u}) EXPECT_NE(h.Page(17, page, w).data[0], nullptr) << page;
    for (uint32_t page : {36u, 63u}) {
      const PageData d = h.Page(17, page, w);
      // A page left out has a null pointer for all four sockets, while its mode stays that of
      // image data.
      EXPECT_EQ(d.data, (std::array<unsigned char*, 4>{})) << page;
      EXPECT_EQ(d.mode, BadBlockMgr::DATA_MODE_IMAGE);
    }
    EXPECT_NE(h.Page(16, 63, w).data[0], nullptr);
    unsigned char* read = nullptr;
    // The count cuts off programming only. Page 40 of block 17 is past the last programmed page
    // and still gives data for reading.
    h.Scheme().PageDataGetRead(17, 40, read, w);
    EXPECT_NE(read, nullptr);
  }
  {
    // Four used partitions: no count is read, every page is programmed.
    SchemeHarness h(g);
    SetPartitions(h, {five.begin(), five.begin() + 4});
    h.Create(221);
    ImagePageInfo w = h.WholeImage();
    EXPECT_NE(h.Page(15, 63, w).data[0], nullptr);
  }
  // A count past the partition's pages programs the last block in full;
  // only one below the first block's pages (which would wrap) is refused.
  for (uint32_t count : {128u, 129u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(count);
    SchemeHarness h(g);
    SetPartitions(h, five);
    h.SetFeature("QMP Partition 5 validpagecnt", count);
    h.Create(221);
    ImagePageInfo w = h.WholeImage();
    for (uint32_t page : {0u, 63u}) EXPECT_NE(h.Page(17, page, w).data[0], nullptr) << page;
  }
  {
    SchemeHarness h(g);
    SetPartitions(h, five);
    // The lowest count accepted: 64 pages are used up by block 16, so block 17 has none left and
    // even its page 0 is left out. One page fewer is refused below.
    h.SetFeature("QMP Partition 5 validpagecnt", 64);
    h.Create(221);
    ImagePageInfo w = h.WholeImage();
    EXPECT_NE(h.Page(16, 63, w).data[0], nullptr);
    EXPECT_EQ(h.Page(17, 0, w).data[0], nullptr);
  }
  {
    SchemeHarness h(g);
    SetPartitions(h, five);
    h.SetFeature("QMP Partition 5 validpagecnt", 63);
    ExpectError(SchemeHarness::Raised([&] { h.Create(221); }), 553,
                "QMP Partition 5 validpagecnt is out of range.");
  }
}

TEST(QmpFamily, MlcLeavesBlankPagesOutInModeThree) {
  SchemeGeometry g;
  g.dev_blocks = g.image_blocks = 16;
  g.pages_per_blk = 4;
  g.page_size = 64;
  g.spare_size = 8;
  struct Case {
    const char* name;
    uint32_t mode;
    int32_t marked;  // byte of the page that is not 0xFF; -1: none
    bool leftOut;
  } const cases[] = {
      {"blank page in mode 3", 3, -1, true},
      {"one byte in the second half", 3, 100, false},
      {"one byte in the spare area", 3, 140, false},
      {"blank page in another mode", 1, -1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SchemeHarness h(g);
    SetPartitions(h, {{0, 9, 8}});
    h.Create(153);
    // Set after Create, so the scheme has to look at the option when a page is fetched.
    h.Host().Options()[0] = c.mode;
    // 64 + 8 words of two bytes make 144 bytes, with the main area in 0..127 and the spare area in
    // 128..143. Byte 100 is therefore in the second half of the main area and byte 140 in the
    // spare area; either one keeps the page from counting as blank.
    const uint32_t bytes = g.PageBytes();
    std::vector<unsigned char>& image = h.Image();
    const size_t at = static_cast<size_t>(2 * g.pages_per_blk + 1) * bytes;  // block 2, page 1
    std::fill(image.begin() + at, image.begin() + at + bytes, 0xFF);
    if (c.marked >= 0) image[at + c.marked] = 0x00;
    ImagePageInfo w = h.WholeImage();
    const PageData d = h.Page(2, 1, w);
    EXPECT_EQ(d.data[0] == nullptr, c.leftOut);
    EXPECT_EQ(DebugHas(h, "Page Skip on Blk = 2, Page = 1\n"), c.leftOut);
  }
}

}  // namespace
}  // namespace bbmtest
