// "Skip With Monahans ECC" (ID 192): a plain skip scheme of its own.
#include <gtest/gtest.h>

#include "tests/bbm/skip/skip_style_util.h"

namespace bbmtest {
namespace {

const uint32_t kId = 192;

TEST(SkipMonahansEcc, SkipsBadBlocksAndLeavesPagesAlone) {
  SchemeHarness h(ThinDevice());
  BadBlockMgr& s = h.Create(kId);
  std::vector<uint32_t> forty;
  for (uint32_t b = 1; b <= 40; ++b) forty.push_back(b * 50);  // all below 2008
  ASSERT_FALSE(h.PowerUp({{{5, 6}, forty, {}, {}}}));
  EXPECT_EQ(h.Translate(5), (Phys{7, 5, 5, 5}));
  EXPECT_EQ(h.Translate(4), (Phys{4, 4, 4, 4}));
  EXPECT_EQ(s.NumBlocksProgGet(), 2008u);
  EXPECT_EQ(s.NumBlocksReadGet(), 2008u);
  EXPECT_EQ(h.Translate(2007)[1], 2047u);
  // Socket 2 has no bad blocks and is inactive, but a translation past the
  // device end raises for every socket.
  h.SetActiveSockets(0x3);
  ExpectError(SchemeHarness::Raised([&] { h.Translate(2009); }), 40, "");
  ImagePageInfo w = h.WholeImage();
  const PageData p = h.Page(3, 0, w);
  EXPECT_EQ(p.mode, BadBlockMgr::DATA_MODE_IMAGE);
  EXPECT_EQ(h.OffsetOf(p.data[0]), 3u * h.Geometry().PageBytes());
}

TEST(SkipMonahansEcc, Lifecycle) {
  ExpectRegistered(kId, "Skip With Monahans ECC", "BBMgr_Skip_Monahans_ECC");
  SchemeHarness h(ThinDevice());
  h.Create(kId);
  EXPECT_TRUE(h.Host().BlockFlagSets().empty());
  EXPECT_EQ(h.DestructorOutput(), "BBMgr_Skip_Monahans_ECC: dtor\nBadBlockMgr: dtor\n");
}

}  // namespace
}  // namespace bbmtest
