// The generic multiple-partition schemes, flagged block by block: IDs 116,
// 114 (the same under another name) and 129 (its own record, zero fill).
#include <gtest/gtest.h>

#include "tests/bbm/bbm_test_util.h"
#include "tests/bbm/partition/partition_test_util.h"

namespace bbmtest {
namespace {

// The tests set the partition keys, create a scheme from them on a simulated host, power up with
// one bad-block list per socket and compare what comes out: flag calls, translations, socket
// failures and log lines. Creation reads the keys, sets the program flags and builds the mark
// record, so the keys have to be in place before it. Errors raised on the way are caught and
// compared by code and text.
const uint32_t kIds[] = {116, 114, 129};
const char* const kChain =
    "BBMgr_GenericMPF: dtor\nBBMgr_Qualcomm: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n";

TEST(GenericMpf, FlagsEveryBlockThenTheDataBlocksAndMapsLikeTheQualcommScheme) {
  for (uint32_t id : kIds) {
    SCOPED_TRACE(testing::Message() << "ID " << id);
    SchemeHarness h(ThinDevice());
    SetPartitions(h, {{0, 9, 8}, {10, 19, 0}, {20, 2047, 2028}});
    BadBlockMgr& s = h.Create(id);
    // Partition 1 has length 0 and so leaves no run of its own, while 20 + 2028 reaches exactly
    // the last block. No "|" shows up: this scheme flags without a commit.
    EXPECT_EQ(FlagTrace(h), (std::vector<std::string>{"0-2047:0", "0-7:1", "20-2047:1"}));
    EXPECT_EQ(s.NumBlocksProgGet(), 2048u);

    // Partition 0 needs 8 of its 10 blocks. One bad block leaves socket 1 with 9, three leave
    // socket 2 with 7, so socket 2 alone fails, with mask 1 << 2 = 4.
    ASSERT_FALSE(h.PowerUp({{{}, {3}, {3, 4, 5}, {}}}));
    EXPECT_EQ(h.Translate(3), (Phys{3, 4, 6, 3}));
    // Block 9 lies past the eight data blocks and is still mapped; three skips take it to 12,
    // outside the partition. The shift does not carry into partition 2.
    EXPECT_EQ(h.Translate(9), (Phys{9, 10, 12, 9}));
    EXPECT_EQ(h.Translate(20), (Phys{20, 20, 20, 20}));
    ASSERT_EQ(h.SocketFails().size(), 1u);
    EXPECT_EQ(h.SocketFails()[0].dutMask, 4u);
    EXPECT_TRUE(LogHasLine(h, "Not enough blocks in partition 0 on DUT2 "));
    EXPECT_EQ(h.DestructorOutput(), kChain);
  }
}

TEST(GenericMpf, PartitionRangesCheckedAfterTheWholeDeviceIsFlagged) {
  struct Case {
    const char* name;
    // Start plus length may equal 2048 but not pass it. 1 + 0xFFFFFFFF is 0 in 32 bits, so a check
    // of the bare sum would accept that row.
    std::vector<Part> parts;
    const char* text;  // null: accepted
  } const cases[] = {
      {"data up to the device end", {{2040, 2047, 8}}, nullptr},
      {"one block more", {{2040, 2048, 9}}, "Partition Length is invalid value."},
      {"a length that wraps the sum into the device", {{1, 9, 0xFFFFFFFFu}},
       "Partition Length is invalid value."},
      {"a start past the device end", {{0, 9, 8}, {2049, 0xFFFFFFFFu, 0}},
       "Partition Start Address is invalid value."},
      {"a start on the device end, length 0", {{2048, 2048, 0}}, nullptr},
      {"overlapping partitions", {{0, 9, 8}, {5, 19, 8}}, "Partition overlap."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SchemeHarness h(ThinDevice());
    SetPartitions(h, c.parts);
    const auto err = SchemeHarness::Raised([&] { h.Create(116); });
    if (c.text == nullptr) {
      ExpectNoError(err);
    } else {
      ExpectError(err, 553, c.text);
      // The clearing run is present although creation failed, which pins the order of the two
      // steps.
      EXPECT_EQ(FlagTrace(h).front(), "0-2047:0");
    }
  }
}

TEST(GenericMpf, MarkRecordsAndZeroFill) {
  SchemeGeometry small8 = ThinDevice();
  small8.dev_width = 8;
  small8.page_size = 512;
  small8.spare_size = 16;
  SchemeGeometry small16 = ThinDevice();
  small16.page_size = 256;
  small16.spare_size = 8;
  const SchemeGeometry device;
  struct Case {
    uint32_t id;
    SchemeGeometry geometry;
    bool handedOut;
    std::vector<uint16_t> record;
    int fill;
  } const cases[] = {
      {116, device, false, Record(7, {{0, 1}, {5, 1}}), 0},
      {116, small16, true, Record(7, {{0, 1}, {5, 1}}), 0},
      {114, small8, true, Record(7, {{0, 3}, {5, 3}}), 0},
      {129, device, true, Record(7, {{0, 1}, {5, 1}}), 1},
      {129, small8, true, Record(55, {{0, 3}, {53, 3}}), 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "ID " << c.id << ", " << c.geometry.page_size << " x"
                                    << int(c.geometry.dev_width));
    SchemeHarness h(c.geometry);
    SetPartitions(h, {{0, 9, 8}});
    BadBlockMgr& s = h.Create(c.id);
    EXPECT_EQ(s.HasSpecialBBmark(), c.handedOut);
    // The record is compared even where HasSpecialBBmark is false, as in the first row. Record(7,
    // ...) there stands for 1 0 0 0 0 1 15.
    EXPECT_EQ(RecordOf(s), c.record);
    EXPECT_EQ(s.FillBadBlocksWithZeros(), c.fill);
    EXPECT_EQ(s.EraseBadBlockBeforeFillWithZeros(), 0);
  }
}

TEST(GenericMpf, NfcRefusesABusWidthAtConstruction) {
  SchemeGeometry wide = ThinDevice();
  wide.dev_width = 32;
  SchemeHarness h(wide);
  SetPartitions(h, {{0, 9, 8}});
  ExpectError(SchemeHarness::Raised([&] { h.ConstructOnly(129); }), 553,
              "device data width specified niether 16 nor 8!?");
}

TEST(GenericMpf, NoRecordMemoryIsRefused) {
  SchemeHarness h(ThinDevice());
  SetPartitions(h, {{0, 9, 8}});
  BadBlockMgr* s = h.ConstructOnly(116);
  // Armed after construction, so that the count covers Initialize. Another allocation ahead of the
  // record would shift the 5.
  h.FailHostAllocation(5);  // four maps, then the record
  ExpectError(SchemeHarness::Raised([&] { s->Initialize(); }), 553,
              "No enough memory for special bad block mark");
}

}  // namespace
}  // namespace bbmtest
