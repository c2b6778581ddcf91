// "Monahans BBM" (ID 108) and "Monahans with AtmelECC" (ID 201): the
// relocation table page, its ECC, the reserved area and the settings.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bbm/ecc/monahans_ecc.h"
#include "tests/bbm/skip/skip_style_util.h"

namespace bbmtest {
namespace {

// Creates scheme 108 or 201 on a large-page device, powers it up with bad block lists and inspects
// the page that holds the relocation table, the last page of block 0. The expected table is built
// from its 16-bit fields and the rest of the page is compared with the image's fill pattern. Bad
// blocks are replaced from the top of a reserved area downwards, and the tests check that
// Translate and the table agree on the replacements. Features have to be set before Create, which
// validates them, and the table depends on the lists given to PowerUp.
const uint32_t kMonahans = 108;
const uint32_t kAtmel = 201;
const uint32_t kPpb = 24;
const uint32_t kTablePage = kPpb - 1;

// A large-page device the table serves: 2048 main bytes and 64 spare bytes
// per page on either bus width, 24 pages per block, a short image.
SchemeGeometry LargePage(uint8_t width) {
  SchemeGeometry g;
  g.dev_width = width;
  // Sizes count device words, so a 16-bit part has 1024 + 32 words for the same 2112 bytes.
  g.page_size = width == 8 ? 2048 : 1024;
  g.spare_size = width == 8 ? 64 : 32;
  g.pages_per_blk = kPpb;
  g.image_blocks = 2;
  return g;
}

// The table bytes of an 8-bit device; a 16-bit device holds every pair
// exchanged.
std::vector<uint8_t> Table(const std::vector<uint16_t>& fields, uint32_t reserved, uint8_t width) {
  // Header and count take 4 bytes and each reserved block has room for a 4-byte pair, so 16
  // reserved blocks make 68 bytes. Unused pairs stay 0xFF. The caller must not pass more than 2 +
  // 2 * reserved fields.
  std::vector<uint8_t> out(4 + 4 * reserved, 0xFF);
  for (size_t k = 0; k < fields.size(); ++k) {
    // Low byte first: 0x524E becomes 4E 52 on an 8-bit device and 52 4E on a 16-bit one.
    out[2 * k] = static_cast<uint8_t>(fields[k]);
    out[2 * k + 1] = static_cast<uint8_t>(fields[k] >> 8);
    if (width == 16) std::swap(out[2 * k], out[2 * k + 1]);
  }
  return out;
}

void ExpectImageFrom(SchemeHarness& h, const unsigned char* page, uint32_t from, uint32_t block,
                     uint32_t pageNo) {
  const uint32_t pb = h.Geometry().PageBytes();
  // The pattern is addressed by the byte's offset in the whole image, spare areas included, so a
  // page taken from the wrong place does not match.
  const uint64_t base = (static_cast<uint64_t>(block) * h.Geometry().pages_per_blk + pageNo) * pb;
  for (uint32_t k = from; k < pb; ++k) {
    if (page[k] != SchemeHarness::PatternByte(base + k)) {
      // Stops at the first difference, so that a wrong page gives one message and not thousands.
      ADD_FAILURE() << "byte " << k << " is not the image's";
      return;
    }
  }
}

// With 2048 blocks and 16 reserved, replacements are taken from 2047 downwards. If 2047 is bad
// itself it is passed over: 100 goes to 2046 and 300 to 2045, while 2047 is listed with 0xFFFF and
// translates to itself.
TEST(Monahans, TablePageOfEachSocket) {
  struct Case {
    const char* name;
    std::vector<uint32_t> bad;
    std::vector<uint16_t> fields;  // header, count, then block / relocation pairs
    std::vector<uint32_t> phys;    // translation of each bad block
  } const cases[] = {
      {"two bad blocks", {100, 300}, {0x524E, 2, 100, 2047, 300, 2046}, {2047, 2046}},
      {"one in the reserved area",
       {100, 300, 2047},
       {0x524E, 3, 100, 2046, 300, 2045, 2047, 0xFFFF},
       {2046, 2045, 2047}},
      {"none", {}, {0x524E, 0}, {}},
  };
  for (uint8_t width : {8, 16}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << ", " << int(width) << "-bit");
      SchemeHarness h(LargePage(width));
      h.SetFeature("MON: Number of Reserved blocks", 16);
      h.Create(kMonahans);
      // The bad blocks are on socket 1 alone, so the other sockets must translate each of them to
      // itself.
      ASSERT_FALSE(h.PowerUp({{{}, c.bad, {}, {}}}));
      for (size_t k = 0; k < c.bad.size(); ++k) {
        EXPECT_EQ(h.Translate(c.bad[k]), (Phys{c.bad[k], c.phys[k], c.bad[k], c.bad[k]}));
      }
      ImagePageInfo w = h.WholeImage();
      const PageData p = h.Page(0, kTablePage, w);
      ASSERT_EQ(p.mode, BadBlockMgr::DATA_MODE_SCHEME);
      const std::vector<uint8_t> want = Table(c.fields, 16, width);
      EXPECT_EQ(std::vector<uint8_t>(p.data[1], p.data[1] + want.size()), want);
      ExpectImageFrom(h, p.data[1], 68, 0, kTablePage);  // spare area included: no ECC asked
      // Socket 0 still gets a table page of its own, with the header and a count of 0.
      EXPECT_EQ(std::memcmp(p.data[0], Table({0x524E, 0}, 16, width).data(), 68), 0);
    }
  }
}

