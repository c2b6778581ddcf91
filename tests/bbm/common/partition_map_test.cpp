// The shared partition machinery on its own: the bad-list view and the
// walk's modes that the partition schemes choose.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "bbm/common/bad_list.h"
#include "bbm/common/block_flags.h"
#include "bbm/common/partition_map.h"
#include "bbm/common/partition_set.h"
#include "tests/bbm/bbm_test_util.h"
#include "tests/bbm/partition/partition_test_util.h"
#include "tests/bbm/skip/skip_scheme_util.h"
#include "tests/support/scheme_harness.h"

namespace bbmtest {
namespace {

std::vector<BadBlockMgr::BadBlkTable> Table(const std::vector<uint32_t>& blocks) {
  std::vector<BadBlockMgr::BadBlkTable> t;
  for (uint32_t b : blocks) t.push_back({b, 0});
  return t;
}

TEST(BadListView, AnswersHoldForAnyOrder) {
  for (const auto& blocks : {std::vector<uint32_t>{3, 4, 6, 9}, std::vector<uint32_t>{9, 4, 6, 3, 4}}) {
    const auto t = Table(blocks);
    const bbm::BadListView v(t.data(), static_cast<uint32_t>(t.size()));
    EXPECT_TRUE(v.Contains(6));
    EXPECT_FALSE(v.Contains(5));
    EXPECT_EQ(v.NextGood(3), 5u);
    EXPECT_EQ(v.NextGood(6), 7u);
    EXPECT_EQ(v.NextGood(0), 0u);
    EXPECT_EQ(v.PrevGood(4), 2u);
    EXPECT_EQ(v.PrevGood(9), 8u);
    EXPECT_EQ(v.CountInRange(4, 9), static_cast<uint32_t>(blocks.size()) - 1);
    EXPECT_EQ(v.CountInRange(7, 5), 0u);
    // Runs: a window with listed blocks is left past its last one.
    EXPECT_EQ(v.FirstGoodRun(0, 3), 0u);
    EXPECT_EQ(v.FirstGoodRun(2, 2), 7u);
    EXPECT_EQ(v.FirstGoodRun(1, 4), 10u);
    EXPECT_EQ(v.FirstGoodRun(5, 1), 5u);
  }
  EXPECT_EQ(bbm::BadListView(nullptr, 0).FirstGoodRun(0xFFFFFFFEu, 2), 0xFFFFFFFFu);
  const auto t = Table({0, 1});
  EXPECT_EQ(bbm::BadListView(t.data(), 2).PrevGood(1), 0xFFFFFFFFu);
  EXPECT_EQ(bbm::BadListView(nullptr, 5).Size(), 0u);
}

TEST(BadListView, PlainBlockListsAndTheHighestBlockNoListHolds) {
  const uint32_t converted[] = {2016, 15, 9};
  const bbm::BadListView plain = bbm::BadListView::OfBlocks(converted, 3);
  EXPECT_TRUE(plain.Contains(15));
  EXPECT_EQ(plain.NextGood(15), 16u);
  EXPECT_EQ(plain.CountInRange(10, 2016), 2u);
  const auto a = Table({31, 29});
  const auto b = Table({30});
  const uint32_t c[] = {28};
  const bbm::BadListView lists[4] = {bbm::BadListView(a.data(), 2), bbm::BadListView(b.data(), 1),
                                     bbm::BadListView::OfBlocks(c, 1), bbm::BadListView()};
  EXPECT_EQ(bbm::BadListView::HighestUnlistedInAll(lists, 31), 27u);
  EXPECT_EQ(bbm::BadListView::HighestUnlistedInAll(lists, 27), 27u);
  const auto all = Table({1, 0});
  const bbm::BadListView full[4] = {bbm::BadListView(all.data(), 2), bbm::BadListView(),
                                    bbm::BadListView(), bbm::BadListView()};
  EXPECT_EQ(bbm::BadListView::HighestUnlistedInAll(full, 1), 0xFFFFFFFFu);
}

// A scheme of ID 6 on a 32-block device stands in for the partition
// scheme; socket 1's list is set by the test.
class Walk : public testing::Test {
 protected:
  Walk() : h_(ThinDevice(32)), scheme_(h_.Create(6)) {
    bbm::PartitionMapsAlloc(scheme_, maps_);
  }
  ~Walk() override { bbm::PartitionMapsFree(scheme_, maps_); }

