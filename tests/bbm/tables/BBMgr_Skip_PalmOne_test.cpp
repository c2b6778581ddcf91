// "Skip PalmOne" (ID 39): skip placement, the CRC-protected map page and
// the early-bad-block check.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ByteOrder.h"
#include "bbm/ecc/crc32.h"
#include "tests/bbm/skip/skip_style_util.h"

namespace bbmtest {
namespace {

// Checks the scheme's placement, its map page and its refusals through a simulated four-socket
// harness. A test sets the geometry, creates the scheme, powers up with one bad-block list per
// socket, and then reads translations and pages. The expected map is rebuilt byte by byte, with a
// CRC written separately from the scheme's own, and a fixed value for the empty map ties the two
// together. PowerUp returning false means that programming may go on.
const uint32_t kId = 39;
// The map sits on page 15 of block 0, so a block needs at least 16 pages for the scheme to be
// created.
const uint32_t kMapPage = 15;

// 16 pages per block and a one-block image; the module's page (2048 + 64
// words, 16-bit) or the 8-bit page of 2048 + 64 bytes.
SchemeGeometry MapDevice(uint8_t width) {
  SchemeGeometry g;
  g.dev_width = width;
  g.pages_per_blk = 16;
  g.image_blocks = 1;
  return g;
}

// The CRC step by step as the target's table-driven loop runs it.
uint32_t TargetCrc(const unsigned char* d, uint32_t len) {
  // Each entry is one byte shifted through eight steps, high bit first. For i = 1 the first seven
  // shifts reach 0x80000000 and the eighth gives t[1] = 0x04C11DB7.
  uint32_t t[256];
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t r = i << 24;
    for (int k = 0; k < 8; ++k) r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : r << 1;
    t[i] = r;
  }
  // The register is loaded with the inverted first four bytes, so len must be at least 4. With len
  // 4 the loop does not run and the two inversions cancel: the result is simply those four bytes
  // read big-endian.
  uint32_t reg = ~byteorder::LoadBe32(d);
  // The byte shifted out at the top picks the table entry while the next data byte enters at the
  // bottom. No zero bytes are appended after the data, which sets this apart from a textbook CRC
  // loop over the same polynomial.
  for (uint32_t i = 4; i < len; ++i) reg = ((reg << 8) | d[i]) ^ t[reg >> 24];
  return ~reg;
}

TEST(SkipPalmOne, MapCrc) {
  // An empty map: start marker, count 0, end marker directly behind the count, and 0xFF for the
  // rest of the 2048 bytes.
  std::vector<unsigned char> page(2048, 0xFF);
  const unsigned char head[] = {0xCE, 0xFA, 0xAD, 0xBA, 0, 0, 0, 0, 0xAF, 0xDE, 0xFE, 0xCA};
  std::copy(std::begin(head), std::end(head), page.begin());
  EXPECT_EQ(PalmOneMapCrc(page.data(), 2048), 0xC56225A0u);
  std::vector<unsigned char> mixed(300);
  for (size_t i = 0; i < mixed.size(); ++i) mixed[i] = static_cast<unsigned char>(i * 91 + 7);
  // Length 4 covers the start value alone, 5 a single table step and 300 a long run.
  for (uint32_t len : {4u, 5u, 300u}) {
    EXPECT_EQ(PalmOneMapCrc(mixed.data(), len), TargetCrc(mixed.data(), len)) << len;
  }
}

// The count is at byte 4, the entries start at byte 8 and the end marker follows the last one. For
// {5, 6} the count is 2, the entries are at 8 and 12, and the marker is at 16.
std::vector<uint8_t> ExpectedMap(const std::vector<uint32_t>& entries, uint32_t pageBytes) {
  std::vector<uint8_t> page(pageBytes, 0xFF);
  const uint8_t start[] = {0xCE, 0xFA, 0xAD, 0xBA};
  const uint8_t end[] = {0xAF, 0xDE, 0xFE, 0xCA};
  std::copy(std::begin(start), std::end(start), page.begin());
  byteorder::StoreLe32(&page[4], static_cast<uint32_t>(entries.size()));
  for (size_t i = 0; i < entries.size(); ++i) byteorder::StoreLe32(&page[8 + 4 * i], entries[i]);
  std::copy(std::begin(end), std::end(end), page.begin() + 8 + 4 * entries.size());
  // The CRC has to come after all other fields, since it covers the first 2048 bytes. It is stored
  // from byte 2049, which leaves byte 2048, the first spare byte on an 8-bit device, at 0xFF.
  byteorder::StoreLe32(&page[2049], TargetCrc(page.data(), 2048));
  return page;
}

TEST(SkipPalmOne, MapPageOfEachSocket) {
  for (uint8_t width : {8, 16}) {
    SCOPED_TRACE(testing::Message() << int(width) << "-bit");
    SchemeHarness h(MapDevice(width));
    h.Create(kId);
    ASSERT_FALSE(h.PowerUp({{{}, {5, 6}, {1, 2, 1000}, {}}}));
    // Socket 1 passes its bad blocks 5 and 6 and lands on 7. Socket 2 has 1 and 2 bad, so logical
    // 4 and 5 both move up by two, while its bad block 1000 lies too high to matter here.
    EXPECT_EQ(h.Translate(5), (Phys{5, 7, 7, 5}));  // the skip rule
    EXPECT_EQ(h.Translate(4), (Phys{4, 4, 6, 4}));
    ImagePageInfo w = h.WholeImage();
    const PageData p = h.Page(0, kMapPage, w);
    ASSERT_EQ(p.mode, BadBlockMgr::DATA_MODE_SCHEME);
    const uint32_t bytes = h.Geometry().PageBytes();
    const std::vector<std::vector<uint32_t>> lists = {{}, {5, 6}, {1, 2, 1000}, {}};
    for (uint32_t s = 0; s < 4; ++s) {
      // The whole page is compared. On the 16-bit device that is 4224 bytes, yet the map still
      // covers 2048 bytes with its CRC at 2049, so neither offset scales with the bus width.
      EXPECT_EQ(std::vector<uint8_t>(p.data[s], p.data[s] + bytes), ExpectedMap(lists[s], bytes))
          << "socket " << s;
    }
    const unsigned char crc[] = {0xA0, 0x25, 0x62, 0xC5};  // of the empty map
    EXPECT_TRUE(std::equal(std::begin(crc), std::end(crc), p.data[0] + 2049));
    EXPECT_EQ(h.OffsetOf(h.Page(0, kMapPage - 1, w).data[0]), uint64_t{kMapPage - 1} * bytes);
  }
}

// The first two lists differ only in 9 against 3, which shows that block 9 does not count as
// early. With block 0 bad as well, the base check fails the socket first: answer 0 then stops
// power-up before any early line is logged, while answer 1 lets two early lines follow, making
// three fails.
TEST(SkipPalmOne, EarlyBadBlocksFailTheSocket) {
  struct Case {
    std::vector<uint32_t> bad;
    int answer;
    uint32_t earlyLines;
    uint32_t fails;  // SocketFail calls, the base check's included
    bool result;
  } const cases[] = {
      {{1, 2, 9}, 1, 0, 0, false}, {{1, 2, 3}, 1, 1, 1, false},   {{0, 1, 2, 3}, 1, 2, 3, false},
      {{1, 2, 3}, 0, 1, 1, true},  {{0, 1, 2, 3}, 0, 0, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bad.size() << " bad, answer " << c.answer);
    SchemeHarness h(MapDevice(16));
    h.Create(kId);
    h.SetSocketFailAnswer(c.answer);
    EXPECT_EQ(h.PowerUp({{{}, {}, c.bad, {}}}), c.result);
    uint32_t lines = 0;
    for (const std::string& l : h.EventLog()) lines += l == "Too many early bad blocks on Skt2";
    EXPECT_EQ(lines, c.earlyLines);
    EXPECT_EQ(h.SocketFails().size(), c.fails);
    for (const SocketFailCall& f : h.SocketFails()) EXPECT_EQ(f.dutMask, 4u);
  }
}

// A map of n entries takes 8 + 4n + 4 bytes, so 509 entries fill 2048 exactly and 510 do not fit.
// The CRC ends at byte 2052, so a page of 2048 + 4 bytes is one byte short.
TEST(SkipPalmOne, GeometriesAndMarkOffset) {
  struct Case {
    const char* name;
    uint32_t pageSize, spareSize, ppb, badMax;
    const char* error;  // null: served
    uint32_t markOffset;
  } const cases[] = {
      {"2048-byte pages", 2048, 64, 16, 509, nullptr, 0},
      {"512-byte pages", 512, 16, 16, 40, nullptr, 5},
      {"list past the map", 2048, 64, 16, 510,
       "PalmOne map page cannot list the most bad blocks allowed", 0},
      {"no spare room for the CRC", 2048, 4, 16, 40, "PalmOne map page has no room for its CRC", 0},
      {"no page 15", 2048, 64, 8, 40, "PalmOne map page needs at least 16 pages per block", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SchemeGeometry g = MapDevice(8);
    g.page_size = c.pageSize;
    g.spare_size = c.spareSize;
    g.pages_per_blk = c.ppb;
    g.blk_bad_max = c.badMax;
    SchemeHarness h(g);
    if (c.error != nullptr) {
      ExpectError(SchemeHarness::Raised([&] { h.Create(kId); }), 553, c.error);
      continue;
    }
    BadBlockMgr& s = h.Create(kId);
    EXPECT_EQ(h.MarkOffset(), c.markOffset);
    EXPECT_EQ(s.GetBadBlockMarkOffset(), c.markOffset);
    // Only the small page goes on to a map check. Its CRC covers 512 bytes and starts right at
    // byte 512, ending before the mark at spare byte 5.
    if (c.pageSize != 512) continue;
    ASSERT_FALSE(h.PowerUp({{{7}, {}, {}, {}}}));
    ImagePageInfo w = h.WholeImage();
    const unsigned char* page = h.Page(0, kMapPage, w).data[0];
    EXPECT_EQ(byteorder::LoadLe32(page + 512), TargetCrc(page, 512));
    EXPECT_EQ(page[512 + 4], 0xFF);
    EXPECT_EQ(page[512 + 5], 0xFF);  // the mark byte
  }
}

TEST(SkipPalmOne, Lifecycle) {
  ExpectRegistered(kId, "Skip PalmOne", "BBMgr_Skip_PalmOne");
  SchemeHarness h(MapDevice(16));
  BadBlockMgr& s = h.Create(kId);
  EXPECT_EQ(s.NumBlocksProgGet(), 1u);
  EXPECT_EQ(ProgramCountWithImage(h, kId, 2048), 2008u);
  ExpectError(SchemeHarness::Raised([&] { h.Translate(2048); }), 40, "");
  EXPECT_EQ(h.DestructorOutput(), "BBMgr_Skip_PalmOne: dtor\nBadBlockMgr: dtor\n");

  // The failure must be armed before Create runs, so this uses a harness that has no scheme yet.
  SchemeHarness noMemory(MapDevice(16));
  noMemory.FailHostAllocation(4);
  ExpectError(SchemeHarness::Raised([&] { noMemory.Create(kId); }), 553,
              "No enough memory for the bad-block map entries");
}

}  // namespace
}  // namespace bbmtest
