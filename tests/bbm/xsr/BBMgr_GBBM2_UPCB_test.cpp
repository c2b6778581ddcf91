// "Samsung GBBM2_UPCB" (ID 28): control pages over the image's pages, the
// LPCB's image block, the second UPCB naming the first, reads of the
// control blocks and image pages outside the window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bbm/ecc/EccGen.h"
#include "tests/bbm/xsr/xsr_test_util.h"

namespace bbmtest {
namespace {

const uint32_t kId = 28;

// A socket's composed page 0 of a UPCB or the LPCB against the image page
// it was built over: sectors 0 and 1 and slices 0 and 1 from the header.
void ExpectHeaderOver(const unsigned char* page, const unsigned char* header,
                      const unsigned char* image, uint32_t pageBytes) {
  EXPECT_EQ(Bytes(page, 512), Bytes(header, 512));
  EXPECT_EQ(Bytes(page + 512, 512), Bytes(header, 512));
  EXPECT_EQ(Bytes(page + 1024, 1024), Bytes(image + 1024, 1024));
  EXPECT_EQ(Bytes(page + 2048, 16), Bytes(header + 2048, 16));
  EXPECT_EQ(Bytes(page + 2064, 16), Bytes(header + 2048, 16));
  EXPECT_EQ(Bytes(page + 2080, pageBytes - 2080), Bytes(image + 2080, pageBytes - 2080));
}

TEST(Gbbm2Upcb, LargePagesOverTheImage) {
  for (uint32_t words : {1024u, 2048u}) {
    for (uint32_t order : {1u, 0u}) {
      SCOPED_TRACE(testing::Message() << words << " words, byte order " << order);
      SchemeHarness h(XsrDevice(words, 16));
      SetXsrAreas(h);
      h.SetFeature("LPCB location in image file", 0);
      h.Host().SetHostBuffer(8, order);
      XsrScheme& s = Xsr(h.Create(kId));
      ASSERT_FALSE(h.PowerUp({{{}, {5, 30, 2009, 2047}, {}, {}}}));
      EXPECT_EQ(s.NumBlocksReadGet(), 11u);
      const uint32_t pageBytes = h.Geometry().PageBytes();
      ImagePageInfo w = h.WholeImage();
      const auto image = [&](uint32_t block) { return h.Image().data() + block * 64u * pageBytes; };
      // Each composed page is valid until the next call: copied at once.
      const PageData first = h.Page(8, 0, w);
      ASSERT_EQ(first.mode, BadBlockMgr::DATA_MODE_SCHEME);
      ExpectHeaderOver(first.data[1], s.PageBuffer(0, 1), image(8), pageBytes);
      const std::vector<uint8_t> firstPage = Bytes(first.data[1], pageBytes);
      ExpectHeaderOver(h.Page(10, 0, w).data[1], s.PageBuffer(2, 1), image(10), pageBytes);
      // The second UPCB names the first (2008: D8 07).
      std::vector<uint8_t> want = firstPage;
      for (uint32_t at : {10u, 522u}) {
        want[at] = order == 0 ? 0x07 : 0xD8;
        want[at + 1] = order == 0 ? 0xD8 : 0x07;
      }
      for (uint32_t k = 1024; k < pageBytes; ++k) {
        if (k < 2048 || k >= 2080) want[k] = image(9)[k];
      }
      EXPECT_EQ(Bytes(h.Page(9, 0, w).data[1], pageBytes), want);
      // The first names the second UPCB: 2010, DA 07.
      EXPECT_EQ(firstPage[order == 0 ? 11 : 10], 0xDA);
      const PageData map = h.Page(9, 1, w);
      EXPECT_EQ(Bytes(map.data[1], 512), Bytes(s.PageBuffer(3, 1), 512));
      const PageData rest = h.Page(10, 5, w);
      EXPECT_EQ(rest.mode, BadBlockMgr::DATA_MODE_SCHEME);
      EXPECT_EQ(rest.data[0], s.ErasedPage());
    }
  }
}

// The LPCB's content from the image's last block, outside the engine's
// window: the host's ImageRead gives it.
TEST(Gbbm2Upcb, LpcbFromTheLastImageBlock) {
  for (uint32_t location : {1u, 2u}) {
    SCOPED_TRACE(location);
    SchemeHarness h(XsrDevice(1024, 16, 2048));
    SetXsrAreas(h);
    h.SetFeature("LPCB location in image file", location);
    XsrScheme& s = Xsr(h.Create(kId));
    ASSERT_FALSE(h.PowerUp({}));
    const uint32_t pageBytes = 2112;
    // A window of logical block 2010 only: D = 2008, the LPCB is D + 2.
    const uint32_t blockBytes = 64 * pageBytes;
    ImagePageInfo w = h.Window(2010 * blockBytes, blockBytes, 2010, 1);
    const PageData lpcb = h.Page(2010, 0, w);
    ExpectHeaderOver(lpcb.data[0], s.PageBuffer(2, 0), h.Image().data() + 2047u * blockBytes,
                     pageBytes);
    unsigned char* read = nullptr;
    s.PageDataGetRead(2010, 3, read, w);
    const uint64_t at = location == 1 ? 2047u * blockBytes + 3 * pageBytes : 2010u * blockBytes + 3 * pageBytes;
    EXPECT_EQ(Bytes(read, pageBytes), Bytes(h.Image().data() + at, pageBytes));
    // A host that gives no bytes: error 40.
    h.Host().SetImageSource([](uint32_t, uint8_t*, uint32_t) { return 0u; });
    auto err = h.Raised([&] { h.Page(2010, 0, w); });
    ASSERT_TRUE(err);
    EXPECT_EQ(err->code, 40u);
  }
}

TEST(Gbbm2Upcb, LocationOutOfRangeWorksAsZero) {
  SchemeHarness h(XsrDevice(512, 8));
  SetXsrAreas(h);
  h.SetFeature("LPCB location in image file", 7);
  XsrScheme& s = Xsr(h.Create(kId));
  EXPECT_TRUE(LogHasLine(h, "Error: m_LPCB_Location = 7 is larger than 2"));
  ASSERT_FALSE(h.PowerUp({}));
  ImagePageInfo w = h.WholeImage();
  const PageData lpcb = h.Page(10, 2, w);
  EXPECT_EQ(lpcb.mode, BadBlockMgr::DATA_MODE_IMAGE);
  EXPECT_EQ(h.OffsetOf(lpcb.data[0]), (10u * 64 + 2) * 528);
  EXPECT_EQ(h.Page(8, 0, w).data[0], s.PageBuffer(0, 0));
}

// 512-word pages of a 16-bit device carry the small-page control spare too.
TEST(Gbbm2Upcb, SmallPages16BitCarryTheControlSpare) {
  SchemeHarness h(XsrDevice(512, 16));
  SetXsrAreas(h);
  h.SetFeature("LPCB location in image file", 0);
  XsrScheme& s = Xsr(h.Create(kId));
  ASSERT_FALSE(h.PowerUp({}));
  const unsigned char* header = s.PageBuffer(0, 0);
  EccGen3(header, false);
  EXPECT_EQ(Bytes(header + 1024, 9), (std::vector<uint8_t>{0x00, 0xF6, 0x01, 0xFE, 0xFF, 0xFF,
                                                          ecc_gen[0], ecc_gen[1], ecc_gen[2]}));
  EXPECT_EQ(h.DestructorOutput().rfind("BBMgr_GBBM2_UPCB: dtor\n", 0), 0u);
}

}  // namespace
}  // namespace bbmtest
