// "MTK_MTD_MP" (ID 214): the map blocks, the replacements from the top of
// the reserved area, both map copies with their checksums, and the limits.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ByteOrder.h"
#include "tests/bbm/skip/skip_style_util.h"

namespace bbmtest {
namespace {

// Checks the two copies of a block map that the scheme keeps near the top of the device, and the
// replacement of bad blocks by reserved ones. Socket 1 receives the bad blocks, and the other
// sockets show that nothing moves without them. Each case compares translations first, then both
// 512-byte maps against an expected page built field by field and closed with a checksum. The last
// test covers the log, the program flags and the geometries refused at creation.
const uint32_t kTd = 214;

// The module's block counts with one 512 + 128-byte page per block.
SchemeGeometry MapDevice() {
  SchemeGeometry g = ThinDevice();
  // The size is in 16-bit words, so 256 gives the 512 main bytes that one map fills.
  g.page_size = 256;
  return g;
}

// One bad-block list for socket 1 and what must follow from it. Logical 2006 leads to copy 1 and
// logical 2007 to copy 0.
struct MapCase {
  const char* name;
  std::vector<uint32_t> bad;
  uint32_t copy1Block;  // physical blocks of copy 1 and copy 0
  uint32_t copy0Block;
  std::vector<std::pair<uint32_t, uint32_t>> replaced;  // bad block, replacement
  uint32_t checksum1;                                    // 0: not checked
};

TEST(MtkMtdMp, MapPagesAndReplacements) {
  const MapCase cases[] = {
      {"none", {}, 2006, 2007, {}, 0x87B3C691u},
      {"one data block", {100}, 2006, 2007, {{100, 2047}}, 0x86B3C6F6u},
      {"a bad reserved block moves the copies", {2006}, 2007, 2008, {}, 0},
      {"the top two bad", {100, 2046, 2047}, 2006, 2007, {{100, 2045}}, 0},
  };
  // The reserved area starts at 2006. Copies take its lowest good blocks, so a bad 2006 moves them
  // to 2007 and 2008. Replacements come from the top: 100 goes to 2047, or to 2045 when 2046 and
  // 2047 are bad.
  for (const MapCase& c : cases) {
    SCOPED_TRACE(c.name);
    SchemeHarness h(MapDevice());
    BadBlockMgr& s = h.Create(kTd);
    ASSERT_FALSE(h.PowerUp({{{}, c.bad, {}, {}}}));
    EXPECT_EQ(h.Translate(2007), (Phys{2007, c.copy0Block, 2007, 2007}));
    EXPECT_EQ(h.Translate(2006), (Phys{2006, c.copy1Block, 2006, 2006}));
    for (const auto& [bad, repl] : c.replaced)
      EXPECT_EQ(h.Translate(bad), (Phys{bad, repl, bad, bad}));
    EXPECT_EQ(s.NumBlocksProgGet(), 2048u);

    ImagePageInfo w = h.WholeImage();
    const PageData copy0 = h.Page(2007, 0, w);
    const PageData copy1 = h.Page(2006, 0, w);
    ASSERT_EQ(copy0.mode, BadBlockMgr::DATA_MODE_SCHEME);
    ASSERT_EQ(copy1.mode, BadBlockMgr::DATA_MODE_SCHEME);
    const uint8_t* m1 = copy1.data[1];
    const uint8_t* m0 = copy0.data[1];
    std::vector<uint8_t> want(512, 0xFF);
    const uint8_t head[12] = {0x0E, 0xC7, 0xB3, 0x5D, 1, 0, 0, 0, 0, 0, 0, 0};
    std::memcpy(want.data(), head, sizeof head);
    // One four-byte entry for each of the 42 reserved blocks 2006 to 2047, starting at byte 12. An
    // unused entry reads FF FF FF 00.
    for (uint32_t k = 0; k < 42; ++k) want[12 + 4 * k + 3] = 0;
    // The low byte tells the special entries apart: 0xFC for a block holding a map copy, 0xF9 for
    // a bad reserved block.
    want[12 + 4 * (c.copy1Block - 2006)] = 0xFC;
    want[12 + 4 * (c.copy0Block - 2006)] = 0xFC;
    for (uint32_t b : c.bad) {
      // Bad blocks below 2006 have no entry of their own; they appear only as the number stored in
      // their replacement's entry.
      if (b >= 2006) want[12 + 4 * (b - 2006)] = 0xF9;
    }
    for (const auto& [bad, repl] : c.replaced) {
      // For block 100 replaced by 2047 the entry is number 41, at byte 176, and becomes 64 00 00
      // 00.
      uint8_t* e = want.data() + 12 + 4 * (repl - 2006);
      e[0] = static_cast<uint8_t>(bad);
      e[1] = static_cast<uint8_t>(bad >> 8);
      e[2] = static_cast<uint8_t>(bad >> 16);
    }
    std::memset(want.data() + 492, 0, 16);
    // The checksum adds the 127 little-endian words before it, modulo 2^32. Replacing 100 turns
    // one word from 0x00FFFFFF into 0x00000064, which takes 0x87B3C691 down to 0x86B3C6F6.
    uint32_t sum = 0;
    for (uint32_t k = 0; k < 508; k += 4) sum += byteorder::LoadLe32(want.data() + k);
    byteorder::StoreLe32(want.data() + 508, sum);
    EXPECT_EQ(std::vector<uint8_t>(m1, m1 + 512), want);
    if (c.checksum1 != 0) {
      EXPECT_EQ(sum, c.checksum1);
    }
    // Copy 0 differs only in byte 4, which is 0 instead of 1, so its checksum is exactly one less.
    want[4] = 0;
    byteorder::StoreLe32(want.data() + 508, sum - 1);
    EXPECT_EQ(std::vector<uint8_t>(m0, m0 + 512), want);
    for (uint32_t k = 512; k < h.Geometry().PageBytes(); ++k) ASSERT_EQ(m1[k], 0xFF) << k;
    // Block 2005 is the last one below the reserved area, and its page still comes from the image.
    EXPECT_EQ(h.Page(2005, 0, w).mode, BadBlockMgr::DATA_MODE_IMAGE);
  }
}

TEST(MtkMtdMp, LogFlagsAndLimits) {
  {
    SchemeHarness h(MapDevice());
    h.Create(kTd);
    EXPECT_TRUE(LogHas(h,
                       "The two sectors(#2007, #2006) of sector table are reserved as 'BBM map "
                       "blocks' and there should be empty in your data file"));
    EXPECT_EQ(ProgramFlags(h), (std::vector<std::pair<uint32_t, uint32_t>>{{2007, 1}, {2006, 1}}));
    EXPECT_TRUE(DebugHas(h, "BBMgr_TD_HIFFS: ctor\n"));
    EXPECT_NE(h.DestructorOutput().find("BBMgr_TD_HIFFS: dtor\n"), std::string::npos);
  }
  // With 12 bytes of header, 120 entries end at byte 492, where the zeroed bytes begin. The two
  // blocks for the copies need entries too, so 119 allowed bad blocks already ask for 121 and are
  // refused.
  struct Limit {
    uint32_t badMax;
    uint32_t imageBlocks;
    const char* log;  // null: none
  } const limits[] = {
      {121, 2048, "ERROR: ONLY 120 bad blocks at maximum supported!, but currently m_blk_bad_max = #121"},
      {119, 2048, "ERROR: the map page holds 120 reserved blocks, but m_blk_bad_max + 2 = #121"},
      {40, 41, nullptr},
  };
  for (const Limit& l : limits) {
    SCOPED_TRACE(l.badMax);
    SchemeGeometry g = MapDevice();
    g.blk_bad_max = l.badMax;
    g.image_blocks = l.imageBlocks;
    SchemeHarness h(g);
    auto err = SchemeHarness::Raised([&] { h.Create(kTd); });
    ASSERT_TRUE(err.has_value());
    EXPECT_EQ(err->code, 553u);
    // The short-image case has no log line to compare, so only its error code is checked.
    if (l.log != nullptr) {
      EXPECT_EQ(std::string(err->text), "Too many bad block allowed");
      EXPECT_TRUE(LogHas(h, l.log));
    }
  }
}

}  // namespace
}  // namespace bbmtest
