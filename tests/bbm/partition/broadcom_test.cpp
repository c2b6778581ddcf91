// The XOR-remapping partition scheme: ID 86.
#include <gtest/gtest.h>

#include "tests/bbm/bbm_test_util.h"
#include "tests/bbm/partition/partition_test_util.h"

namespace bbmtest {
namespace {

// A device of `blocks` blocks of 64 pages with `pageWords` main words
// (16-bit bus).
SchemeGeometry Device(uint32_t blocks, uint32_t pageWords) {
  SchemeGeometry g;
  g.dev_blocks = blocks;
  g.image_blocks = blocks;
  g.page_size = pageWords;
  g.spare_size = pageWords / 32;
  return g;
}

TEST(Broadcom, PartitionsWalkTheRemappedBlocks) {
  struct Case {
    const char* name;
    std::vector<uint32_t> bad;  // physical, socket 0
    std::vector<std::pair<uint32_t, uint32_t>> map;
    bool fails;
  } const cases[] = {
      {"no bad block", {}, {{0, 2032}, {15, 2047}, {16, 0xFFFFFFFFu}}, false},
      {"remapped 3 is bad", {2035}, {{0, 2032}, {2, 2034}, {3, 2036}, {14, 2047}, {15, 2016}}, false},
      {"three bad: short of blocks", {2032, 2033, 2034}, {{0, 2035}}, true},
      // Physical 16 and 2047 are remapped 2016 and 15.
      {"bad blocks far apart", {16, 2047}, {{14, 2046}, {15, 2016}, {2016, 17}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SchemeHarness h(Device(2048, 2048));
    SetPartitions(h, {{0, 15, 14}, {2016, 2047, 10}});
    BadBlockMgr& s = h.Create(86);
    EXPECT_FALSE(s.HasSpecialBBmark());
    EXPECT_EQ(s.NumBlocksProgGet(), 2048u);
    ASSERT_FALSE(h.PowerUp({{c.bad, {}, {}, {}}}));
    for (const auto& [L, P] : c.map) EXPECT_EQ(h.Translate(L)[0], P) << L;
    EXPECT_EQ(h.Translate(15)[1], 2047u);
    EXPECT_EQ(h.SocketFails().size(), c.fails ? 1u : 0u);
    EXPECT_EQ(LogHasLine(h, "Not enough blocks in partition 0 on DUT4 "), c.fails);
  }
  SchemeHarness h(Device(2048, 2048));
  SetPartitions(h, {{0, 15, 14}});
  h.Create(86);
  EXPECT_EQ(FlagTrace(h), Concat({Commits(14), {"2047-14:0", "|", "|"}}));
  EXPECT_TRUE(DebugHas(h, "m_dev_blocks = 2048, m_dwStartOffset = 0x   0\n"));
  h.SetSocketFailAnswer(0);
  EXPECT_TRUE(h.PowerUp({{{2032, 2033, 2034}, {}, {}, {}}}));
  EXPECT_EQ(h.DestructorOutput(), "BBMgr_BH200_Broadcom: dtor\nBBMgr_Qualcomm: dtor\n"
                                  "BBMgr_Skip: dtor\nBadBlockMgr: dtor\n");
}

TEST(Broadcom, TheStartOffsetFollowsTheDeviceSize) {
  struct Case {
    uint32_t blocks;
    std::vector<uint32_t> bad;
    Part part;
    uint32_t logical, physical;
  } const cases[] = {
      // 128 MiB: physical 0 and remapped 0 are 992, remapped 1 is 993.
      {1024, {}, {0, 1, 2}, 1, 993},
      {1024, {}, {0, 1, 2}, 0, 992},
      // Physical 32 is remapped 960: its partition's first block moves on.
      {1024, {32}, {960, 961, 1}, 960, 33},
      // 256 MiB: remapped 0 is physical 2016.
      {2048, {}, {0, 0, 1}, 0, 2016},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.blocks << " blocks, logical " << c.logical);
    SchemeHarness h(Device(c.blocks, 1024));
    SetPartitions(h, {c.part});
    h.Create(86);
    ASSERT_FALSE(h.PowerUp({{c.bad, {}, {}, {}}}));
    EXPECT_EQ(h.Translate(c.logical)[0], c.physical);
  }
}

TEST(Broadcom, RefusedSettings) {
  {
    // 1 GiB of main area: the transform covers the first 2048 blocks.
    SchemeHarness h(Device(4096, 2048));
    SetPartitions(h, {{3000, 3100, 10}});
    ExpectError(SchemeHarness::Raised([&] { h.Create(86); }), 553,
                "Partition Start Address is beyond the remapped range.");
  }
  SchemeHarness h(Device(2048, 2048));
  SetPartitions(h, {{0, 2049, 10}});
  ExpectError(SchemeHarness::Raised([&] { h.Create(86); }), 553,
              "Partition End Address exceeds device size.");
}

}  // namespace
}  // namespace bbmtest
