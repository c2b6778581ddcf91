// Page data from the image window, and the table-data helpers.
#include <gtest/gtest.h>

#include <vector>

#include "bbm/BadBlockMgr.h"
#include "tests/bbm/bbm_test_util.h"
#include "tests/support/scheme_harness.h"

namespace {

using bbmtest::ExpectError;
using bbmtest::ExpectNoError;
using bbmtest::SchemeGeometry;
using bbmtest::SchemeHarness;

SchemeGeometry Small() {
  SchemeGeometry g;
  g.dev_blocks = 16;
  g.image_blocks = 8;
  g.pages_per_blk = 4;
  g.blk_bad_max = 2;
  g.page_size = 8;
  g.spare_size = 2;  // 20 bytes per page
  return g;
}

TEST(PageData, AllSocketsGetTheImagePageAtItsOffsetInTheWindow) {
  struct Case {
    uint32_t block, page;
    uint32_t windowStart, windowBytes;
    bool raises;
  };
  const uint32_t pb = 20;
  const uint32_t image = 8 * 4 * pb;
  const Case cases[] = {
      {0, 0, 0, image, false},
      {3, 2, 0, image, false},
      {3, 2, (3 * 4 + 2) * pb, pb, false},        // window of exactly this page
      {3, 2, (3 * 4 + 2) * pb, pb - 1, true},     // window one byte short
      {3, 2, (3 * 4 + 2) * pb + 1, 2 * pb, true},  // page starts before the window
      {2, 4, 0, image, false},                    // page = pages per block passes
      {2, 5, 0, image, true},
      {8, 0, 0, image, true},  // beyond the image range
      {7, 3, 7 * 4 * pb, 4 * pb, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "block " << c.block << " page " << c.page << " window "
                                    << c.windowStart << "+" << c.windowBytes);
    SchemeHarness h(Small());
    h.Create(1);
    ImagePageInfo w = h.Window(c.windowStart, c.windowBytes);
    bbmtest::PageData d{};
    auto err = SchemeHarness::Raised([&] { d = h.Page(c.block, c.page, w); });
    if (c.raises) {
      ExpectError(err, 40, "");
      continue;
    }
    ExpectNoError(err);
    EXPECT_EQ(d.mode, BadBlockMgr::DATA_MODE_IMAGE);
    const uint64_t offset = (static_cast<uint64_t>(c.block) * 4 + c.page) * pb;
    for (int s = 0; s < 4; ++s) {
      ASSERT_NE(d.data[s], nullptr);
      EXPECT_EQ(h.OffsetOf(d.data[s]), offset);
    }
    unsigned char* read = nullptr;
    h.Scheme().PageDataGetRead(c.block, c.page, read, w);
    EXPECT_EQ(read, d.data[0]);
  }
}

TEST(PageData, BlockPastBothCountsIsRefused) {
  SchemeGeometry g = Small();
  g.image_blocks = 16;
  g.blk_bad_max = 4;  // skip counts: 12 blocks
  SchemeHarness h(g);
  h.Create(1);
  ImagePageInfo w = h.WholeImage();
  ExpectNoError(SchemeHarness::Raised([&] { h.Page(12, 0, w); }));  // equal to the count
  ExpectError(SchemeHarness::Raised([&] { h.Page(13, 0, w); }), 40, "");
}

TEST(TableHelpers, SwapEndianConvertsWordsInPlaceOrIntoACopy) {
  SchemeHarness h;
  BadBlockMgr& s = h.Create(1);
  std::vector<unsigned char> a = {0x12, 0x34, 0x56, 0x78};
  std::vector<unsigned char> out(4, 0);
  s.BBMgr_SwapEndian(a.data(), 4, out.data(), 16);
  EXPECT_EQ(out, (std::vector<unsigned char>{0x34, 0x12, 0x78, 0x56}));
  std::vector<unsigned char> b = {1, 2, 3, 4};
  s.BBMgr_SwapEndian(b.data(), 4, nullptr, 32);
  EXPECT_EQ(b, (std::vector<unsigned char>{4, 3, 2, 1}));
  s.BBMgr_SwapEndian(b.data(), 4, out.data(), 8);
  EXPECT_EQ(out, b);
  // Width 0 is the bus width (16 here), length 0 a whole page.
  std::vector<unsigned char> page(s.m_page_sz_bytes);
  for (size_t i = 0; i < page.size(); ++i) page[i] = static_cast<unsigned char>(i);
  s.BBMgr_SwapEndian(page.data(), 0, nullptr, 0);
  EXPECT_EQ(page[0], 1);
  EXPECT_EQ(page[1], 0);
  EXPECT_EQ(page[page.size() - 1], static_cast<unsigned char>(page.size() - 2));

  ExpectError(SchemeHarness::Raised([&] { s.BBMgr_SwapEndian(nullptr, 4, nullptr, 16); }), 553,
              "wrong parameters 1\n");
  ExpectError(SchemeHarness::Raised([&] { s.BBMgr_SwapEndian(a.data(), 3, nullptr, 16); }), 553,
              "wrong parameters A\n");
  ExpectError(SchemeHarness::Raised([&] { s.BBMgr_SwapEndian(a.data(), 6, nullptr, 32); }), 553,
              "wrong parameters A\n");
  ExpectError(SchemeHarness::Raised([&] { s.BBMgr_SwapEndian(a.data(), 4, nullptr, 24); }), 553,
              "wrong parameters 2\n");
}

TEST(TableHelpers, FlexmemcpyTakesTheLowByteOfEachBusUnitOnAByteBus) {
  SchemeHarness h;
  BadBlockMgr& s = h.Create(1);
  std::vector<unsigned char> src = {0x00, 0xAA, 0x00, 0xBB};
  std::vector<unsigned char> dst(4, 0);
  s.BBTable_Flexmemcpy(dst.data(), src.data(), 2, 8);
  EXPECT_EQ(dst[0], 0xAA);
  EXPECT_EQ(dst[1], 0xBB);
  s.BBTable_Flexmemcpy(dst.data(), src.data(), 2, 16);
  EXPECT_EQ(dst, src);
  s.BBTable_Flexmemcpy(src.data(), src.data(), 2, 8);  // in place
  EXPECT_EQ(src[0], 0xAA);
  EXPECT_EQ(src[1], 0xBB);
  ExpectError(SchemeHarness::Raised([&] { s.BBTable_Flexmemcpy(dst.data(), src.data(), 2, 32); }),
              553, "BBTable_Flexmemcpy Error\n");
}

// The caller's line; the file is the scheme's registered one (Skip's).
TEST(SchemeServices, MandatoryFeatureRaisesWithTheCallersLine) {
  SchemeHarness h;
  BadBlockMgr& s = h.Create(1);
  h.SetFeature("Present", 9);
  uint32_t v = 0;
  EXPECT_NE(s.SFValueGetPrivate("Present", &v, 1, "x.cpp"), 0);
  EXPECT_EQ(v, 9u);
  auto err = SchemeHarness::Raised([&] { s.SFValueGetPrivate("Absent", &v, 321, "mine.cpp"); });
  ExpectError(err, 553, "Missing parameter: Absent");
  EXPECT_EQ(err->line, 321u);
  EXPECT_STREQ(err->file, "BBMgr_Skip.cpp");
}

TEST(SchemeServices, ImageSizeCheck) {
  struct Case {
    const char* name;
    uint32_t image;
    uint32_t max;
    uint32_t whole, availStart, availEnd, imageStart, imageEnd;
    const char* error;  // null: passes
  };
  const Case cases[] = {
      {"exactly the maximum", 1000, 1000, 0, 0, 0, 0, 0, nullptr},
      {"one byte more", 1001, 1000, 0, 0, 0, 0, 0,
       "User data image size exceeds maximum available size (1001 bytes provided, 1000 bytes max)"},
      {"whole-device limit", 5000, 9000, 4000, 0, 0, 0, 0,
       "Whole user data image size exceeds whole maximum available size on the devic (5000 "
       "bytes provided, 4000 bytes max)"},
      {"die image larger than die area", 3000, 9000, 4000, 100, 600, 0, 700,
       "User data image size for the Die exceeds maximum available size on the Die (700 bytes "
       "provided, 500 bytes max)"},
      {"die area larger than the scheme allows", 3000, 400, 4000, 100, 600, 0, 300,
       "User data image size exceeds maximum available size on the Die for the requirement of "
       "the BadBlockScheme (500 bytes provided, 400 bytes max)"},
      {"all limits kept", 3000, 500, 4000, 100, 600, 0, 300, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SchemeGeometry g;
    g.whole_avail_max = c.whole;
    g.die_avail_start = c.availStart;
    g.die_avail_end = c.availEnd;
    g.die_image_start = c.imageStart;
    g.die_image_end = c.imageEnd;
    SchemeHarness h(g);
    BadBlockMgr& s = h.Create(1);
    h.SetImageSize(c.image);
    uint32_t size = 0;
    auto err = SchemeHarness::Raised([&] { size = s.UserDataSizeCheck(c.max); });
    if (c.error == nullptr) {
      ExpectNoError(err);
      EXPECT_EQ(size, c.image);
    } else {
      ExpectError(err, 41, c.error);
    }
  }
}

}  // namespace