TEST(Monahans, ReservedAreaIsNotProgrammedFromTheImage) {
  SchemeHarness h(LargePage(8));
  h.SetFeature("MON: Number of Reserved blocks", 16);
  BadBlockMgr& s = h.Create(kMonahans);
  std::vector<std::pair<uint32_t, uint32_t>> want;
  // The top 16 of 2048 blocks, 2032 to 2047, are flagged 0, set with a single commit.
  AddFlags(want, 2032, 2047, 0);
  EXPECT_EQ(ProgramFlags(h), want);
  EXPECT_EQ(h.Host().BlockFlagCommits(), 1u);
  // An image as large as the device is cut to 2048 - 16 = 2032 blocks; the two-block image below
  // keeps its own count.
  EXPECT_EQ(ProgramCountWithImage(h, kMonahans, 2048), 2032u);
  EXPECT_EQ(s.NumBlocksProgGet(), 2u);
}

// A next block below the device top moves the pool; one above it gives
// relocations past the device end.
TEST(Monahans, NextBlockOfTheReservedArea) {
  {
    SchemeHarness h(LargePage(8));
    h.SetFeature("MON: Number of Reserved blocks", 16);
    h.SetFeature("MON: Next Block of Reserved Area", 1000);
    h.Create(kMonahans);
    // The pool now ends at 999. That block is bad, so block 5 is moved to 998 and 999 is listed
    // with 0xFFFF.
    ASSERT_FALSE(h.PowerUp({{{5, 999}, {}, {}, {}}}));
    EXPECT_EQ(h.Translate(5), (Phys{998, 5, 5, 5}));
    ImagePageInfo w = h.WholeImage();
    const std::vector<uint8_t> want = Table({0x524E, 2, 5, 998, 999, 0xFFFF}, 16, 8);
    EXPECT_EQ(std::memcmp(h.Page(0, kTablePage, w).data[0], want.data(), want.size()), 0);
  }
  SchemeHarness over(LargePage(8));
  over.SetFeature("MON: Number of Reserved blocks", 16);
  // The first replacement is 2049, past the last block 2047. Create and PowerUp accept this, and
  // the error comes when block 7 is translated.
  over.SetFeature("MON: Next Block of Reserved Area", 2050);
  over.Create(kMonahans);
  ASSERT_FALSE(over.PowerUp({{{}, {7}, {}, {}}}));
  ExpectError(SchemeHarness::Raised([&] { over.Translate(7); }), 40, "");
}

