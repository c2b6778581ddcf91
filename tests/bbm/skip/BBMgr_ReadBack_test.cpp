// "BBM_ReadBack" (ID 140).
#include <gtest/gtest.h>

#include "tests/bbm/skip/skip_style_util.h"

namespace bbmtest {
namespace {

// Tests a scheme for reading chips back into an image file. Settings made before Create choose the
// range of chip blocks, whether it moves to the start of the image, whether bad blocks are read
// and which bad-block mark is used. Power-up supplies the bad lists; after it, a page request
// yields an image address, or null where the block is to be left out. Sockets share one image
// page, so a block bad in one socket is dropped for all, while translation still answers for each
// socket.
const uint32_t kId = 140;
const char* const kMove = "BBM RB: Move Read Blocks";
const char* const kFrom = "BBM RB: Read Chip Blocks From";
const char* const kTotal = "BBM RB: Total Read Blocks";
const char* const kReadBad = "BBM RB: Read Bad Blocks";
const char* const kStyle = "BBM RB: BB Mark Style";
const char* const kLocation = "BBM RB: BB Mark Location";

struct Setting {
  const char* name;
  uint32_t value;
};

// Image block of the page that PageDataGet hands out for (block, page 0);
// -1 for a null page. All four sockets must get the same pointer.
int64_t ImageBlockOf(SchemeHarness& h, uint32_t block) {
  ImagePageInfo w = h.WholeImage();
  PageData d = h.Page(block, 0, w);
  EXPECT_EQ(d.mode, BadBlockMgr::DATA_MODE_IMAGE);
  for (unsigned char* p : d.data) EXPECT_EQ(p, d.data[0]);
  if (d.data[0] == nullptr) return -1;
  const uint64_t pageBytes = h.Geometry().PageBytes();
  // Dividing the byte offset by the bytes in a block gives the block number, so the caller sees
  // where the data lands without knowing the page size.
  return static_cast<int64_t>(h.OffsetOf(d.data[0]) / (pageBytes * h.Geometry().pages_per_blk));
}

TEST(ReadBack, ReadRangeFollowsTheSettings) {
  // The range ends at from + total - 1, so 100 and 50 give 149. A fixed window keeps the count at
  // 2048 because blocks stay in their place; a moving one counts only the blocks it reads. From
  // block 100 there are 2048 - 100 = 1948 left, which replaces a total of 0, a missing one or
  // 1949. A total of 0xFFFFFFFF plus 100 would wrap to 99 in 32 bits and look like a small end, so
  // it must be caught as well.
  struct Case {
    const char* name;
    std::vector<Setting> settings;
    uint32_t count;
    const char* range;  // the summary's read range
  } const cases[] = {
      {"defaults read the whole chip", {}, 2048,
       "Only blocks #0th ~ #2047th of the chip will be read and other location of the image "
       "file is meaningless"},
      {"fixed window", {{kFrom, 100}, {kTotal, 50}}, 2048,
       "Only blocks #100th ~ #149th of the chip"},
      {"start past the chip falls back to 0", {{kFrom, 3000}}, 2048, "Only blocks #0th ~ #2047th"},
      {"a total whose sum would wrap falls back", {{kFrom, 100}, {kTotal, 0xFFFFFFFFu}}, 2048,
       "Only blocks #100th ~ #2047th"},
      {"moving window", {{kMove, 1}, {kFrom, 100}, {kTotal, 50}}, 50,
       "Only blocks #100th ~ #149th"},
      {"moving, total 0", {{kMove, 1}, {kFrom, 100}, {kTotal, 0}}, 1948,
       "Only blocks #100th ~ #2047th"},
      {"moving, total past the chip", {{kMove, 1}, {kFrom, 100}, {kTotal, 1949}}, 1948,
       "Only blocks #100th ~ #2047th"},
      {"moving, no total is bounded too", {{kMove, 1}, {kFrom, 100}}, 1948,
       "Only blocks #100th ~ #2047th"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SchemeHarness h(ThinDevice());
    for (const Setting& s : c.settings) h.SetFeature(s.name, s.value);
    BadBlockMgr& s = h.Create(kId);
    EXPECT_EQ(s.NumBlocksProgGet(), c.count);
    EXPECT_EQ(s.NumBlocksReadGet(), c.count);
    EXPECT_TRUE(LogHas(h, c.range)) << JoinedLog(h);
  }
}

TEST(ReadBack, MovingTotalIsCappedByTheImage) {
  SchemeGeometry g = ThinDevice();
  // 1948 chip blocks remain from block 100, but the image holds 1000, so the range ends at 100 +
  // 1000 - 1 = 1099.
  g.image_blocks = 1000;
  SchemeHarness h(g);
  h.SetFeature(kMove, 1);
  h.SetFeature(kFrom, 100);
  h.SetFeature(kTotal, 0);
  EXPECT_EQ(h.Create(kId).NumBlocksProgGet(), 1000u);
  EXPECT_TRUE(LogHas(h, "#100th ~ #1099th blocks of the chip will located from 0th ~ #999th "
                        "blocks of the image file."));
}

TEST(ReadBack, MovedBlocksLandFromImageBlockZeroAndBadBlocksAreLeftOut) {
  SchemeHarness h(ThinDevice());
  h.SetFeature(kMove, 1);
  h.SetFeature(kFrom, 100);
  h.SetFeature(kTotal, 50);
  h.Create(kId);
  ASSERT_FALSE(h.PowerUp({{{}, {}, {120}, {}}}));
  EXPECT_EQ(h.Translate(0), (Phys{100, 100, 100, 100}));
  // Logical 20 is chip block 100 + 20 = 120. The socket where it is bad gets 0, which is also a
  // valid block number, so the result alone does not show the drop.
  EXPECT_EQ(h.Translate(20), (Phys{120, 120, 0, 120}));  // bad in socket 2: dropped
  EXPECT_EQ(ImageBlockOf(h, 0), 0);
  EXPECT_EQ(ImageBlockOf(h, 49), 49);
  EXPECT_EQ(ImageBlockOf(h, 20), -1);  // bad in one socket: empty for all
  EXPECT_EQ(ImageBlockOf(h, 50), -1);  // past the total
  // These lines are written by the page requests and translations above, so the calls have to come
  // first. Both name the logical block, 20, and not chip block 120.
  EXPECT_TRUE(DebugHas(h, "PageDataGetRead Bad block at dut #2, block #20\n"));
  EXPECT_TRUE(DebugHas(h, "PageDataGetRead Block #50 over range B\n"));
  EXPECT_TRUE(DebugHas(h, "BlockNumTranslate Bad block at dut #2, block #20\n"));
}

TEST(ReadBack, FixedWindowKeepsBlocksAtTheirPlace) {
  SchemeHarness h(ThinDevice());
  h.SetFeature(kFrom, 100);
  h.SetFeature(kTotal, 50);
  h.Create(kId);
  ASSERT_FALSE(h.PowerUp({{{0, 130}, {}, {}, {}}}));  // block 0 bad is no failure here
  EXPECT_TRUE(h.SocketFails().empty());
  // Blocks 99 and 150 are the direct neighbours of the window 100 to 149, so either bound being
  // off by one would show.
  EXPECT_EQ(ImageBlockOf(h, 99), -1);
  EXPECT_EQ(ImageBlockOf(h, 100), 100);
  EXPECT_EQ(ImageBlockOf(h, 149), 149);
  EXPECT_EQ(ImageBlockOf(h, 150), -1);
  EXPECT_EQ(ImageBlockOf(h, 130), -1);
  // Translation leaves out only the socket with the bad block, whereas the page request above
  // dropped block 130 for all four.
  EXPECT_EQ(h.Translate(130), (Phys{0, 130, 130, 130}));
  EXPECT_TRUE(DebugHas(h, "PageDataGetRead Block #99 over range A\n"));
}

TEST(ReadBack, ReadingBadBlocksKeepsThemInTheImage) {
  SchemeHarness h(ThinDevice());
  h.SetFeature(kReadBad, 1);
  h.Create(kId);
  ASSERT_FALSE(h.PowerUp({{{7}, {7}, {}, {}}}));
  EXPECT_EQ(ImageBlockOf(h, 7), 7);
  // With the setting on, the bad lists have no effect: the two sockets where block 7 is bad still
  // read it in place.
  EXPECT_EQ(h.Translate(7), (Phys{7, 7, 7, 7}));
  EXPECT_TRUE(LogHas(h, "___2nd, Verify may have errors because of the error-bits;"));
}

TEST(ReadBack, PagesOutsideTheWindowAreRefused) {
  SchemeHarness h(ThinDevice());
  h.Create(kId);
  const uint32_t pageBytes = h.Geometry().PageBytes();
  const uint32_t ppb = h.Geometry().pages_per_blk;
  // A window over image block 1 only.
  ImagePageInfo w = h.Window(ppb * pageBytes, ppb * pageBytes, 1, 1);
  unsigned char* p = nullptr;
  // Called directly with a narrow window. The last page of block 1 is image page 2 * ppb - 1, and
  // the offset is counted from the start of the whole image, not of the window.
  h.Scheme().PageDataGetRead(1, ppb - 1, p, w);
  EXPECT_EQ(h.OffsetOf(p), (2ull * ppb - 1) * pageBytes);
  // The blocks on either side of the window must raise an error; a null page would wrongly mean a
  // block to leave out.
  for (uint32_t block : {0u, 2u}) {
    auto err = SchemeHarness::Raised([&] { h.Scheme().PageDataGetRead(block, 0, p, w); });
    ASSERT_TRUE(err.has_value()) << block;
    EXPECT_EQ(err->code, 40u);
  }
}

TEST(ReadBack, MarkStyleBuildsTheSpecialMarkRecord) {
  SchemeHarness h(ThinDevice());
  h.SetFeature(kStyle, 3);
  h.SetFeature(kLocation, 2);
  BadBlockMgr& s = h.Create(kId);
  ASSERT_TRUE(s.HasSpecialBBmark());
  const uint16_t* rec = s.GetSpecialBBmark();
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec[0], 0);
  EXPECT_EQ(rec[1], 0);
  EXPECT_EQ(rec[2], 3);
  // The record is read up to index 64, so it must have at least 65 entries.
  for (uint32_t k = 3; k <= 64; ++k) EXPECT_EQ(rec[k], 15) << k;
  EXPECT_TRUE(LogHas(h, "BB mark located at #2th of spare area, style is 0x3"));
  h.Destroy();
  EXPECT_EQ(h.HostBlocksOutstanding(), 0u);
}

TEST(ReadBack, MarkSettingErrors) {
  // Any style other than the default needs a location. The spare area ends at 63, so 64 is the
  // first value refused, while 0 is valid and lets the third case get as far as the allocation.
  struct Case {
    const char* name;
    bool locationSet;
    uint32_t location;
    bool failAlloc;
    const char* text;
  } const cases[] = {
      {"location missing", false, 0, false, "'BBM RB: BB Mark Location' missed"},
      {"location past the spare area", true, 64, false, "'BBM RB: BB Mark Location' has bad value"},
      {"no host memory for the record", true, 0, true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SchemeHarness h(ThinDevice());
    h.SetFeature(kStyle, 1);
    if (c.locationSet) h.SetFeature(kLocation, c.location);
    if (c.failAlloc) h.FailHostAllocation(1);
    auto err = SchemeHarness::Raised([&] { h.Create(kId); });
    ASSERT_TRUE(err.has_value());
    EXPECT_EQ(err->code, 553u);
    if (c.text != nullptr) {
      EXPECT_STREQ(err->text, c.text);
    }
  }
}

TEST(ReadBack, DefaultMarkAndLifecycle) {
  ExpectRegistered(kId, "BBM_ReadBack", "BBMgr_ReadBack");
  SchemeHarness h(ThinDevice());
  // Style 0 given explicitly means the default mark: no record is built, and the missing location
  // is not an error.
  h.SetFeature(kStyle, 0);
  BadBlockMgr& s = h.Create(kId);
  EXPECT_FALSE(s.HasSpecialBBmark());
  EXPECT_EQ(s.GetSpecialBBmark(), nullptr);
  EXPECT_TRUE(LogHas(h, "Bad blocking scheme = BBM_ReadBack"));
  EXPECT_TRUE(LogHas(h, "This BBM can only be used for 'Load Master' or 'Read Job'"));
  EXPECT_TRUE(LogHas(h, std::string(58, '!')));
  EXPECT_EQ(h.DestructorOutput(), "BBMgr_ReadBack: dtor\nBadBlockMgr: dtor\n");
}

}  // namespace
}  // namespace bbmtest
