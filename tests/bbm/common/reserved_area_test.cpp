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

// Socket 0 always has an empty list and socket 1 gets the case's list, so each case plans both.
// Case one traced: 2047 is listed and lies in the kept range, so the walk down from the pool's top
// passes it, gives 2046 to block 100 and 2045 to block 300, and leaves 2047 as it is.
TEST(ReservedAreaPlanner, PlansEachListedBlock) {
  struct Case {
    const char* name;
    std::vector<uint32_t> bad;
    // First block and count: {2032, 16} covers 2032 to 2047.
    bbm::BlockSpan pool;
    ReplaceOrder order;
    // Listed blocks from this number up keep their number and use up no pool block. 0xFFFFFFFF
    // exempts none of the listed blocks here, so in the second case 2009 and 2010 draw 2011 and
    // 2012.
    uint32_t keepFrom;
    // False when the good pool blocks are too few: the last case has four listed blocks to place,
    // but its pool of three holds only 2047 and 2045 as good ones.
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
    // A plan that fails must not show through in part: even the blocks that could still have been
    // placed translate to themselves.
    for (size_t k = 0; k < c.bad.size(); ++k) {
      EXPECT_EQ(plan.Translate(1, c.bad[k]), c.planned ? c.phys[k] : c.bad[k]) << c.bad[k];
    }
    EXPECT_EQ(plan.Translate(1, 50), 50u);
  }
}

// The host's answer decides only what FailSocket returns: true for 0, false for 1. The failure
// mark, the log line and the socket report are the same for both.
TEST(ReservedAreaPlanner, FailedSocketsTranslateInPlace) {
  for (int answer : {1, 0}) {
    SchemeHarness h(ThinDevice());
    BadBlockMgr& s = h.Create(1);
    ASSERT_FALSE(h.PowerUp({{{}, {}, {7}, {}}}));
    ReservedAreaPlanner plan(s);
    // The second span is the pool, 2040 to 2047, so top down the one listed block 7 goes to 2047.
    plan.Configure({{}, {2040, 8}, ReplaceOrder::kTopDown, 0xFFFFFFFFu});
    ASSERT_TRUE(plan.PlanSocket(2));
    // Checked before the failure so that the 7 read afterwards shows that FailSocket switched off
    // a working plan.
    EXPECT_EQ(plan.Translate(2, 7), 2047u);
    h.SetSocketFailAnswer(answer);
    EXPECT_EQ(plan.FailSocket(2, "no room\n"), answer == 0);
    EXPECT_TRUE(plan.Failed(2));
    EXPECT_EQ(plan.Translate(2, 7), 7u);
    EXPECT_TRUE(LogHasLine(h, "no room"));
    ASSERT_EQ(h.SocketFails().size(), 1u);
    // One bit per socket: socket 2 is 1 << 2.
    EXPECT_EQ(h.SocketFails()[0].dutMask, 4u);
    EXPECT_EQ(h.SocketFails()[0].value, 1u);
    plan.Forget();
    EXPECT_FALSE(plan.Failed(2));
  }
}

// A rule by area: below `none` no replacement, below `top` from the top,
// below `keep` from the bottom, the rest keeps its number.
class AreaRule : public bbm::ReplacementRule {
 public:
  AreaRule(uint32_t none, uint32_t top, uint32_t keep) : none_(none), top_(top), keep_(keep) {}
  // The bounds are exclusive and tested from the lowest up, so they must ascend; equal bounds
  // leave an area empty. With 8, 20 and 2008, block 6 gets none, 9 draws from the top, 30 from the
  // bottom, and 2009 keeps its number.
  bbm::ReplaceEnd EndOf(uint32_t b) const override {
    if (b < none_) return bbm::ReplaceEnd::kNone;
    if (b < top_) return bbm::ReplaceEnd::kTop;
    if (b < keep_) return bbm::ReplaceEnd::kBottom;
    return bbm::ReplaceEnd::kKeep;
  }

 private:
  uint32_t none_, top_, keep_;
};

