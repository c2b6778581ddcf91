// "Skip HCC EFFS" (ID 166) and its table page.
#include <gtest/gtest.h>

#include <cstring>

#include "ByteOrder.h"
#include "bbm/ecc/crc32.h"
#include "bbm/skip/BBMgr_Skip_HCC_EFFS.h"
#include "tests/bbm/skip/skip_style_util.h"

namespace bbmtest {
namespace {

const uint32_t kId = 166;

// The module's page (2048 + 64 words on a 16-bit bus: 4224 bytes) with four
// pages per block and a short image.
SchemeGeometry HccDevice() {
  SchemeGeometry g;
  g.pages_per_blk = 4;
  g.image_blocks = 8;
  return g;
}
const uint32_t kLastPage = 3;

// The parity code from its definition over 32-bit words assembled least
// significant byte first, bit k of the data being bit k % 32 of word k / 32.
uint32_t ParityByWords(const std::vector<unsigned char>& d) {
  uint32_t code = 0;
  for (size_t w = 0; w + 4 <= d.size(); w += 4) {
    const uint32_t word = d[w] | (d[w + 1] << 8) | (d[w + 2] << 16) |
                          (static_cast<uint32_t>(d[w + 3]) << 24);
    for (uint32_t j = 0; j < 32; ++j) {
      if ((word >> j) & 1u) {
        const uint32_t k = static_cast<uint32_t>(w / 4) * 32 + j;
        code ^= (k << 16) | (0xFFFFu - k);
      }
    }
  }
  return code;
}

TEST(SkipHccEffs, ParityCode) {
  struct Case {
    const char* name;
    std::vector<unsigned char> data;
    uint32_t expected;
  } const cases[] = {
      {"no 1 bits", {0, 0, 0, 0}, 0},
      {"bit 0", {1, 0, 0, 0}, 0x0000FFFFu},
      {"bit 9", {0, 2, 0, 0}, 0x0009FFF6u},
      {"bit 31 and bit 32", {0, 0, 0, 0x80, 1, 0, 0, 0}, (31u << 16 | 0xFFE0u) ^ (32u << 16 | 0xFFDFu)},
      {"a remainder below a word is ignored", {1, 0, 0, 0, 0xFF, 0xFF}, 0x0000FFFFu},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<unsigned char> d = c.data;
    EXPECT_EQ(HccEffsParity(d.data(), static_cast<uint32_t>(d.size())), c.expected);
    EXPECT_EQ(ParityByWords(d), c.expected);
  }
  std::vector<unsigned char> mixed(2048);
  for (size_t i = 0; i < mixed.size(); ++i) mixed[i] = static_cast<unsigned char>(i * 37 + 11);
  EXPECT_EQ(HccEffsParity(mixed.data(), 2048), ParityByWords(mixed));
}

uint32_t Le32(const unsigned char* p) { return byteorder::LoadLe32(p); }

// Checks the fixed fields of a table page and returns its list bytes
// (bytes 8 up to the first erased byte pair after the count's entries).
void CheckTablePage(const unsigned char* page, uint32_t size, const std::vector<uint8_t>& head) {
  const unsigned char sig[] = {0x42, 0x23, 0x1A, 0xBB};
  const unsigned char trailer[] = {0x53, 0x74, 0x98, 0x78};
  EXPECT_EQ(std::memcmp(page, sig, 4), 0);
  EXPECT_EQ(std::memcmp(page + 8, head.data(), head.size()), 0);
  for (uint32_t i = 8 + static_cast<uint32_t>(head.size()); i < 2052; ++i) {
    ASSERT_EQ(page[i], 0xFF) << i;
  }
  EXPECT_EQ(Le32(page + 4), HccEffsCrc(page + 8, 2040));
  EXPECT_EQ(Le32(page + 2052), HccEffsParity(page, 2048));
  EXPECT_EQ(std::memcmp(page + 2056, trailer, 4), 0);
  for (uint32_t i = 2060; i < size; ++i) ASSERT_EQ(page[i], 0xFF) << i;
}

TEST(SkipHccEffs, EachSocketGetsItsOwnTablePageInTheLastPageOfBlockZero) {
  SchemeHarness h(HccDevice());
  h.Create(kId);
  ASSERT_FALSE(h.PowerUp({{{}, {5, 300}, {}, {2047}}}));
  ImagePageInfo w = h.WholeImage();
  PageData d = h.Page(0, kLastPage, w);
  EXPECT_EQ(d.mode, BadBlockMgr::DATA_MODE_SCHEME);
  const uint32_t size = h.Geometry().PageBytes();
  ASSERT_EQ(size, 4224u);
  CheckTablePage(d.data[0], size, {0x00, 0x00});
  CheckTablePage(d.data[1], size, {0x02, 0x00, 0x05, 0x00, 0x2C, 0x01});
  CheckTablePage(d.data[3], size, {0x01, 0x00, 0xFF, 0x07});
  EXPECT_NE(Le32(d.data[0] + 4), Le32(d.data[1] + 4));

  // The other pages of block 0, and the last page of other blocks, are the image's.
  for (std::pair<uint32_t, uint32_t> bp :
       {std::make_pair(0u, 0u), std::make_pair(0u, kLastPage - 1), std::make_pair(1u, kLastPage)}) {
    PageData img = h.Page(bp.first, bp.second, w);
    EXPECT_EQ(img.mode, BadBlockMgr::DATA_MODE_IMAGE);
    EXPECT_EQ(h.OffsetOf(img.data[0]), (bp.first * (kLastPage + 1ull) + bp.second) * size);
  }
  // Skip placement and counts of "Skip Bad Blocks".
  EXPECT_EQ(ProgramCountWithImage(h, kId, 2048), 2008u);
  EXPECT_EQ(h.Translate(5), (Phys{5, 6, 5, 5}));
  EXPECT_EQ(h.Translate(299), (Phys{299, 301, 299, 299}));
}

TEST(SkipHccEffs, ClearSocketPageAndRebuildAfterANewReport) {
  SchemeHarness h(HccDevice());
  h.Create(kId);
  ASSERT_FALSE(h.PowerUp({{{9}, {}, {}, {}}}));
  ASSERT_FALSE(h.PowerUp({{{}, {}, {}, {}}}));
  ImagePageInfo w = h.WholeImage();
  PageData d = h.Page(0, kLastPage, w);
  CheckTablePage(d.data[0], h.Geometry().PageBytes(), {0x00, 0x00});
  // The CRC of 00 00 followed by 2038 erased bytes.
  std::vector<unsigned char> body(2040, 0xFF);
  body[0] = body[1] = 0;
  EXPECT_EQ(Le32(d.data[0] + 4), HccEffsCrc(body.data(), 2040));
}

TEST(SkipHccEffs, BlockNumbersAreWrittenAsTheirLow16Bits) {
  SchemeGeometry g = HccDevice();
  g.dev_blocks = 70000;
  SchemeHarness h(g);
  h.Create(kId);
  ASSERT_FALSE(h.PowerUp({{{65541}, {}, {}, {}}}));
  ImagePageInfo w = h.WholeImage();
  PageData d = h.Page(0, kLastPage, w);
  CheckTablePage(d.data[0], g.PageBytes(), {0x01, 0x00, 0x05, 0x00});
}

TEST(SkipHccEffs, GeometriesThePageDoesNotFitAreRefused) {
  struct Case {
    const char* name;
    uint32_t pageWords;
    uint32_t spareWords;
    uint8_t width;
    uint32_t badMax;
    bool refused;
  } const cases[] = {
      {"8-bit large page holds the table", 2048, 64, 8, 40, false},
      {"16-bit small page is too small", 512, 16, 16, 40, true},
      {"8-bit page of 2059 bytes", 2000, 59, 8, 40, true},
      {"8-bit page of 2060 bytes", 2000, 60, 8, 40, false},
      {"1019 listed blocks fit", 2048, 64, 16, 1019, false},
      {"1020 listed blocks do not", 2048, 64, 16, 1020, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SchemeGeometry g = HccDevice();
    g.page_size = c.pageWords;
    g.spare_size = c.spareWords;
    g.dev_width = c.width;
    g.blk_bad_max = c.badMax;
    SchemeHarness h(g);
    auto err = SchemeHarness::Raised([&] { h.Create(kId); });
    EXPECT_EQ(err.has_value(), c.refused);
    if (err) {
      EXPECT_EQ(err->code, 553u);
    }
  }
}

TEST(SkipHccEffs, TablePagesAreHostMemoryReturnedByTheDestructor) {
  ExpectRegistered(kId, "Skip HCC EFFS", "BBMgr_Skip_HCC_EFFS");
  {
    SchemeHarness h(HccDevice());
    h.FailHostAllocation(3);
    auto err = SchemeHarness::Raised([&] { h.Create(kId); });
    ExpectErrorCode(err, 553);
  }
  SchemeHarness h(HccDevice());
  h.Create(kId);
  EXPECT_EQ(h.HostBlocksOutstanding(), 4u);
  EXPECT_EQ(h.DestructorOutput(),
            "BBMgr_Skip_HCC_EFFS: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n");
  EXPECT_EQ(h.HostBlocksOutstanding(), 0u);
}

}  // namespace
}  // namespace bbmtest
