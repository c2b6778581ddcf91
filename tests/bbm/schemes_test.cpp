// The core schemes' own behaviour: None's mark offset, the special-mark
// records of IDs 60 and 150, and the host memory they hold.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "bbm/BadBlockMgr.h"
#include "bbm/SpecialBBmark.h"
#include "tests/bbm/bbm_test_util.h"
#include "tests/support/scheme_harness.h"

namespace {

using bbmtest::ExpectError;
using bbmtest::ExpectNoError;
using bbmtest::SchemeGeometry;
using bbmtest::SchemeHarness;

// Only the setting 1 has an effect: it moves the mark to 48 on a 2048-byte page and is refused on
// a 512-byte page. Any other listed value, or none, leaves the offset at 0.
TEST(NoneScheme, MarkerOffsetSetting) {
  struct Case {
    uint32_t pageSize;
    // An empty optional leaves the feature unset, which is a different case from setting it to 0.
    std::optional<uint32_t> setting;
    uint32_t offset;
    bool raises;
  };
  const Case cases[] = {
      {2048, 1u, 48, false},
      {2048, 2u, 0, false},
      {2048, std::nullopt, 0, false},
      {512, 1u, 0, true},
      {512, 0u, 0, false},
  };
  for (const auto& c : cases) {
    SchemeGeometry g;
    g.page_size = c.pageSize;
    SchemeHarness h(g);
    if (c.setting) h.SetFeature("Bad Block Marker Offset", *c.setting);
    auto err = SchemeHarness::Raised([&] { h.Create(0); });
    if (c.raises) {
      ExpectError(err, 553, "Invalid setting for \"BB Marker Offset\"");
      // A refused Create leaves no scheme to ask, so the offset checks must be skipped.
      continue;
    }
    ExpectNoError(err);
    EXPECT_EQ(h.MarkOffset(), c.offset);
    EXPECT_EQ(h.Scheme().GetBadBlockMarkOffset(), c.offset);
  }
}

// Copies the record so that it can be compared as a whole. The pointer carries no length, so n
// must be the record length of the scheme: 32 units for ID 60, 64 for ID 150. A null record gives
// an empty vector, which fails the comparison without being read.
std::vector<uint16_t> Record(BadBlockMgr& s, size_t n) {
  EXPECT_TRUE(s.HasSpecialBBmark());
  const uint16_t* r = s.GetSpecialBBmark();
  if (r == nullptr) return {};
  return std::vector<uint16_t>(r, r + n);
}

// Builds the expected record: n units of 0, the value 15 in the last one, then the given index and
// value pairs. Expected(32, {{0, 3}, {5, 3}}) has 3 in units 0 and 5, 15 in unit 31 and 0
// elsewhere. n must be at least 1.
std::vector<uint16_t> Expected(size_t n, std::initializer_list<std::pair<size_t, uint16_t>> set) {
  std::vector<uint16_t> r(n, 0);
  r[n - 1] = 15;
  for (const auto& e : set) r[e.first] = e.second;
  return r;
}

// Units 0 and 5 are in every record and the offset adds a third unit unless it is one of them. All
// units of a record get the same value: 3 on a byte bus; on a word bus 1 without the masks
// setting, 3 for masks 1 and 5 for masks 2.
TEST(SpecialMarkSchemes, Id60RecordFromOffsetAndMasks) {
  struct Case {
    const char* name;
    uint8_t width;
    uint32_t offset;
    std::optional<uint32_t> masks;
    std::vector<uint16_t> record;
  };
  const Case cases[] = {
      {"byte bus, offset 5", 8, 5, std::nullopt, Expected(32, {{0, 3}, {5, 3}})},
      {"byte bus, offset 10", 8, 10, std::nullopt, Expected(32, {{0, 3}, {5, 3}, {10, 3}})},
      {"word bus, masks 2", 16, 0, 2u, Expected(32, {{0, 5}, {5, 5}})},
      {"word bus, masks absent", 16, 0, std::nullopt, Expected(32, {{0, 1}, {5, 1}})},
      {"word bus, masks 1, offset 30", 16, 30, 1u, Expected(32, {{0, 3}, {5, 3}, {30, 3}})},
      // Offsets 1 to 4 stay part of the mark on both buses.
      {"word bus, offset 2", 16, 2, std::nullopt, Expected(32, {{0, 1}, {2, 1}, {5, 1}})},
      {"byte bus, offset 3", 8, 3, std::nullopt, Expected(32, {{0, 3}, {3, 3}, {5, 3}})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SchemeGeometry g;
    g.dev_width = c.width;
    SchemeHarness h(g);
    h.SetFeature("Bad Block Marker Offset", c.offset);
    if (c.masks) h.SetFeature("Bad Block Mark Masks", *c.masks);
    BadBlockMgr& s = h.Create(60);
    EXPECT_EQ(Record(s, 32), c.record);
  }
}

// The record has 32 units and its last one, index 31, holds the end value. Offset 30 is therefore
// the highest that still fits, and 31 is the first to be refused.
TEST(SpecialMarkSchemes, Id60RefusesSettingsThatLoseTheMark) {
  struct Case {
    const char* name;
    uint8_t width;
    std::optional<uint32_t> offset;
    std::optional<uint32_t> masks;
    const char* text;
  };
  const Case cases[] = {
      {"offset absent", 16, std::nullopt, std::nullopt, "Missing parameter: Bad Block Marker Offset"},
      {"offset 31 would overwrite the end", 8, 31u, std::nullopt,
       "Invalid setting for \"Bad Block Marker Offset\""},
      {"offset far past the record", 16, 1000u, std::nullopt,
       "Invalid setting for \"Bad Block Marker Offset\""},
      {"masks 3 on a word bus", 16, 5u, 3u, "Invalid setting for \"Bad Block Mark Masks\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SchemeGeometry g;
    g.dev_width = c.width;
    SchemeHarness h(g);
    if (c.offset) h.SetFeature("Bad Block Marker Offset", *c.offset);
    if (c.masks) h.SetFeature("Bad Block Mark Masks", *c.masks);
    ExpectError(SchemeHarness::Raised([&] { h.Create(60); }), 553, c.text);
    h.Destroy();
    // A refused build must not keep the record's memory, whichever setting was at fault.
    EXPECT_EQ(h.HostBlocksOutstanding(), 0u);
  }
}

TEST(SpecialMarkSchemes, Id150RecordOnAByteBusOnly) {
  {
    SchemeGeometry g;
    g.dev_width = 8;
    SchemeHarness h(g);
    BadBlockMgr& s = h.Create(150);
    EXPECT_EQ(Record(s, 64), Expected(64, {{5, 3}}));
    // Spare byte 5 written marks the block; other bytes do not.
    std::vector<unsigned char> marked(64, 0xFF), other(64, 0xFF);
    marked[5] = 0x00;
    other[4] = 0x00;
    // One spare area per socket, with null for the two sockets that take no part.
    const unsigned char* spare[4] = {marked.data(), other.data(), nullptr, nullptr};
    // The result has one bit per spare area. The first has byte 5 at 0x00 and sets bit 0; the
    // second has 0x00 only in byte 4, which the record does not name, so bit 1 stays clear.
    EXPECT_EQ(SpecialBBmarkTestSpare(s.GetSpecialBBmark(), 64, spare, 64, 1), 0x1);
  }
  {
    SchemeHarness h;  // 16-bit bus
    ExpectError(SchemeHarness::Raised([&] { h.Create(150); }), 553,
                "device data width specified niether 16 nor 8!?");
  }
}

TEST(SpecialMarkSchemes, Id60RecordMarksWhenUnits0And5AndTheOffsetAllShowIt) {
  SchemeGeometry g;
  g.dev_width = 8;
  SchemeHarness h(g);
  h.SetFeature("Bad Block Marker Offset", 10);
  BadBlockMgr& s = h.Create(60);
  std::vector<unsigned char> all(64, 0xFF), two(64, 0xFF);
  // The first area shows the mark in all three units of the record. The second lacks unit 10 and
  // must not count as bad, so the result is 0x1 and not 0x3.
  all[0] = all[5] = all[10] = 0x00;
  two[0] = two[5] = 0x00;
  const unsigned char* spare[4] = {all.data(), two.data(), nullptr, nullptr};
  EXPECT_EQ(SpecialBBmarkTestSpare(s.GetSpecialBBmark(), 32, spare, 64, 1), 0x1);
}

TEST(SpecialMarkSchemes, NoRecordWithoutHostMemory) {
  for (uint32_t id : {60u, 150u}) {
    SCOPED_TRACE(id);
    SchemeGeometry g;
    g.dev_width = 8;
    SchemeHarness h(g);
    h.SetFeature("Bad Block Marker Offset", 5);
    // Has to be armed before Create, because the record is allocated while the scheme is built.
    // The offset above is set so that ID 60 gets as far as the allocation.
    h.FailHostAllocation(1);
    ExpectError(SchemeHarness::Raised([&] { h.Create(id); }), 553,
                "No enough memory for special bad block mark");
  }
}

TEST(SpecialMarkSchemes, RecordsGoBackToTheHost) {
  for (uint32_t id : {60u, 150u}) {
    SchemeGeometry g;
    g.dev_width = 8;
    SchemeHarness h(g);
    h.SetFeature("Bad Block Marker Offset", 5);
    h.Create(id);
    // The record is the only host block such a scheme holds while it lives, so a count of 1 here
    // and 0 after Destroy shows that it was given back.
    EXPECT_EQ(h.HostBlocksOutstanding(), 1u);
    h.Destroy();
    EXPECT_EQ(h.HostBlocksOutstanding(), 0u);
  }
}

// The flag and the pointer must agree: a scheme that reports no special mark also hands out a null
// record.
TEST(SpecialMarkSchemes, ThalesAndSkipHaveNoRecord) {
  for (uint32_t id : {0u, 1u, 6u, 23u, 181u}) {
    SchemeHarness h;
    BadBlockMgr& s = h.Create(id);
    EXPECT_FALSE(s.HasSpecialBBmark());
    EXPECT_EQ(s.GetSpecialBBmark(), nullptr);
  }
}

// Pins the return values that a scheme gives when it has nothing of its own for these operations.
// They follow no common convention, so 0, -1, 1 and 2 each have to be kept for the operation they
// belong to.
TEST(SchemeDefaults, BaseAnswersOfTheOptionalOperations) {
  SchemeHarness h;
  BadBlockMgr& s = h.Create(6);
  int counts[4] = {0, 0, 0, 0};
  uint32_t* blocks[4] = {nullptr, nullptr, nullptr, nullptr};
  int n = 0;
  EXPECT_EQ(s.GetBlocksToMarkBad(counts, blocks, nullptr, &n), 2);
  EXPECT_EQ(s.FillBadBlocksWithZeros(), 0);
  EXPECT_EQ(s.EraseBadBlockBeforeFillWithZeros(), 0);
  EXPECT_EQ(s.GetNumBlocksPreProg(), 0);
  uint32_t phys = 0;
  // Block 0 is already out of range here, since the count of such blocks above is 0.
  EXPECT_EQ(s.GetPreProgBlock(0, &phys), -1);
  EXPECT_FALSE(s.BBMDisturbBlankCheck());
  EXPECT_EQ(s.BB_QueryStyle(), BBMARK_DEFAULT);
  EXPECT_EQ(s.BB_InitialHandleBBMark(), 1);
  EXPECT_EQ(s.BB_MarkAnalyzePageResult(0, 0, nullptr), 0xFF00);
  EXPECT_EQ(s.BB_GetBadBlockInfo(nullptr), 0);
  EXPECT_EQ(s.QueryExpOnChipECCState(3), 0);
}

}  // namespace
