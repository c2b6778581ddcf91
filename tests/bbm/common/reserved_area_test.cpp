// The reserved-area planner on a scheme's real lists: pool order, listed
// blocks passed over, blocks that keep their number, a pool that runs out,
// failed sockets and the no-data flags.
#include "bbm/common/reserved_area.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace bbmtest
