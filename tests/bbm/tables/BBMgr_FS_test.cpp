// "File System style" (ID 11): replacements from the bottom of the reserved
// area, the block map in page 0 of block 0 in either byte order, the image
// size check and the refusals.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ByteOrder.h"
#include "tests/bbm/skip/skip_style_util.h"

namespace bbmtest {
namespace {

const uint32_t kFs = 11;

TEST(FileSystemStyle, ReplacementsAndMapPage) {
  struct Case {
    const char* name;
    std::vector<uint32_t> bad;
    std::vector<uint32_t> phys;
  } const cases[] = {
      {"the reserved area's own bad blocks skipped", {100, 2009, 2010}, {2008, 2011, 2012}},
      {"none", {}, {}},
  };
  for (uint32_t order : {1u, 0u}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << ", word order " << order);
      SchemeHarness h(ThinDevice());
      h.Host().SetHostBuffer(8, order);
      h.Create(kFs);
      ASSERT_FALSE(h.PowerUp({{{}, c.bad, {}, {}}}));
      for (size_t k = 0; k < c.bad.size(); ++k) {
        const uint32_t other = c.bad[k] < 2008 ? c.bad[k] : c.bad[k] + 40;
        EXPECT_EQ(h.Translate(c.bad[k]), (Phys{other, c.phys[k], other, other}));
      }
      EXPECT_EQ(h.Translate(2007), (Phys{2007, 2007, 2007, 2007}));
      EXPECT_EQ(h.Translate(2008), (Phys{2048, 2048, 2048, 2048}));  // only asked directly

      ImagePageInfo w = h.WholeImage();
      const PageData pd = h.Page(0, 0, w);
      ASSERT_EQ(pd.mode, BadBlockMgr::DATA_MODE_SCHEME);
      const uint32_t pb = h.Geometry().PageBytes();
      std::vector<uint8_t> want(h.Image().begin(), h.Image().begin() + 8);
      want.resize(pb, 0xFF);
      for (size_t k = 0; k < c.bad.size(); ++k) {
        uint8_t* e = want.data() + 8 + 4 * k;
        const uint16_t fields[2] = {static_cast<uint16_t>(c.bad[k]),
                                    static_cast<uint16_t>(c.phys[k])};
        for (int f = 0; f < 2; ++f) {
          e[2 * f] = static_cast<uint8_t>(order == 0 ? fields[f] >> 8 : fields[f]);
          e[2 * f + 1] = static_cast<uint8_t>(order == 0 ? fields[f] : fields[f] >> 8);
        }
      }
      EXPECT_EQ(std::vector<uint8_t>(pd.data[1], pd.data[1] + pb), want);
      EXPECT_EQ(std::memcmp(pd.data[0], h.Image().data(), 8), 0);
      EXPECT_EQ(pd.data[0][8], 0xFF);
      EXPECT_EQ(h.Page(1, 0, w).mode, BadBlockMgr::DATA_MODE_IMAGE);
      unsigned char* read = nullptr;
      h.Scheme().PageDataGetRead(0, 0, read, w);
      EXPECT_EQ(h.OffsetOf(read), 0u);
    }
  }
}

TEST(FileSystemStyle, SettingsLogAndImageSize) {
  {
    SchemeHarness h(ThinDevice());
    h.SetFeature("Required good block area: Start block", 5);
    h.SetFeature("Required good block area: Number of blocks", 3);
    BadBlockMgr& s = h.Create(kFs);
    EXPECT_EQ(s.m_needed_good_blk_start, 0u);
    EXPECT_EQ(s.m_needed_good_blk_size, 1u);
    EXPECT_EQ(s.NumBlocksProgGet(), 2008u);
    EXPECT_TRUE(LogHasLine(h, "No image page get."));
    EXPECT_TRUE(LogHasLine(h, "m_usRBAStartNo=2008, m_usRBABlkAmount=40"));
    EXPECT_TRUE(LogHasLine(h, "m_usUBAStartNo=0"));
    // 256 bytes x 2008 blocks x 1 page.
    EXPECT_TRUE(LogHasLine(h, "Max user data size = 514048 bytes"));
    // Block 0 bad fails the socket through the required-good area.
    EXPECT_FALSE(h.PowerUp({{{}, {}, {}, {0}}}));
    EXPECT_TRUE(LogHasLine(h, "Block 0 is bad on Skt1"));
  }
  {
    SchemeHarness h(ThinDevice());
    h.SetImageSize(514049);
    auto err = SchemeHarness::Raised([&] { h.Create(kFs); });
    ASSERT_TRUE(err.has_value());
    EXPECT_EQ(err->code, 41u);
  }
  {
    SchemeGeometry g = ThinDevice(40);
    g.image_blocks = 40;
    SchemeHarness h(g);
    auto err = SchemeHarness::Raised([&] { h.Create(kFs); });
    ASSERT_TRUE(err.has_value());
    EXPECT_EQ(err->code, 553u);
    EXPECT_EQ(std::string(err->text), "UBA start block is in RBA area.");
  }
}

// 2048 blocks of 64 pages of 2112 bytes, and the module's 4224-byte pages.
TEST(FileSystemStyle, MaximumUserData) {
  for (uint8_t width : {8, 16}) {
    SchemeGeometry g;
    g.dev_width = width;
    g.image_blocks = 1;
    SchemeHarness h(g);
    h.Create(kFs);
    EXPECT_TRUE(LogHasLine(h, width == 8 ? "Max user data size = 271417344 bytes"
                                         : "Max user data size = 542834688 bytes"));
  }
}

// Replacements that would pass the device end fail the socket alone.
TEST(FileSystemStyle, ReplacementPastTheDeviceFailsTheSocket) {
  SchemeHarness h(ThinDevice());
  h.Create(kFs);
  std::vector<uint32_t> bad;
  for (uint32_t b = 2030; b < 2048; ++b) bad.push_back(b);
  for (uint32_t b = 1; b <= 22; ++b) bad.push_back(b);
  EXPECT_FALSE(h.PowerUp({{{}, {}, bad, {}}}));
  EXPECT_TRUE(LogHasLine(h, "Replacement block beyond the device on Skt2"));
  ASSERT_EQ(h.SocketFails().size(), 1u);
  EXPECT_EQ(h.SocketFails()[0].dutMask, 4u);
  EXPECT_EQ(h.Translate(5), (Phys{5, 5, 5, 5}));
  ImagePageInfo w = h.WholeImage();
  EXPECT_EQ(h.Page(0, 0, w).data[2], nullptr);
}

}  // namespace
}  // namespace bbmtest
