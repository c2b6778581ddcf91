// "Voicemate2" (IDs 51 and 65): the region maps and runs, the management
// page with its records and ECC words, the relocated address tables and
// the refusals.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "ByteOrder.h"
#include "bbm/ecc/voicemate_ecc.h"
#include "tests/bbm/skip/skip_style_util.h"
#include "tests/bbm/tables/table_scheme_util.h"

namespace bbmtest {
namespace {

constexpr uint32_t kVm = 51;
constexpr uint32_t kVmLang = 65;
constexpr uint32_t D = 2048;
constexpr uint32_t kPpb = 2;
constexpr uint32_t M = 512 * kPpb;  // main bytes of a block

// The module's block counts on small pages: 256 + 16 words, two pages a
// block, so the work area's block copies stay small.
SchemeGeometry Small() {
  SchemeGeometry g;
  g.pages_per_blk = kPpb;
  g.page_size = 256;
  g.spare_size = 16;
  return g;
}

uint32_t BlockBytes(SchemeHarness& h) { return h.Geometry().PageBytes() * kPpb; }

// An erased image with address words at (block, byte offset).
void PutWord(SchemeHarness& h, uint32_t block, uint32_t offset, uint32_t value) {
  byteorder::StoreBe32(&h.Image()[static_cast<size_t>(block) * BlockBytes(h) + offset], value);
}

void EraseImage(SchemeHarness& h) { std::fill(h.Image().begin(), h.Image().end(), 0xFF); }

uint32_t Record(const std::vector<uint8_t>& page, uint32_t r) {
  const uint32_t at = r < 100 ? 10 + 4 * r : r < 200 ? 128 + 4 * (r - 100) : 256 + 4 * (r % 200);
  return byteorder::LoadBe32(&page[at]);
}

std::vector<uint8_t> MgmtPage(SchemeHarness& h, uint32_t block, uint32_t s) {
  ImagePageInfo w = h.WholeImage();
  const PageData p = h.Page(block, 0, w);
  EXPECT_EQ(p.mode, BadBlockMgr::DATA_MODE_SCHEME);
  return std::vector<uint8_t>(p.data[s], p.data[s] + h.Geometry().PageBytes());
}

// Both ECC words over their halves with the word itself erased.
void ExpectPageEcc(const std::vector<uint8_t>& page) {
  for (uint32_t half = 0; half < 2; ++half) {
    std::vector<uint8_t> copy(page.begin() + 128 * half, page.begin() + 128 * half + 128);
    std::memset(&copy[124], 0xFF, 4);
    EXPECT_EQ(byteorder::LoadBe32(&page[128 * half + 124]), tools_calculate_ecc(copy.data(), 128))
        << "half " << half;
  }
}

// The word at `offset` of block `block` of a device, and its ECC word.
uint32_t WordIn(const Device& dev, uint32_t block, uint32_t offset, uint32_t pageBytes) {
  return byteorder::LoadBe32(&dev.at(block)[offset / pageBytes][offset % pageBytes]);
}
uint32_t EccOf(uint32_t value) {
  uint8_t b[4];
  byteorder::StoreBe32(b, value);
  return tools_calculate_ecc(b, 4);
}

TEST(Voicemate2, RunsRecordsAndTablesOfEachSocket) {
  const uint32_t base = D - 1524;
  SchemeHarness h(Small());
  EraseImage(h);
  PutWord(h, base, 8, 100 * M + 5);     // into the shared 82..192: moves to 192
  PutWord(h, base, 12, 300 * M + 7);    // skip region: moves where 300 moves
  PutWord(h, base + 68, 0, 20 * M);     // skip from 1
  PutWord(h, 79, 16, 10 * M + 3);       // the block-79 table: always into T + 2
  h.Create(kVm);
  // Socket 1: 66 bad (the runs move by two); socket 2: bad blocks below 64
  // and 200; socket 3: a bad block in group 0's first pair.
  const BadBlocks bad = {{{}, {66}, {3, 10, 200}, {base + 1}}};
  ASSERT_FALSE(h.PowerUp(bad));

  struct Want {
    uint32_t p1, t, b0, b1;
  } const want[4] = {{65, 79, base, base + 2}, {67, 81, base, base + 2},
                     {65, 79, base, base + 2}, {65, 79, base + 2, base + 4}};
  for (uint32_t s = 0; s < 4; ++s) {
    SCOPED_TRACE(testing::Message() << "socket " << s);
    const std::vector<uint8_t> page = MgmtPage(h, 0, s);
    EXPECT_EQ(MgmtPage(h, 65, s), page);
    EXPECT_EQ(std::string(page.begin(), page.begin() + 10), "Voicemate2");
    for (uint32_t k = 1; k <= 7; ++k) {
      EXPECT_EQ(Record(page, 2 * k), (want[s].p1 + 2 * (k - 1)) * M);
      EXPECT_EQ(Record(page, 2 * k + 1), (want[s].p1 + 2 * k) * M);
    }
    EXPECT_EQ(Record(page, 16), want[s].t * M);
    EXPECT_EQ(Record(page, 17), (want[s].t + 3) * M);
    EXPECT_EQ(Record(page, 18), (want[s].t + 3) * M);
    const uint32_t fixed[][2] = {{1, 65}, {19, 193}, {21, 449}, {23, 513}, {24, D - 330}, {25, D}};
    for (const auto& f : fixed) EXPECT_EQ(Record(page, f[0]), f[1] * M) << f[0];
    EXPECT_EQ(Record(page, 0), 1 * M);
    EXPECT_EQ(Record(page, 20), 193 * M);
    EXPECT_EQ(Record(page, 22), 449 * M);
    EXPECT_EQ(Record(page, 100), want[s].b0 * M);
    EXPECT_EQ(Record(page, 101), want[s].b1 * M);
    EXPECT_EQ(Record(page, 102), (base + 68) * M);
    EXPECT_EQ(Record(page, 105), (base + 398) * M);
    EXPECT_EQ(Record(page, 111), (base + 398 + 398) * M);
    for (size_t k = 0; k < bad[s].size(); ++k) EXPECT_EQ(Record(page, 200 + k), bad[s][k] * M);
    EXPECT_EQ(page[256 + 4 * bad[s].size()], 0xFF);
    EXPECT_EQ(std::vector<uint8_t>(page.begin() + 114, page.begin() + 124), std::vector<uint8_t>(10, 0xFF));
    ExpectPageEcc(page);
  }

  // The region map.
  EXPECT_EQ(h.Translate(65), (Phys{65, 67, 65, 65}));
  EXPECT_EQ(h.Translate(66), (Phys{66, 68, 66, 66}));
  EXPECT_EQ(h.Translate(81), (Phys{81, 83, 81, 81}));
  EXPECT_EQ(h.Translate(100), (Phys{192, 192, 192, 192}));
  EXPECT_EQ(h.Translate(63), (Phys{63, 63, 64, 63}));  // bad 3 and 10: 65 -> 64
  EXPECT_EQ(h.Translate(64), (Phys{64, 64, 64, 64}));
  EXPECT_EQ(h.Translate(300), (Phys{300, 300, 301, 300}));
  EXPECT_EQ(h.Translate(base + 2), (Phys{base + 2, base + 2, base + 2, base + 4}));
  EXPECT_EQ(h.Translate(base + 4), (Phys{base + 4, base + 4, base + 4, base + 6}));
  EXPECT_EQ(h.Translate(D - 1), (Phys{D - 1, D - 1, D - 1, D - 1}));

  // The programmed tables: moved addresses with their ECC, kept ones as
  // the image has them.
  const auto dev = ProgramDevices(h, true);
  const uint32_t pb = h.Geometry().PageBytes();
  for (uint32_t s = 0; s < 4; ++s) {
    SCOPED_TRACE(testing::Message() << "socket " << s);
    const uint32_t table = h.Translate(base)[s];
    const uint32_t eccBlock = h.Translate(base + 2)[s];
    EXPECT_EQ(WordIn(dev[s], table, 8, pb), 192 * M + 5);
    EXPECT_EQ(WordIn(dev[s], eccBlock, 8, pb), EccOf(192 * M + 5));
    const uint32_t p300 = h.Translate(300)[s];
    EXPECT_EQ(WordIn(dev[s], table, 12, pb), p300 * M + 7);
    EXPECT_EQ(WordIn(dev[s], eccBlock, 12, pb), p300 == 300 ? 0xFFFFFFFFu : EccOf(p300 * M + 7));
    const uint32_t p20 = h.Translate(20)[s];
    EXPECT_EQ(WordIn(dev[s], h.Translate(base + 68)[s], 0, pb), p20 * M);
    EXPECT_EQ(WordIn(dev[s], h.Translate(base + 69)[s], 0, pb), p20 == 20 ? 0xFFFFFFFFu : EccOf(p20 * M));
    const uint32_t t2 = want[s].t + 2;
    EXPECT_EQ(WordIn(dev[s], h.Translate(79)[s], 16, pb), t2 * M + 3);
    EXPECT_EQ(WordIn(dev[s], h.Translate(80)[s], 16, pb), EccOf(t2 * M + 3));
  }
}

TEST(Voicemate2, LanguageGroupsRunsAndTables) {
  const uint32_t base = D - 398 * 4;
  SchemeHarness h(Small());
  EraseImage(h);
  PutWord(h, 80, 4, 2 * M + 1);     // into Q1 + 2
  PutWord(h, 84, 4, 90 * M);        // into Q2 + 2
  PutWord(h, base + 1, 0, 100 * M); // into 128
  h.SetFeature("Voicemate2 - language cnt", 4);
  h.Create(kVmLang);
  const BadBlocks bad = {{{}, {65}, {82}, {}}};
  ASSERT_FALSE(h.PowerUp(bad));
  struct Want {
    uint32_t s, p1, q1, q2;
  } const want[4] = {{65, 66, 80, 84}, {66, 67, 81, 85}, {65, 66, 83, 87}, {65, 66, 80, 84}};
  for (uint32_t s = 0; s < 4; ++s) {
    SCOPED_TRACE(testing::Message() << "socket " << s);
    const std::vector<uint8_t> page = MgmtPage(h, 65, s);
    EXPECT_EQ(Record(page, 2), want[s].s * M);
    for (uint32_t k = 1; k <= 7; ++k) {
      EXPECT_EQ(Record(page, 2 * k + 1), (want[s].p1 + 2 * (k - 1)) * M);
      EXPECT_EQ(Record(page, 2 * k + 2), (want[s].p1 + 2 * k) * M);
    }
    EXPECT_EQ(Record(page, 17), want[s].q1 * M);
    EXPECT_EQ(Record(page, 18), (want[s].q1 + 4) * M);
    EXPECT_EQ(Record(page, 19), want[s].q2 * M);
    EXPECT_EQ(Record(page, 20), (want[s].q2 + 4) * M);
    EXPECT_EQ(Record(page, 21), (want[s].q2 + 4) * M);
    const uint32_t fixed[][2] = {{1, 65}, {22, 129}, {23, 129}, {24, 385}, {25, 385}, {26, 449}};
    for (const auto& f : fixed) EXPECT_EQ(Record(page, f[0]), f[1] * M) << f[0];
    for (uint32_t g = 0; g < 4; ++g) EXPECT_EQ(Record(page, 100 + 6 * g), (base + 398 * g) * M);
    EXPECT_EQ(page[128 + 24 * 4], 0xFF);  // no fifth group
    ExpectPageEcc(page);
  }
  EXPECT_EQ(h.Translate(65), (Phys{65, 66, 65, 65}));
  EXPECT_EQ(h.Translate(66), (Phys{66, 67, 66, 66}));
  EXPECT_EQ(h.Translate(82), (Phys{82, 83, 85, 82}));
  EXPECT_EQ(h.Translate(100), (Phys{128, 128, 128, 128}));
  EXPECT_EQ(h.Translate(D - 1), (Phys{D - 1, D - 1, D - 1, D - 1}));

  const auto dev = ProgramDevices(h, true);
  const uint32_t pb = h.Geometry().PageBytes();
  for (uint32_t s = 0; s < 4; ++s) {
    SCOPED_TRACE(testing::Message() << "socket " << s);
    const uint32_t q1 = want[s].q1 + 2, q2 = want[s].q2 + 2;
    EXPECT_EQ(WordIn(dev[s], h.Translate(80)[s], 4, pb), q1 * M + 1);
    EXPECT_EQ(WordIn(dev[s], h.Translate(81)[s], 4, pb), EccOf(q1 * M + 1));
    EXPECT_EQ(WordIn(dev[s], h.Translate(84)[s], 4, pb), q2 * M);
    EXPECT_EQ(WordIn(dev[s], h.Translate(85)[s], 4, pb), EccOf(q2 * M));
    EXPECT_EQ(WordIn(dev[s], h.Translate(base + 1)[s], 0, pb), 128 * M);
    EXPECT_EQ(WordIn(dev[s], h.Translate(base + 3)[s], 0, pb), EccOf(128 * M));
  }
}

TEST(Voicemate2, Refusals) {
  struct Case {
    const char* name;
    uint32_t id;
    SchemeGeometry geometry;
    std::function<void(SchemeHarness&)> setup;
    uint32_t code;
    std::string text;
  };
  const auto lang = [](uint32_t n) {
    return [n](SchemeHarness& h) { h.SetFeature("Voicemate2 - language cnt", n); };
  };
  const auto shortImage = [](SchemeHarness& h) { h.Image().resize(100 * BlockBytes(h)); };
  SchemeGeometry small = Small();
  small.dev_blocks = 2037;
  small.image_blocks = 2037;
  SchemeGeometry tooManyBad = Small();
  tooManyBad.blk_bad_max = 201;
  SchemeGeometry smallPage = Small();
  smallPage.page_size = 128;  // 256 main bytes: no room for the bad-block records
  const Case cases[] = {
      {"no language count", kVmLang, Small(), nullptr, 553,
       "Missing parameter: Voicemate2 - language cnt"},
      {"three languages", kVmLang, Small(), lang(3), 553,
       "Parameter out of range: Voicemate2 - language cnt "},
      {"five languages on 2048 blocks", kVmLang, Small(), lang(5), 553,
       "Device too small for the Voicemate2 layout."},
      {"2037 blocks", kVm, small, nullptr, 553, "Device too small for the Voicemate2 layout."},
      {"201 bad blocks", kVm, tooManyBad, nullptr, 553, "Bad block list exceeds the management block."},
      {"records past the main area", kVm, smallPage, nullptr, 553,
       "Bad block list exceeds the management block."},
      {"image ends before the groups", kVm, Small(), shortImage, 552, "ImageBufGet Failed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SchemeHarness h(c.geometry);
    if (c.setup) c.setup(h);
    ExpectError(SchemeHarness::Raised([&] { h.Create(c.id); }), c.code, c.text);
  }
  // A group-table entry beyond the device.
  for (uint32_t id : {kVm, kVmLang}) {
    SchemeHarness h(Small());
    EraseImage(h);
    const uint32_t base = id == kVm ? D - 1524 : D - 398 * 4;
    PutWord(h, base + 68, 0, D * M);
    h.SetFeature("Voicemate2 - language cnt", 4);
    h.Create(id);
    ExpectError(SchemeHarness::Raised([&] { h.PowerUp({}); }), 40, "");
  }
}

}  // namespace
}  // namespace bbmtest