TEST(Monahans, TooManyBadBlocksFailTheSocketAlone) {
  std::vector<uint32_t> seventeen;
  // The list is 3, 6, up to 51, one more than the 16 reserved blocks. It leaves out block 4, which
  // is the bad block of socket 1.
  for (uint32_t b = 1; b <= 17; ++b) seventeen.push_back(b * 3);
  for (int answer : {1, 0}) {
    SCOPED_TRACE(answer);
    SchemeHarness h(LargePage(8));
    h.SetFeature("MON: Number of Reserved blocks", 16);
    h.Create(kMonahans);
    h.SetSocketFailAnswer(answer);
    // PowerUp returns true if the answer 0 ends the operation. Either way socket 1 must still get
    // its relocation and its table page, as the checks below expect.
    EXPECT_EQ(h.PowerUp({{seventeen, {4}, {}, {}}}), answer == 0);
    EXPECT_TRUE(LogHasLine(h, "Found too many bad blocks: 17, on DUT4, max allowed is 16 "));
    ASSERT_EQ(h.SocketFails().size(), 1u);
    // Bit 0 of the mask is socket 0, the same socket that the log line calls DUT4.
    EXPECT_EQ(h.SocketFails()[0].dutMask, 1u);
    EXPECT_EQ(h.Translate(51), (Phys{51, 51, 51, 51}));  // the failed socket stays in place
    EXPECT_EQ(h.Translate(4), (Phys{4, 2047, 4, 4}));
    ImagePageInfo w = h.WholeImage();
    const PageData p = h.Page(0, kTablePage, w);
    // A null pointer means the failed socket has no table page to program.
    EXPECT_EQ(p.data[0], nullptr);
    EXPECT_NE(p.data[1], nullptr);
  }
}

// In the exchanged cases the two bytes of each pair trade places. A 16-bit device exchanges them
// by default; the byte swap feature undoes that for ID 201 and makes no difference for ID 108.
TEST(Monahans, TableEccPlacement) {
  struct Case {
    uint32_t id;
    uint8_t width;
    bool byteSwap;
    bool exchanged;
  } const cases[] = {
      {kMonahans, 8, false, false}, {kMonahans, 16, false, true}, {kMonahans, 16, true, true},
      {kAtmel, 8, false, false},    {kAtmel, 16, false, true},    {kAtmel, 16, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "ID " << c.id << ", " << int(c.width) << "-bit, swap " << c.byteSwap);
    SchemeHarness h(LargePage(c.width));
    h.SetFeature("MON: Number of Reserved blocks", 16);
    // This feature switches the table ECC on; without it the spare area stays the image's.
    h.SetFeature("Spare area", 1);
    if (c.byteSwap) h.SetFeature("ECC Byte Swap Enable", 1);
    h.Create(c.id);
    ASSERT_FALSE(h.PowerUp({{{9}, {}, {}, {}}}));
    ImagePageInfo w = h.WholeImage();
    const unsigned char* page = h.Page(0, kTablePage, w).data[0];
    // The code is recomputed from the page the scheme returned, so this checks its placement and
    // byte order and not the table's content. Four chunks of 512 bytes with 6 code bytes each fill
    // spare bytes 40 to 63, the end of the spare area.
    for (uint32_t chunk = 0; chunk < 4; ++chunk) {
      unsigned char e[6];
      if (c.id == kMonahans) {
        ECC_Monahans_6BYTE(page + 512 * chunk, e, c.width / 8);
      } else {
        ECC_Monahans_2_3BByte(page + 512 * chunk, e);
      }
      for (uint32_t k = 0; k < 6; ++k) {
        // Flipping the lowest bit of the index swaps neighbours: 0 with 1, 2 with 3, 4 with 5.
        EXPECT_EQ(page[2048 + 40 + 6 * chunk + k], e[c.exchanged ? (k ^ 1) : k])
            << "chunk " << chunk << " byte " << k;
      }
    }
    // Before the ECC the spare area is the image's.
    const uint64_t base = static_cast<uint64_t>(kTablePage) * 2112;
    for (uint32_t k = 2048; k < 2048 + 40; ++k) {
      EXPECT_EQ(page[k], SchemeHarness::PatternByte(base + k)) << k;
    }
  }
}