  void SetList(const std::vector<uint32_t>& blocks) {
    for (size_t k = 0; k < blocks.size(); ++k) scheme_.m_bad_blks[1][k].blk = blocks[k];
    scheme_.m_bad_blks_listed[1] = static_cast<uint32_t>(blocks.size());
  }
  std::vector<uint32_t> Map(uint32_t socket, uint32_t first, uint32_t last) const {
    return std::vector<uint32_t>(maps_[socket] + first, maps_[socket] + last + 1);
  }
  bool Build(const bbm::PartitionMapRules& rules = bbm::PartitionMapRules()) {
    const bbm::PartitionSet set = {start_, end_, length_, size_, 2};
    return bbm::PartitionMapsBuild(scheme_, set, maps_, &bad_[0][0], 2, rules);
  }

  SchemeHarness h_;
  BadBlockMgr& scheme_;
  uint32_t* maps_[4] = {};
  uint32_t start_[2] = {2, 12};
  uint32_t end_[2] = {9, 19};
  uint32_t length_[2] = {4, 4};
  uint32_t size_[2] = {8, 8};
  uint32_t bad_[4][2] = {};
};

TEST_F(Walk, AnUnsortedListGivesTheSortedListsMap) {
  SetList({4, 5, 13, 20});
  ASSERT_FALSE(Build());
  const auto sorted = Map(1, 0, 19);
  SetList({20, 13, 5, 4, 5});
  ASSERT_FALSE(Build());
  EXPECT_EQ(Map(1, 0, 19), sorted);
  const uint32_t N = 0xFFFFFFFFu;
  EXPECT_EQ(sorted, (std::vector<uint32_t>{N, N, 2, 3, 6, 7, 8, 9, 10, 11, N, N, 12, 14, 15, 16,
                                           17, 18, 19, 21}));
  EXPECT_EQ(bad_[1][0], 3u);  // the repeated 5 counts twice
  EXPECT_EQ(bad_[1][1], 1u);
}

TEST_F(Walk, IdentityModeKeepsTheHolesInPlace) {
  SetList({3});
  bbm::PartitionMapRules rules;
  rules.fill = bbm::MAP_FILL_IDENTITY;
  ASSERT_FALSE(Build(rules));
  EXPECT_EQ(Map(1, 0, 3), (std::vector<uint32_t>{0, 1, 2, 4}));
  EXPECT_EQ(Map(1, 10, 11), (std::vector<uint32_t>{10, 11}));
  EXPECT_EQ(Map(0, 20, 31)[11], 31u);
}

TEST_F(Walk, PairsTakeTwoAdjacentGoodBlocks) {
  SetList({15});
  bbm::PartitionMapRules rules;
  rules.pairFirst = 14;
  rules.pairLast = 17;
  ASSERT_FALSE(Build(rules));
  // 12, 13 single; the pair (14, 15) holds a bad block, so 14 -> (16, 17),
  // then 16 -> (18, 19); 18 and 19 single again.
  EXPECT_EQ(Map(1, 12, 19), (std::vector<uint32_t>{12, 13, 16, 17, 18, 19, 20, 21}));
}

uint32_t Mirror(uint32_t candidate, const void* context) {
  return *static_cast<const uint32_t*>(context) - candidate;
}

TEST_F(Walk, OffsetsAndTransformShapeTheWalk) {
  SetList({});
  const uint32_t top = 31;
  static const uint32_t kLogicalBack[2] = {0, 2};
  bbm::PartitionMapRules rules;
  rules.transform = &Mirror;
  rules.transformContext = &top;
  rules.logicalBack = kLogicalBack;
  ASSERT_FALSE(Build(rules));
  EXPECT_EQ(Map(0, 2, 3), (std::vector<uint32_t>{29, 28}));
  EXPECT_EQ(Map(0, 10, 12), (std::vector<uint32_t>{19, 18, 17}));

  bbm::PartitionMapRules back;
  back.candidateBack = 2;
  ASSERT_FALSE(Build(back));
  EXPECT_EQ(Map(0, 12, 13), (std::vector<uint32_t>{10, 11}));
}

// The last partition (12..19) in identity mode with the table block 19:
// counted and checked, not walked; the table goes to the highest good
// block, and the block it displaces takes the table's former place unless
// it carries data.
TEST_F(Walk, IdentityLastPartitionSearchesItsTableBlockDownwards) {
  struct Case {
    std::vector<uint32_t> bad;
    uint32_t length;
    uint32_t table;      // physical block of logical 19 in socket 1
    uint32_t displaced;  // physical block of logical `table` afterwards
    bool fails;
  };
  const Case cases[] = {
      {{}, 4, 19, 19, false},
      {{19}, 4, 18, 19, false},
      {{18, 19}, 4, 17, 19, false},
      {{17, 18, 19}, 2, 16, 19, false},
      {{16, 17, 18, 19}, 4, 15, 15, true},               // 15 carries data
      {{12, 13, 14, 15, 16, 17, 18, 19}, 0, 19, 19, true},  // every block bad
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bad.size());
    SetList(c.bad);
    length_[1] = c.length;
    const size_t failsBefore = h_.SocketFails().size();
    bbm::PartitionMapRules rules;
    rules.fill = bbm::MAP_FILL_IDENTITY;
    rules.lastIdentity = true;
    rules.tableBlock = 19;
    ASSERT_FALSE(Build(rules));
    EXPECT_EQ(h_.SocketFails().size() > failsBefore, c.fails);
    EXPECT_EQ(maps_[1][19], c.table);
    if (!c.fails) {
      EXPECT_EQ(maps_[1][c.table], c.displaced);
    }
    EXPECT_EQ(maps_[1][12], 12u);  // identity, not walked
    EXPECT_EQ(Map(0, 12, 19), (std::vector<uint32_t>{12, 13, 14, 15, 16, 17, 18, 19}));
  }
  const auto fails = h_.SocketFails();
  ASSERT_FALSE(fails.empty());
  EXPECT_EQ(fails.back().address, 8u);
  EXPECT_EQ(fails.back().value, 0x4444u);
  const auto log = h_.EventLog();
  EXPECT_EQ(log.back(), "Too many bad (8) blocks in partition 1 on DUT3");
}

TEST_F(Walk, TheTableBlockMovingIsLogged) {
  SetList({19});
  bbm::PartitionMapRules rules;
  rules.fill = bbm::MAP_FILL_IDENTITY;
  rules.lastIdentity = true;
  rules.tableBlock = 19;
  h_.ClearEventLog();
  ASSERT_FALSE(Build(rules));
  const auto log = h_.EventLog();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0], "Mapped socket: 3  BB/PP-table blocks to: 18 ");
}

