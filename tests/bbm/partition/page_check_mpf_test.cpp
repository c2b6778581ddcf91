// The partition schemes with page-check detection: 219 (a mark in the main
// area of chosen pages) and 184 (three marks of page 0, and the two-bit
// table with the controller's sector code in the device's last two blocks).
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "bbm/ecc/NfcSectorEcc.h"
#include "tests/bbm/bbm_test_util.h"
#include "tests/bbm/partition/partition_test_util.h"

namespace bbmtest {
namespace {

// Both schemes tell the caller which page to read and which bits of it to compare, then take the
// per-socket result of that comparison and collect it in a block table. The tests play the caller:
// they ask for the query page, feed made-up results back and read the table. For the second scheme
// they also rebuild, byte by byte, the table page it places in the image and check the limits on
// where that table may go.
constexpr uint32_t kMark = 219;
constexpr uint32_t kUboot = 184;

// Both widths describe the same page of 2048 + 64 bytes; the sizes are in device units, so they
// halve at 16 bits. Mark positions in the tests therefore differ by width.
SchemeGeometry Device(uint8_t width, uint32_t blocks = 2048, uint32_t pages = 64) {
  SchemeGeometry g;
  g.dev_blocks = g.image_blocks = blocks;
  g.pages_per_blk = pages;
  g.page_size = width == 8 ? 2048 : 1024;
  g.spare_size = width == 8 ? 64 : 32;
  g.dev_width = width;
  return g;
}

struct Query {
  int page;
  std::vector<uint16_t> expected, masks;
};

// The buffers start as 0x1234, neither an expected value nor a mask used here, so a unit the
// scheme fails to write shows up in Compared.
Query Ask(BadBlockMgr& s, int k, int block) {
  Query q;
  q.expected.assign(s.m_full_page_size, 0x1234);
  q.masks.assign(s.m_full_page_size, 0x1234);
  EXPECT_EQ(s.BB_MarkQueryPage(k, block, q.page, q.expected.data(), q.masks.data()), 1);
  return q;
}

// The units whose mask is not 0xFFFF, as (unit, mask).
std::vector<std::pair<uint32_t, uint16_t>> Compared(const Query& q) {
  std::vector<std::pair<uint32_t, uint16_t>> out;
  for (uint32_t w = 0; w < q.masks.size(); ++w) {
    EXPECT_EQ(q.expected[w], 0xFFFF) << w;
    if (q.masks[w] != 0xFFFF) out.push_back({w, q.masks[w]});
  }
  return out;
}

TEST(PageCheckMpf, MarkPositionFromTheFeatures) {
  ExpectRegistered(kMark, "QMP with Special BB Mark", "BBMgr_QMPwithSpecialBBM");
  struct Case {
    uint8_t width;
    // The location counts units, the size counts bytes. Three bytes at 7 on a 16-bit device fill
    // unit 7 and the low half of unit 8; two bytes at 9 on an 8-bit device take units 9 and 10.
    // Page 60 with 5 pages would end past 64, so the count falls back to 2 while page 60 is kept.
    std::vector<std::pair<std::string, uint32_t>> features;
    int firstPage, pages;
    std::vector<std::pair<uint32_t, uint16_t>> compared;
  } const cases[] = {
      {16, {}, 0, 2, {{0, 0x0000}}},
      {16, {{"BBM bytes in Main Area", 3}, {"BBM location in Main Area", 7}}, 0, 2,
       {{7, 0x0000}, {8, 0xFF00}}},
      {8, {{"BBM bytes in Main Area", 2}, {"BBM location in Main Area", 9}}, 0, 2,
       {{9, 0xFF00}, {10, 0xFF00}}},
      // Out of range: the default stays (bytes 0; pages past the block).
      {16, {{"BBM bytes in Main Area", 0}, {"BBM location Page within Block", 60},
            {"BBM location Pages", 5}}, 60, 2, {{0, 0x0000}}},
      // The default two pages cut to the one page left.
      {16, {{"BBM location Page within Block", 63}}, 63, 1, {{0, 0x0000}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.compared.size());
    SchemeHarness h(Device(c.width, 64));
    SetPartitions(h, {{0, 9, 4}});
    for (const auto& [name, value] : c.features) h.SetFeature(name, value);
    BadBlockMgr& s = h.Create(kMark);
    EXPECT_EQ(s.BB_QueryStyle(), BBMARK_PAGECHECK);
    EXPECT_EQ(s.BB_MarkGetNumPages(0), c.pages);
    const Query q = Ask(s, 1, 5);
    // The page is the first mark page plus the index asked for, for example 60 + 1 = 61.
    EXPECT_EQ(q.page, c.firstPage + 1);
    EXPECT_EQ(Compared(q), c.compared);
  }
}

TEST(PageCheckMpf, MarkedSocketsMakeTheBlockTable) {
  SchemeHarness h(Device(16, 64));
  SetPartitions(h, {{0, 9, 4}});
  // Four bytes are units 0 and 1 on this width, which is why the bit put in unit 2 must not count.
  h.SetFeature("BBM bytes in Main Area", 4);
  BadBlockMgr& s = h.Create(kMark);
  EXPECT_TRUE(LogHasLine(h, "In page #0 to #1, (0 based) of each block"));
  EXPECT_EQ(s.BB_InitialHandleBBMark(), 1);
  std::vector<uint16_t> result(s.m_full_page_size, 0);
  result[0] = 0x0002;
  result[1] = 0x0008;
  result[2] = 0x0001;  // not a mark unit
  // Each result bit is a socket, and one marked unit is enough: 0x0002 | 0x0008 = 0x000A, sockets
  // 1 and 3.
  EXPECT_EQ(s.BB_MarkAnalyzePageResult(0, 3, result.data()), 0x000A);
  result.assign(s.m_full_page_size, 0);
  // The return value covers this page alone. The table keeps what page 0 found, as info[3] shows
  // below.
  EXPECT_EQ(s.BB_MarkAnalyzePageResult(1, 3, result.data()), 0);
  // The 0xAA filling proves that entries of good blocks are really written as 0.
  std::vector<unsigned char> info(64, 0xAA);
  EXPECT_EQ(s.BB_GetBadBlockInfo(info.data()), 1);
  EXPECT_EQ(info[3], 0x0A);
  EXPECT_EQ(info[4], 0x00);
  // A new start empties the table; otherwise marks of the last run would stay in it.
  EXPECT_EQ(s.BB_InitialHandleBBMark(), 1);
  s.BB_GetBadBlockInfo(info.data());
  EXPECT_EQ(info[3], 0x00);
  EXPECT_EQ(h.DestructorOutput().rfind("BBMgr_QMP_spBBM Destruct()\n", 0), 0u);
}

// The table page of a socket with bad block 5: body byte 1 = F3, the
// signature and version after the main area, the sector code of each
// subpage, then the rearrangement into groups of 512 + 16 bytes.
TEST(PageCheckMpf, UbootTablePagesInTheLastTwoBlocks) {
  ExpectRegistered(kUboot, "Multiple Partition Uboot", "BBMgr_MPF_Uboot");
  SchemeHarness h(Device(8, 2048, 2));
  SetPartitions(h, {{0, 1023, 100}});
  h.Create(kUboot);
  const auto trace = FlagTrace(h);
  // Each table block is flagged and committed on its own. Flagged together, they would fold into
  // one run "2046-2047:1".
  EXPECT_EQ(std::vector<std::string>(trace.end() - 4, trace.end()),
            (std::vector<std::string>{"2046:1", "|", "2047:1", "|"}));
  ASSERT_FALSE(h.PowerUp({{{5}, {}, {}, {}}}));
  EXPECT_EQ(h.Translate(2046), (Phys{2046, 2046, 2046, 2046}));
  ImagePageInfo w = h.WholeImage();
  for (uint32_t block : {2047u, 2046u}) {
    SCOPED_TRACE(block);
    const PageData d = h.Page(block, 0, w);
    ASSERT_EQ(d.mode, BadBlockMgr::DATA_MODE_SCHEME);
    // Rebuild the expected page from the table's own steps.
    std::vector<unsigned char> page(2112, 0xFF);
    // Two bits per block, four blocks to a byte: block 5 is pair 5 % 4 = 1 of byte 5 / 4 = 1, and
    // clearing bits 2 and 3 of 0xFF leaves 0xF3.
    page[1] = 0xF3;
    // The two copies differ in their signature, which is reversed in block 2046. It sits in the
    // first seven spare bytes, so the first sector code covers it.
    std::memcpy(&page[2048], block == 2047 ? "Bbt0\x01\xFF\xFF" : "1tbB\x01\xFF\xFF", 7);
    page[2055] = 0x00;
    // Each code is taken over 519 bytes, 512 of main area and 7 of spare, and its last nine bytes
    // fill the rest of that 16-byte spare part. The signature has to be in place before this loop.
    for (uint32_t i = 0; i < 4; ++i) {
      unsigned char in[519], out[16];
      std::memcpy(in, &page[512 * i], 512);
      std::memcpy(in + 512, &page[2048 + 16 * i], 7);
      calc_ecc(in, out);
      std::memcpy(&page[2048 + 16 * i + 7], out + 7, 9);
    }
    std::vector<unsigned char> groups;
    // Done after the codes, because the loop above addresses main and spare area separately. Four
    // groups of 528 bytes give the 2112 of the page.
    for (uint32_t i = 0; i < 4; ++i) {
      groups.insert(groups.end(), page.begin() + 512 * i, page.begin() + 512 * (i + 1));
      groups.insert(groups.end(), page.begin() + 2048 + 16 * i, page.begin() + 2048 + 16 * (i + 1));
    }
    EXPECT_EQ(std::vector<unsigned char>(d.data[0], d.data[0] + 2112), groups);
    EXPECT_EQ(d.data[1][1], 0xFF);  // socket 1: no bad block
    // The table needs page 0 only; page 1 of the same block remains ordinary blank image data.
    const PageData blank = h.Page(block, 1, w);
    EXPECT_EQ(blank.mode, BadBlockMgr::DATA_MODE_IMAGE);
    EXPECT_EQ(std::vector<unsigned char>(blank.data[0], blank.data[0] + 2112),
              std::vector<unsigned char>(2112, 0xFF));
  }
  EXPECT_EQ(h.Page(2045, 0, w).mode, BadBlockMgr::DATA_MODE_IMAGE);
}

// The three marks: bytes 512 and 517 of the page and the spare unit 0;
// a block is bad only where all three show the socket.
TEST(PageCheckMpf, UbootPageCheckNeedsAllThreeMarks) {
  for (uint8_t width : {uint8_t{8}, uint8_t{16}}) {
    SCOPED_TRACE(static_cast<int>(width));
    SchemeHarness h(Device(width, 2048, 2));
    SetPartitions(h, {{0, 1023, 100}});
    BadBlockMgr& s = h.Create(kUboot);
    EXPECT_EQ(s.BB_MarkGetNumPages(0), 1);
    const Query q = Ask(s, 0, 9);
    EXPECT_EQ(q.page, 0);
    const auto compared = Compared(q);
    // At 16 bits, bytes 512 and 517 fall into units 256 and 258, and half of each is compared: the
    // upper byte of 256, the lower byte of 258. The spare mark is compared as a whole unit.
    const std::vector<std::pair<uint32_t, uint16_t>> want =
        width == 8 ? std::vector<std::pair<uint32_t, uint16_t>>{{512, 0xFF00}, {517, 0xFF00},
                                                                {2048, 0xFF00}}
                   : std::vector<std::pair<uint32_t, uint16_t>>{{256, 0x00FF}, {258, 0xFF00},
                                                                {1024, 0x0000}};
    EXPECT_EQ(compared, want);
    s.BB_InitialHandleBBMark();
    std::vector<uint16_t> result(s.m_full_page_size, 0);
    for (const auto& [unit, mask] : want) result[unit] = 0x0006;
    // Sockets 1 and 2 show the first two marks, but socket 2 alone shows the third: 0x0006 &
    // 0x0006 & 0x0004 = 0x0004.
    result[want[2].first] = 0x0004;
    // The return is 0 even though the block is bad for socket 2; here the finding is read from the
    // table instead, unlike with ID 219.
    EXPECT_EQ(s.BB_MarkAnalyzePageResult(0, 9, result.data()), 0);
    std::vector<unsigned char> info(2048, 0xAA);
    EXPECT_EQ(s.BB_GetBadBlockInfo(info.data()), 1);
    EXPECT_EQ(info[9], 0x04);
    EXPECT_EQ(info[8], 0x00);
  }
}

TEST(PageCheckMpf, UbootTableAreaAndRefusals) {
  {
    SchemeHarness h(Device(8, 2048, 2));
    SetPartitions(h, {{0, 1023, 100}});
    h.Create(kUboot);
    // The guarded area is wider than the two blocks written: 2045 already fails the socket. Two
    // bad blocks in it still give one failure.
    ASSERT_FALSE(h.PowerUp({{{}, {}, {2045, 2046}, {}}}));
    ASSERT_EQ(h.SocketFails().size(), 1u);
    EXPECT_EQ(h.SocketFails()[0].op, 7u);
    EXPECT_EQ(h.SocketFails()[0].dutMask, 4u);
    EXPECT_TRUE(LogHasLine(h, "Device failed due to bad block in table area: skt:2 blkNum:2045"));
  }
  struct Case {
    SchemeGeometry g;
    // A partition ending at 2044 is refused too. For the page limit, 16384 blocks at two bits make
    // 4096 bytes, twice the main area of a page.
    std::vector<Part> parts;
    const char* text;
  } const cases[] = {
      {Device(8, 2048, 2), {{0, 2044, 100}}, "Partition reaches the bad-block table area."},
      {Device(8, 16384, 1), {{0, 99, 10}},
       "Bad block manager does not support creating tables larger than 1 page."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    SchemeHarness h(c.g);
    SetPartitions(h, c.parts);
    ExpectError(SchemeHarness::Raised([&] { h.Create(kUboot); }), 553, c.text);
  }
}

}  // namespace
}  // namespace bbmtest