TEST(Monahans, ForceFillLeavesTheTablesPagesBelowErased) {
  for (uint32_t value : {1u, 2u}) {
    SCOPED_TRACE(value);
    SchemeGeometry g = LargePage(8);
    g.pages_per_blk = 32;  // the table in page 31, the 23 pages below it from page 8
    SchemeHarness h(g);
    h.SetFeature("MON: Number of Reserved blocks", 16);
    // Value 1 turns the filling on and value 2 leaves it off.
    h.SetFeature("MON: Force filling FF to reserved bad block tables", value);
    h.Create(kMonahans);
    ASSERT_FALSE(h.PowerUp({}));
    ImagePageInfo w = h.WholeImage();
    // Page 7 is the last one outside the reserved range, 8 and 30 are its two ends.
    for (uint32_t page : {7u, 8u, 30u}) {
      const PageData p = h.Page(0, page, w);
      EXPECT_EQ(p.mode, BadBlockMgr::DATA_MODE_IMAGE) << page;
      // A filled page still reports image mode, but with a null data pointer, so callers have to
      // check the pointer as well as the mode.
      EXPECT_EQ(p.data[0] == nullptr, value == 1 && page != 7) << page;
    }
    EXPECT_EQ(h.Page(0, 31, w).mode, BadBlockMgr::DATA_MODE_SCHEME);
    // The filling concerns block 0 alone: the same page of block 1 keeps its data.
    EXPECT_NE(h.Page(1, 30, w).data[0], nullptr);
  }
}

TEST(Monahans, PageBoundsAndRead) {
  SchemeHarness h(LargePage(8));
  h.SetFeature("MON: Number of Reserved blocks", 16);
  h.Create(kMonahans);
  ASSERT_FALSE(h.PowerUp({}));
  ImagePageInfo w = h.WholeImage();
  // The image has blocks 0 and 1 and pages 0 to 23, so both calls ask for the first number out of
  // range.
  ExpectError(SchemeHarness::Raised([&] { h.Page(2, 0, w); }), 40, "");
  ExpectError(SchemeHarness::Raised([&] { h.Page(0, kPpb, w); }), 40, "");
  unsigned char* read = nullptr;
  // Reading is not redirected to the table: the pointer leads to the page's own place in the
  // image, 23 * 2112 = 48576.
  h.Scheme().PageDataGetRead(0, kTablePage, read, w);
  EXPECT_EQ(h.OffsetOf(read), uint64_t{kTablePage} * 2112);
}