TEST_F(Walk, CandidatesBelowTheStartAreTakenAsTheyCome) {
  // Block 11, listed just below partition 2, neither counts nor moves its
  // data: logical 15 (three above the start) lands on block 12. Below
  // block 0 a candidate is none.
  SetList({11});
  bbm::PartitionMapRules rules;
  rules.candidateBack = 3;
  ASSERT_FALSE(Build(rules));
  const uint32_t N = 0xFFFFFFFFu;
  EXPECT_EQ(Map(1, 2, 5), (std::vector<uint32_t>{N, 0, 1, 2}));
  EXPECT_EQ(Map(1, 12, 16), (std::vector<uint32_t>{9, 10, 11, 12, 13}));
  EXPECT_EQ(bad_[1][1], 0u);
}

TEST_F(Walk, FitTestFailsAPartitionWhosePairsRunPastItsEnd) {
  // Partition 2 (12..19) holds 6 data blocks; bad 13 and 16 are within its
  // two spare blocks, but each costs a pair: logical 17 lands on 21.
  length_[1] = 6;
  SetList({13, 16});
  bbm::PartitionMapRules rules;
  rules.pairFirst = 12;
  rules.pairLast = 17;
  ASSERT_FALSE(Build(rules));
  EXPECT_TRUE(h_.SocketFails().empty());
  rules.fitCheck = true;
  ASSERT_FALSE(Build(rules));
  EXPECT_EQ(Map(1, 12, 17), (std::vector<uint32_t>{14, 15, 18, 19, 20, 21}));
  ASSERT_EQ(h_.SocketFails().size(), 1u);
  EXPECT_EQ(h_.SocketFails()[0].dutMask, 2u);
  EXPECT_TRUE(LogHasLine(h_, "Not enough blocks in partition 1 on SKT 3 "));
  // A host with no socket left makes the build say so.
  h_.SetSocketFailAnswer(0);
  EXPECT_TRUE(Build(rules));
}

