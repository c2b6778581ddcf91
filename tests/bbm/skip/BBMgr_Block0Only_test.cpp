// "Block 0 Only" (ID 209).
#include <gtest/gtest.h>

#include "tests/bbm/skip/skip_style_util.h"

namespace bbmtest {
namespace {

// Runs the scheme registered under this ID through the harness: creation publishes block flags and
// counts, and power-up then takes one bad-block list per socket and translation skips the listed
// blocks. A bad block 0 fails its socket, while a bad block further up only shifts the mapping.
const uint32_t kId = 209;

TEST(Block0Only, OnlyBlockZeroCarriesData) {
  struct Case {
    uint32_t devBlocks;
  } const cases[] = {{2048}, {2}, {1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.devBlocks);
    SchemeGeometry g = ThinDevice(c.devBlocks);
    g.blk_bad_max = 0;
    SchemeHarness h(g);
    BadBlockMgr& s = h.Create(kId);
    std::vector<std::pair<uint32_t, uint32_t>> want{{0, 1}};
    if (c.devBlocks > 1) AddFlags(want, 1, c.devBlocks - 1, 0);  // the last block too
    EXPECT_EQ(ProgramFlags(h), want);
    EXPECT_EQ(h.Host().BlockFlagCommits(), 1u);
    EXPECT_EQ(s.NumBlocksProgGet(), c.devBlocks);  // no reserve for bad blocks
    EXPECT_EQ(s.NumBlocksReadGet(), c.devBlocks);
  }
}

TEST(Block0Only, BlockZeroMustBeGoodAndTheRestIsSkipped) {
  SchemeHarness h(ThinDevice());
  BadBlockMgr& s = h.Create(kId);
  // Unlike the case table above, this geometry keeps its own bad-block allowance, and the count
  // still covers the whole device.
  EXPECT_EQ(s.NumBlocksProgGet(), 2048u);
  EXPECT_FALSE(h.PowerUp({{{}, {0}, {}, {3}}}));
  EXPECT_TRUE(LogHas(h, "Block 0 is bad on Skt3"));
  ASSERT_EQ(h.SocketFails().size(), 1u);
  EXPECT_EQ(h.SocketFails()[0].dutMask, 0x2u);
  // Socket index 1 skips block 0 and index 3 skips block 3, so both reach logical 3 at block 4.
  EXPECT_EQ(h.Translate(3), (Phys{3, 4, 3, 4}));
}

TEST(Block0Only, Lifecycle) {
  ExpectRegistered(kId, "Block 0 Only", "BBMgr_Block0Only");
  SchemeHarness h(ThinDevice());
  h.Create(kId);
  EXPECT_TRUE(LogHas(h, "Bad blocking scheme = Block 0 Only"));
  EXPECT_TRUE(DebugHas(h, "BBMgr_Block0OnlyType: construct\n"));
  EXPECT_EQ(h.DestructorOutput(),
            "BBMgr_Block0OnlyType: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n");
}

}  // namespace
}  // namespace bbmtest