TEST(Monahans, SettingsAndGeometriesRefused) {
  struct Case {
    const char* name;
    SchemeGeometry g;
    std::vector<std::pair<std::string, uint32_t>> features;
    std::string text;
  };
  SchemeGeometry smallPages = LargePage(16);
  smallPages.pages_per_blk = 16;
  // 2048 + 64 words on a 16-bit bus are 4096 + 128 bytes.
  SchemeGeometry wideSpare = LargePage(16);
  wideSpare.page_size = 2048;
  wideSpare.spare_size = 64;
  SchemeGeometry big = LargePage(8);
  // The highest block number is then 65536, one more than a 16-bit field can hold.
  big.dev_blocks = 65537;
  // Eight chunks of 512 bytes need 48 code bytes, and from spare byte 40 they would end at 88,
  // past the 64 available. This matters with the spare area feature on, so the same geometry is
  // accepted at the end of the test.
  SchemeGeometry mainArea4k = LargePage(8);
  mainArea4k.page_size = 4096;
  SchemeGeometry fullImage = LargePage(8);
  // The image covers the whole device, so a pool of 16 blocks below 2040 would lie on image
  // blocks.
  fullImage.image_blocks = 2048;
  fullImage.pages_per_blk = 24;
  const std::pair<std::string, uint32_t> r16{"MON: Number of Reserved blocks", 16};
  // Several values sit on a limit. With 511 reserved blocks the table takes 4 + 4 * 511 = 2048
  // bytes, and filling the main area completely is already refused. A next block of 65537 makes
  // the first replacement 65536. A next block of 10 cannot have 16 reserved blocks below it.
  const Case cases[] = {
      {"missing R", LargePage(8), {}, "Missed Special Feature 'MON: Number of Reserved blocks'"},
      {"R above D",
       LargePage(8),
       {{"MON: Number of Reserved blocks", 2049}},
       "the value of 'MON: Number of Reserved blocks' is over range!"},
      {"table fills the main area",
       LargePage(8),
       {{"MON: Number of Reserved blocks", 511}},
       "No Enough space for the BB table\n"},
      {"128 spare bytes", wideSpare, {r16}, "Only Large page devices supportted by this BBM now"},
      {"16 pages per block", smallPages, {r16}, "Monahans table needs at least 24 pages per block"},
      {"block numbers past 16 bits",
       big,
       {r16},
       "Monahans table holds block numbers up to 65535 only"},
      {"next block past 16 bits",
       LargePage(8),
       {r16, {"MON: Next Block of Reserved Area", 65537}},
       "Monahans table holds block numbers up to 65535 only"},
      {"ECC past the spare area",
       mainArea4k,
       {r16, {"Spare area", 1}},
       "Monahans table ECC does not fit the spare area"},
      {"pool over the image",
       fullImage,
       {r16, {"MON: Next Block of Reserved Area", 2040}},
       "'MON: Next Block of Reserved Area' leaves no reserved area above the image"},
      {"pool below block 0",
       LargePage(8),
       {r16, {"MON: Next Block of Reserved Area", 10}},
       "'MON: Next Block of Reserved Area' leaves no reserved area above the image"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SchemeHarness h(c.g);
    for (const auto& f : c.features) h.SetFeature(f.first, f.second);
    ExpectError(SchemeHarness::Raised([&] { h.Create(kMonahans); }), 553, c.text);
  }
  SchemeHarness ok(mainArea4k);  // without ECC the 4096-byte main area is served
  ok.SetFeature("MON: Number of Reserved blocks", 16);
  ExpectNoError(SchemeHarness::Raised([&] { ok.Create(kAtmel); }));
}

TEST(Monahans, NoHostMemoryForATablePage) {
  SchemeHarness h(LargePage(8));
  h.SetFeature("MON: Number of Reserved blocks", 16);
  h.FailHostAllocation(3);  // the third socket's table page
  // The error is expected from Create, so the table pages are allocated there and not when a page
  // is first requested.
  const auto err = SchemeHarness::Raised([&] { h.Create(kAtmel); });
  ExpectError(err, 553, "No Enough memory allocated\n");
}

// The debug texts are compared literally, so rewording a message in either class breaks this test.
// The word size of 2 comes from the 16-bit geometry and the 20 from the feature set below.
TEST(Monahans, Lifecycle) {
  ExpectRegistered(kMonahans, "Monahans BBM", "BBMgr_Monahans");
  ExpectRegistered(kAtmel, "Monahans with AtmelECC", "BBMgr_Monahans_AtmelECC");
  struct Case {
    uint32_t id;
    const char* init;
    const char* dtor;
  } const cases[] = {
      {kMonahans, "BBMgr_Monahans::Initialize () m_dev_word_size = #2Byte\n",
       "BBMgr_Monahans: dtor\nBadBlockMgr: dtor\n"},
      {kAtmel, "BBMgr_Monahans_AtmelECC::Initialize () m_dev_word_size = #2Byte\n",
       "BBMgr_Monahans_AtmelECC: dtor\nBadBlockMgr: dtor\n"},
  };
  for (const Case& c : cases) {
    SchemeHarness h(LargePage(16));
    h.SetFeature("MON: Number of Reserved blocks", 20);
    h.SetFeature("Spare area", 1);
    h.Create(c.id);
    EXPECT_TRUE(DebugHas(h, c.init));
    EXPECT_TRUE(DebugHas(h, "Number of Reserved blocks=#20\n"));
    EXPECT_TRUE(DebugHas(h, "Need to Update ECC field\n"));
    // The derived class reports before the base class, in the order C++ runs destructors, and ID
    // 201 does not print the line of ID 108's class.
    EXPECT_EQ(h.DestructorOutput(), c.dtor);
  }
}

}  // namespace
}  // namespace bbmtest
