// The reserved-area planner on a scheme's real lists: pool order, listed
// blocks passed over, blocks that keep their number, a pool that runs out,
// failed sockets and the no-data flags.
#include "bbm/common/reserved_area.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "tests/bbm/skip/skip_style_util.h"

namespace bbmtest {
namespace {

using bbm::ReplaceOrder;
using bbm::ReservedAreaPlanner;

TEST(ReservedAreaPlanner, PlansEachListedBlock) {
  struct Case {
    const char* name;
    std::vector<uint32_t> bad;
    bbm::BlockSpan pool;
    ReplaceOrder order;
    uint32_t keepFrom;
    bool planned;
    std::vector<uint32_t> phys;  // of each bad block, when planned
  } const cases[] = {
      {"top down past the pool's own bad blocks",
       {100, 300, 2047},
       {2032, 16},
       ReplaceOrder::kTopDown,
       2032,
       true,
       {2046, 2045, 2047}},
      {"bottom up, the pool's bad blocks replaced too",
       {100, 2009, 2010},
       {2008, 40},
       ReplaceOrder::kBottomUp,
       0xFFFFFFFFu,
       true,
       {2008, 2011, 2012}},
      {"bottom up, the pool's bad blocks keep their number",
       {10, 2007, 2047},
       {2006, 40},
       ReplaceOrder::kBottomUp,
       2006,
       true,
       {2006, 2007, 2047}},
      {"a pool that runs out",
       {1, 2, 3, 2046},
       {2045, 3},
       ReplaceOrder::kTopDown,
       0xFFFFFFFFu,
       false,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SchemeHarness h(ThinDevice());
    BadBlockMgr& s = h.Create(1);
    ASSERT_FALSE(h.PowerUp({{{}, c.bad, {}, {}}}));
    ReservedAreaPlanner plan(s);
    ReservedAreaPlanner::Settings settings;
    settings.pool = c.pool;
    settings.order = c.order;
    settings.keep_from = c.keepFrom;
    plan.Configure(settings);
    EXPECT_TRUE(plan.PlanSocket(0));  // an empty list always fits
    EXPECT_EQ(plan.PlanSocket(1), c.planned);
    EXPECT_EQ(plan.Planned(1), c.planned);
    for (size_t k = 0; k < c.bad.size(); ++k) {
      EXPECT_EQ(plan.Translate(1, c.bad[k]), c.planned ? c.phys[k] : c.bad[k]) << c.bad[k];
    }
    EXPECT_EQ(plan.Translate(1, 50), 50u);
  }
}

TEST(ReservedAreaPlanner, FailedSocketsTranslateInPlace) {
  for (int answer : {1, 0}) {
    SchemeHarness h(ThinDevice());
    BadBlockMgr& s = h.Create(1);
    ASSERT_FALSE(h.PowerUp({{{}, {}, {7}, {}}}));
    ReservedAreaPlanner plan(s);
    plan.Configure({{}, {2040, 8}, ReplaceOrder::kTopDown, 0xFFFFFFFFu});
    ASSERT_TRUE(plan.PlanSocket(2));
    EXPECT_EQ(plan.Translate(2, 7), 2047u);
    h.SetSocketFailAnswer(answer);
    EXPECT_EQ(plan.FailSocket(2, "no room\n"), answer == 0);
    EXPECT_TRUE(plan.Failed(2));
    EXPECT_EQ(plan.Translate(2, 7), 7u);
    EXPECT_TRUE(LogHasLine(h, "no room"));
    ASSERT_EQ(h.SocketFails().size(), 1u);
    EXPECT_EQ(h.SocketFails()[0].dutMask, 4u);
    EXPECT_EQ(h.SocketFails()[0].value, 1u);
    plan.Forget();
    EXPECT_FALSE(plan.Failed(2));
  }
}

TEST(ReservedAreaPlanner, NoDataFlagsAndOneCommit) {
  SchemeHarness h(ThinDevice());
  BadBlockMgr& s = h.Create(1);
  const uint32_t before = h.Host().BlockFlagCommits();
  ReservedAreaPlanner plan(s);
  plan.Configure({{2045, 3}, {2045, 3}, ReplaceOrder::kTopDown, 0xFFFFFFFFu});
  plan.CommitNoDataFlags();
  std::vector<std::pair<uint32_t, uint32_t>> want;
  AddFlags(want, 2045, 2047, 0);
  EXPECT_EQ(ProgramFlags(h), want);
  EXPECT_EQ(h.Host().BlockFlagCommits(), before + 1);
}

// A pool of the socket's own (below a block the scheme keeps for itself)
// and the point where each walk stopped.
TEST(ReservedAreaPlanner, SocketPoolAndStopPoint) {
  SchemeHarness h(ThinDevice());
  BadBlockMgr& s = h.Create(1);
  ASSERT_FALSE(h.PowerUp({{{}, {10, 2007, 2047}, {5, 2044, 2045}, {}}}));
  ReservedAreaPlanner plan(s);
  plan.Configure({{}, {2006, 40}, ReplaceOrder::kBottomUp, 2006});
  EXPECT_TRUE(plan.PlanSocket(0));
  EXPECT_EQ(plan.StopPoint(0), 2006u);  // nothing taken
  EXPECT_TRUE(plan.PlanSocket(1));
  EXPECT_EQ(plan.Translate(1, 10), 2006u);
  EXPECT_EQ(plan.StopPoint(1), 2007u);  // the next one looked at, listed or not

  plan.Configure({{}, {}, ReplaceOrder::kTopDown, 0xFFFFFFFFu});
  EXPECT_TRUE(plan.PlanSocket(2, {2040, 6}));  // 2045 down to 2040
  EXPECT_EQ(plan.Translate(2, 5), 2043u);
  EXPECT_EQ(plan.Translate(2, 2044), 2042u);
  EXPECT_EQ(plan.Translate(2, 2045), 2041u);
  EXPECT_EQ(plan.StopPoint(2), 2040u);
  EXPECT_FALSE(plan.PlanSocket(2, {2043, 3}));  // 2045 and 2044 listed
  EXPECT_FALSE(plan.Planned(2));
  EXPECT_EQ(plan.StopPoint(2), 2042u);  // past the pool
}

// Flags in the order a scheme needs them: the erase flag before each
// no-data flag, and no commit until the scheme has set its own.
TEST(ReservedAreaPlanner, EraseThenNoDataWithoutCommit) {
  SchemeHarness h(ThinDevice());
  BadBlockMgr& s = h.Create(1);
  const uint32_t before = h.Host().BlockFlagCommits();
  const size_t first = h.Host().BlockFlagSets().size();
  ReservedAreaPlanner::Settings settings;
  settings.no_data = {2046, 2};
  settings.erase_no_data = true;
  ReservedAreaPlanner plan(s);
  plan.Configure(settings);
  plan.SetNoDataFlags();
  EXPECT_EQ(h.Host().BlockFlagCommits(), before);
  std::vector<std::array<uint32_t, 3>> got;
  const auto& calls = h.Host().BlockFlagSets();
  for (size_t k = first; k < calls.size(); ++k)
    got.push_back({calls[k].kind, calls[k].block, calls[k].flag});
  const std::vector<std::array<uint32_t, 3>> want = {
      {0, 2046, 1}, {1, 2046, 0}, {0, 2047, 1}, {1, 2047, 0}};
  EXPECT_EQ(got, want);
}

}  // namespace
}  // namespace bbmtest
