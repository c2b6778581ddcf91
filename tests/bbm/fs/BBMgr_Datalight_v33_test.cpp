// The FlashFX Pro 3.3 header-block scheme (ID 206) on the module's device:
// reserved area, header and next header blocks, replacements, the header.
#include <gtest/gtest.h>

#include <vector>

#include "tests/bbm/bbm_test_util.h"
#include "tests/bbm/partition/partition_test_util.h"

namespace bbmtest {
namespace {

constexpr uint32_t kId = 206;

SchemeGeometry SmallImage(uint32_t imageBlocks = 16) {
  SchemeGeometry g;
  g.image_blocks = imageBlocks;
  return g;
}

// The header as the target reads it: the header page's main bytes with
// every pair exchanged back (the 16-bit bus holds them swapped).
std::vector<uint8_t> HeaderOf(const unsigned char* page, uint32_t bytes) {
  std::vector<uint8_t> h(bytes);
  for (uint32_t k = 0; k < bytes; ++k) h[k] = page[k ^ 1];
  return h;
}

std::vector<uint8_t> Le32(uint32_t v) {
  return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
          static_cast<uint8_t>(v >> 24)};
}

std::vector<uint8_t> Entry(const std::vector<uint8_t>& h, uint32_t k) {
  return {h.begin() + 44 + 4 * k, h.begin() + 48 + 4 * k};
}

TEST(DatalightV33, ReservedAreaFlagsOnTheWholeImage) {
  SchemeHarness h;
  BadBlockMgr& s = h.Create(kId);
  EXPECT_NE(h.DebugOutput().find("m_blk_bad_max = 0x30 m_ReservedAreaBlocks = 0x32\n"),
            std::string::npos);
  EXPECT_EQ(FlagTrace(h), (std::vector<std::string>{"2047:0", "2045-2000:0", "2046:1", "|"}));
  EXPECT_EQ(s.NumBlocksProgGet(), 2048u);
  EXPECT_EQ(s.NumBlocksReadGet(), 2048u);
  EXPECT_TRUE(LogHasLine(h, "Please NOTE that LOAD FROM MASTER with this BBM might cannot work!"));
}

TEST(DatalightV33, HeaderOfASocketWithoutBadBlocksAndOneWithTwo) {
  SchemeHarness h(SmallImage());
  h.Create(kId);
  // The short image: the warning names its header block, nothing is flagged
  // not to be programmed.
  EXPECT_EQ(FlagTrace(h), (std::vector<std::string>{"14:1", "|"}));
  ASSERT_FALSE(h.PowerUp({{{}, {100, 2047}, {}, {}}}));
  EXPECT_EQ(h.Translate(14), (Phys{2046, 2045, 2046, 2046}));
  EXPECT_EQ(h.Translate(100), (Phys{100, 2044, 100, 100}));
  EXPECT_EQ(h.Translate(101), (Phys{101, 101, 101, 101}));

  ImagePageInfo window = h.WholeImage();
  const PageData header = h.Page(14, 0, window);
  ASSERT_EQ(header.mode, BadBlockMgr::DATA_MODE_SCHEME);
  const std::vector<uint8_t> h0 = HeaderOf(header.data[0], 248);
  const std::vector<uint8_t> want = {
      0x64, 0x42, 0x42, 0x4D, 0x35, 0x2E, 0x30, 0x30, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x00,
      0x00, 0x00, 0x40, 0x00, 0x0C, 0x00, 0x32, 0x00, 0x00, 0x00, 0xCE, 0x07, 0x00, 0x00,
      0x32, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0xFF, 0x07, 0x00, 0x00, 0x00, 0x00,
      0x00, 0x00, 0xB4, 0xE9, 0xAD, 0x94, 0xFF, 0x07, 0x00, 0x10, 0xFE, 0x07, 0x00, 0x10};
  EXPECT_EQ(std::vector<uint8_t>(h0.begin(), h0.begin() + 56), want);
  for (uint32_t k = 3; k <= 50; ++k) EXPECT_EQ(Entry(h0, k), Le32(0xFFFFFFFFu)) << k;
  // The rest of the main area is 0xFF; the spare area is the image's.
  EXPECT_EQ(header.data[0][248], 0xFF);
  EXPECT_EQ(header.data[0][4095], 0xFF);
  const uint64_t image = (14u * 64) * 4224;
  EXPECT_EQ(header.data[0][4096], h.Image()[image + 4096]);
  EXPECT_EQ(header.data[0][4223], h.Image()[image + 4223]);
  // H = 248 < M: only page 0 carries header bytes.
  EXPECT_EQ(h.Page(14, 1, window).mode, BadBlockMgr::DATA_MODE_IMAGE);

  const std::vector<uint8_t> h1 = HeaderOf(header.data[1], 248);
  EXPECT_EQ(std::vector<uint8_t>(h1.begin() + 36, h1.begin() + 40),
            (std::vector<uint8_t>{0xFE, 0x07, 0x00, 0x00}));
  EXPECT_EQ(Entry(h1, 1), Le32(2047));               // its own replacement
  EXPECT_EQ(Entry(h1, 2), Le32(2046 + 0x10000000u));  // next header block
  EXPECT_EQ(Entry(h1, 3), Le32(2045 + 0x10000000u));  // header block
  EXPECT_EQ(Entry(h1, 4), Le32(100));                // replacement of 100
}

TEST(DatalightV33, BadBlockLimitFromItsSetting) {
  struct Case {
    uint32_t setting;
    const char* line;
  } const cases[] = {
      {2048, "m_blk_bad_max = 0x30 m_ReservedAreaBlocks = 0x32\n"},
      {10, "m_blk_bad_max = 0xA m_ReservedAreaBlocks = 0xC\n"},
  };
  for (const auto& c : cases) {
    SchemeHarness h(SmallImage());
    h.SetFeature("BB: max allowed", c.setting);
    h.Create(kId);
    EXPECT_NE(h.DebugOutput().find(c.line), std::string::npos) << c.setting;
  }
}

TEST(DatalightV33, ASocketWhoseTopBlocksRunOutFailsAndEndsTheOperation) {
  struct Case {
    const char* name;
    BadBlocks bad;
    uint32_t mask;
    const char* line;
  } const cases[] = {
      {"no next header block", {{{}, {}, {2045, 2046, 2047}, {}}}, 4,
       "FAILED to found m_HeaderPhyBlockNext at dut2"},
      {"no header block", {{{2044, 2045, 2046}, {}, {}, {}}}, 1,
       "FAILED to found m_HeaderPhyBlock at dut0"},
      // Two replacements fit beside the two header blocks, the third would
      // fall below the area.
      {"no replacement", {{{}, {5, 6, 7}, {}, {}}}, 2, "FAILED to found replacement blocks at dut1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SchemeHarness h(SmallImage());
    h.SetFeature("BB: max allowed", 4);
    h.Create(kId);
    EXPECT_TRUE(h.PowerUp(c.bad));
    ASSERT_EQ(h.SocketFails().size(), 1u);
    EXPECT_EQ(h.SocketFails()[0].dutMask, c.mask);
    EXPECT_TRUE(LogHasLine(h, c.line));
  }
  SchemeHarness h(SmallImage(1));
  ExpectError(SchemeHarness::Raised([&] { h.Create(kId); }), 553,
              "FlashFX header block needs an image of at least 2 blocks");
}

}  // namespace
}  // namespace bbmtest