TEST_F(Walk, FirstPartitionInPlaceAndARequiredGoodBlock) {
  SetList({3, 7, 14});
  bbm::PartitionMapRules rules;
  rules.firstInPlace = true;
  rules.candidateBack = 1;
  rules.requiredGood = 7;
  rules.requiredGoodLine = "Block#7 is bad on DUT%d \n";
  ASSERT_FALSE(Build(rules));
  const uint32_t N = 0xFFFFFFFFu;
  // Partition 1 (2..9): logical L holds block L - 1, none where that block
  // is listed; its end block is unmapped and nothing is counted.
  EXPECT_EQ(Map(1, 2, 9), (std::vector<uint32_t>{1, 2, N, 4, 5, 6, N, N}));
  EXPECT_EQ(bad_[1][0], 0u);
  EXPECT_EQ(Map(1, 12, 15), (std::vector<uint32_t>{11, 12, 13, 15}));
  EXPECT_EQ(bad_[1][1], 1u);
  EXPECT_EQ(Map(0, 2, 4), (std::vector<uint32_t>{1, 2, 3}));
  ASSERT_EQ(h_.SocketFails().size(), 1u);
  EXPECT_EQ(h_.SocketFails()[0].dutMask, 2u);
  EXPECT_TRUE(LogHasLine(h_, "Block#7 is bad on DUT3 "));
}