// The planner first sets aside its own blocks at each end of the pool and only then hands out
// replacements. In the first case 2047 is listed, so the own top block is 2046 and block 5 gets
// 2045; from the bottom 2008 and 2010 are set aside around the listed 2009, and block 30 gets
// 2011. The last case needs 6 own blocks and 35 replacements, 41 from a pool of 40, so the two
// runs meet.
TEST(ReservedAreaPlanner, PlansFromBothEnds) {
  using bbm::ReplaceEnd;
  struct Case {
    const char* name;
    uint32_t ownTop, ownBottom, none;
    std::vector<uint32_t> bad;
    bool planned;
    std::vector<uint32_t> top, bottom;  // own blocks
    std::vector<uint32_t> phys;         // of each bad block
  } const cases[] = {
      {"one top, two bottom, listed pool blocks passed over and kept",
       1, 2, 0, {5, 30, 2009, 2047}, true, {2046}, {2008, 2010}, {2045, 2011, 2009, 2047}},
      {"two top, four bottom",
       2, 4, 0, {5, 30, 2009, 2047}, true, {2046, 2045}, {2008, 2010, 2011, 2012},
       {2044, 2013, 2009, 2047}},
      {"blocks below the rule's first area get none", 2, 4, 8, {2, 6, 9}, true,
       {2047, 2046}, {2008, 2009, 2010, 2011}, {2, 6, 2045}},
      {"runs that meet", 2, 4, 0, {1, 2, 3, 4, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32,
       33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51},
       false, {}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SchemeHarness h(ThinDevice());
    BadBlockMgr& s = h.Create(1);
    ASSERT_FALSE(h.PowerUp({{{}, c.bad, {}, {}}}));
    // The keep bound equals the pool's first block, so a listed pool block is passed over but
    // never replaced.
    AreaRule rule(c.none, 20, 2008);
    ReservedAreaPlanner plan(s);
    ReservedAreaPlanner::Settings settings;
    settings.pool = {2008, 40};
    settings.rule = &rule;
    settings.own_top = c.ownTop;
    settings.own_bottom = c.ownBottom;
    plan.Configure(settings);
    EXPECT_TRUE(plan.PlanSocket(0));
    // With nothing listed, the first own block at each end is the pool's outermost one.
    EXPECT_EQ(plan.Own(0, ReplaceEnd::kTop, 0), 2047u);
    EXPECT_EQ(plan.Own(0, ReplaceEnd::kBottom, 0), 2008u);
    ASSERT_EQ(plan.PlanSocket(1), c.planned);
    if (!c.planned) {
      EXPECT_EQ(plan.Translate(1, 30), 30u);
      continue;
    }
    for (size_t k = 0; k < c.top.size(); ++k) EXPECT_EQ(plan.Own(1, ReplaceEnd::kTop, k), c.top[k]);
    for (size_t k = 0; k < c.bottom.size(); ++k)
      EXPECT_EQ(plan.Own(1, ReplaceEnd::kBottom, k), c.bottom[k]);
    for (size_t k = 0; k < c.bad.size(); ++k) {
      EXPECT_EQ(plan.Translate(1, c.bad[k]), c.phys[k]) << c.bad[k];
      // Replaces is given no socket: it is false both for a block that keeps its number and for
      // one that gets no replacement.
      EXPECT_EQ(plan.Replaces(c.bad[k]), c.phys[k] != c.bad[k]) << c.bad[k];
    }
  }
}

// No socket is planned here: the flags follow from the settings alone.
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

  // The configured pool is empty now; the span passed to PlanSocket takes its place for that
  // socket.
  plan.Configure({{}, {}, ReplaceOrder::kTopDown, 0xFFFFFFFFu});
  EXPECT_TRUE(plan.PlanSocket(2, {2040, 6}));  // 2045 down to 2040
  // 2045 and 2044 are listed, so the first block handed out is 2043. Nothing keeps its number
  // here, so both listed pool blocks draw one too.
  EXPECT_EQ(plan.Translate(2, 5), 2043u);
  EXPECT_EQ(plan.Translate(2, 2044), 2042u);
  EXPECT_EQ(plan.Translate(2, 2045), 2041u);
  EXPECT_EQ(plan.StopPoint(2), 2040u);
  EXPECT_FALSE(plan.PlanSocket(2, {2043, 3}));  // 2045 and 2044 listed
  // The failed second attempt also discards the plan that had succeeded for this socket.
  EXPECT_FALSE(plan.Planned(2));
  EXPECT_EQ(plan.StopPoint(2), 2042u);  // past the pool
}

// Flags in the order a scheme needs them: the erase flag before each
// no-data flag, and no commit until the scheme has set its own.
TEST(ReservedAreaPlanner, EraseThenNoDataWithoutCommit) {
  SchemeHarness h(ThinDevice());
  BadBlockMgr& s = h.Create(1);
  const uint32_t before = h.Host().BlockFlagCommits();
  // Flag calls made before this point are left out of the comparison below.
  const size_t first = h.Host().BlockFlagSets().size();
  ReservedAreaPlanner::Settings settings;
  settings.no_data = {2046, 2};
  settings.erase_no_data = true;
  ReservedAreaPlanner plan(s);
  plan.Configure(settings);
  plan.SetNoDataFlags();
  // The caller still has to commit; until then the flags are only set.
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