TEST(PartitionFlags, ReserveOutsideAndWindowForms) {
  uint32_t start[2] = {2, 12}, end[2] = {9, 19}, length[2] = {5, 8}, size[2] = {8, 8};
  const bbm::PartitionSet set = {start, end, length, size, 2};
  struct Case {
    const char* name;
    std::function<void(FlashProgAPI*)> flags;
    std::vector<std::string> trace;
  } const cases[] = {
      {"reserves last partition first, then the blocks outside",
       [&](FlashProgAPI* api) { PartitionReserveFlags(api, set, 24, SMP_FLAGS_ALL, nullptr); },
       {"9-7:0", "0-1:0", "10-11:0", "20-23:0", "|"}},
      {"no outside flags",
       [&](FlashProgAPI* api) {
         PartitionReserveFlags(api, set, 24, SMP_FLAGS_NO_OUTSIDE, nullptr);
       },
       {"9-7:0", "|"}},
      {"a boot area and the reserves of the others",
       [&](FlashProgAPI* api) {
         PartitionReserveFlags(api, set, 24, SMP_FLAGS_BOOT_AREA, nullptr);
       },
       {"2-8:1", "9:0", "|"}},
      {"windows two blocks up from each start",
       [&](FlashProgAPI* api) { PartitionWindowFlags(api, set, 24, 2); },
       {"0-1:0", "0-3:0", "9-13:0", "22-23:0", "|"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SchemeHarness h(ThinDevice(24));
    c.flags(&h.Api());
    EXPECT_EQ(FlagTrace(h), c.trace);
  }
  uint32_t reserve[2] = {};
  SchemeHarness h(ThinDevice(24));
  PartitionReserveFlags(&h.Api(), set, 24, SMP_FLAGS_ALL, reserve);
  EXPECT_EQ(reserve[0], 3u);
  EXPECT_EQ(reserve[1], 0u);
}

// SMP keys counted in units smaller than a block: start and end round
// down, the length up; an End that names the last unit ends the block
// before the one it lies in unless it is that block's last unit.
TEST(PartitionKeys, SmpValuesInUnitsBecomeBlocks) {
  const uint32_t B = 1000;  // units to a block
  struct Case {
    bool endIsLastUnit;
    uint32_t start, end, length;
    uint32_t startBlock, endBlock, lengthBlocks;
  } const cases[] = {
      {false, 0, 1999, 1, 0, 1, 1},
      {false, 1500, 2000, 1000, 1, 2, 1},
      {false, 0, 999, 1001, 0, 0, 2},
      {true, 0, 1999, 2000, 0, 1, 2},
      {true, 1000, 2998, 999, 1, 1, 1},
      {true, 0, 998, 0, 0, 0xFFFFFFFFu, 0},
      {true, 0, 0xFFFFFFFFu, 0, 0, 0xFFFFFFFFu, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.start << " " << c.end << " " << c.length);
    SchemeHarness h(ThinDevice(32));
    BadBlockMgr& s = h.Create(1);
    h.SetFeature("SMP Partition 2 Start", c.start);
    h.SetFeature("SMP Partition 2 End", c.end);
    h.SetFeature("SMP Partition 2 Length", c.length);
    uint32_t start[2], end[2], length[2], size[2];
    const bbm::PartitionSet set = {start, end, length, size, 2};
    bbm::PartitionKeyRule rule;
    rule.keys = bbm::PARTITION_KEYS_SMP;
    rule.unit = B;
    rule.endIsLastUnit = c.endIsLastUnit;
    bbm::PartitionRead(s, set, 1, rule);
    EXPECT_EQ(start[1], c.startBlock);
    EXPECT_EQ(end[1], c.endBlock);
    EXPECT_EQ(length[1], c.lengthBlocks);
    EXPECT_EQ(size[1], c.endBlock - c.startBlock + 1);
  }
}

TEST(PartitionKeys, SmpCountIsMandatoryAndBounded) {
  SchemeHarness h(ThinDevice(32));
  BadBlockMgr& s = h.Create(1);
  ExpectError(SchemeHarness::Raised([&] { bbm::PartitionCountRead(s, bbm::PARTITION_KEYS_SMP, 1, 16); }),
              553, "Missing parameter: SMP Partition Number");
  for (uint32_t n : {0u, 17u}) {
    h.SetFeature("SMP Partition Number", n);
    ExpectError(
        SchemeHarness::Raised([&] { bbm::PartitionCountRead(s, bbm::PARTITION_KEYS_SMP, 1, 16); }),
        553, "Partition Number is invalid value.");
  }
  h.SetFeature("SMP Partition Number", 16);
  EXPECT_EQ(bbm::PartitionCountRead(s, bbm::PARTITION_KEYS_SMP, 1, 16), 16u);
  EXPECT_STREQ(bbm::SmpKeyNames(bbm::PARTITION_FIELD_END)[27], "SMP Partition 28 End");
}

}  // namespace
}  // namespace bbmtest
