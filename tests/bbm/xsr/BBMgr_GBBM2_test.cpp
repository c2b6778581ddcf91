// "Samsung GBBM2" (ID 33) and the XSR layer under it: area checks, control
// and replacement blocks, translation, header and map pages, spare values,
// the pair exchange and the pages each control block carries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bbm/ecc/EccGen.h"
#include "tests/bbm/xsr/xsr_test_util.h"

namespace bbmtest {
namespace {

// Drives scheme 33 through the test harness and compares the results with bytes worked out by
// hand. The usual path is to describe a device, write the area settings, create the scheme, power
// up with one bad-block list per socket, and then read translated blocks, page buffers or served
// pages. Settings must be in place before creation, because creation checks them and raises the
// error; the maps depend on the lists given at power-up. Sockets are indexed from 0 here while the
// log counts from DUT1, so index 2 is DUT3.
const uint32_t kId = 33;

// With 2009 and 2047 bad in the reserve 2008..2047, the first two control blocks run upwards to
// 2008 and 2010, and the third is taken from the top at 2046. Replacements go on from there:
// unlocked block 30 gets 2011, locked block 5 gets 2045.
TEST(Gbbm2, WorkedExampleBlocksMapsAndHeaders) {
  for (uint32_t order : {1u, 0u}) {
    SCOPED_TRACE(order);
    SchemeHarness h(XsrDevice());
    SetXsrAreas(h);
    h.Host().SetHostBuffer(8, order);
    XsrScheme& s = Xsr(h.Create(kId));
    // The reserve of 40 blocks less 3 control blocks leaves 37 for replacements.
    EXPECT_EQ(s.m_blk_bad_max, 37u);
    ASSERT_FALSE(h.PowerUp({{{}, {5, 30, 2009, 2047}, {}, {}}}));
    EXPECT_EQ(s.ControlBlock(1, 0), 2008u);
    EXPECT_EQ(s.ControlBlock(1, 1), 2010u);
    EXPECT_EQ(s.ControlBlock(1, 2), 2046u);
    // A socket without bad blocks.
    EXPECT_EQ(h.Translate(8), (Phys{2008, 2008, 2008, 2008}));
    // D is 48 - 40 = 8, so logical 8, 9 and 10 are the control blocks; a socket with a good
    // reserve has them at 2008, 2009 and 2047.
    EXPECT_EQ(h.Translate(9), (Phys{2009, 2010, 2009, 2009}));
    EXPECT_EQ(h.Translate(10), (Phys{2047, 2046, 2047, 2047}));
    EXPECT_EQ(h.Translate(5), (Phys{5, 2045, 5, 5}));
    EXPECT_EQ(h.Translate(7), (Phys{7, 7, 7, 7}));
    // Order 0 expects the bytes of each pair swapped, so the tables below are written once, low
    // byte first, and turned here when needed.
    const auto in = [&](std::vector<uint8_t> v) { return order == 0 ? Exchanged(v) : v; };
    // A map entry is the bad block and then its replacement counted from the RBA start, 16 bits
    // each: 0x1E with 3 is block 30 to 2008 + 3 = 2011. In the next check 5 with 0x25 is block 5
    // to 2008 + 37 = 2045. FF follows the last entry.
    EXPECT_EQ(Bytes(s.PageBuffer(3, 1), 12),
              in({0xFE, 0xFC, 0x01, 0x00, 0x1E, 0x00, 0x03, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(Bytes(s.PageBuffer(4, 1), 12),
              in({0xFE, 0xFC, 0x01, 0x00, 0x05, 0x00, 0x25, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(Bytes(s.PageBuffer(3, 0), 6), in({0xFE, 0xFC, 0x01, 0x00, 0xFF, 0xFF}));
    // Bytes 10 and 11 name a control block: 0x07DA is 2010, the second one of this socket. The
    // 0x07FE in the next check is 2046, the third.
    EXPECT_EQ(Bytes(s.PageBuffer(0, 1), 22),
              in({'U', 'L', 'O', 'C', 'K', 'P', 'C', 'H', 1, 0, 0xDA, 0x07, 0, 0, 0, 0, 0, 0, 0, 0,
                  0xFF, 0xFF}));
    EXPECT_EQ(Bytes(s.PageBuffer(2, 1), 12),
              in({'L', 'O', 'C', 'K', 'P', 'C', 'H', 'D', 1, 0, 0xFE, 0x07}));
    // Large-page spare: FF FF FF FF FF FE FF FF at the spare area.
    EXPECT_EQ(Bytes(s.PageBuffer(0, 1) + 4096, 8),
              in({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF}));
    // 2048-word pages are not served.
    ImagePageInfo w = h.WholeImage();
    auto err = h.Raised([&] { h.Page(8, 0, w); });
    ASSERT_TRUE(err);
    EXPECT_EQ(err->code, 552u);
    EXPECT_STREQ(err->text, "Under development.");
    // Block 7 lies below the control blocks and still comes from the image.
    EXPECT_EQ(h.Page(7, 0, w).mode, BadBlockMgr::DATA_MODE_IMAGE);
  }
}

TEST(Gbbm2, AreaChecks) {
  // Each refused row is built to trip one check. The limits are tight: 2007 + 40 ends at 2047, one
  // short of 2048, and 2009 + 40 ends at 2049; two reserve blocks cannot hold three control
  // blocks; an image of 42 is below 0 + 40 + 3 = 43.
  struct Case {
    const char* name;
    uint32_t rbaStart, rbaCount, uba, unlocked;
    uint32_t imageBlocks;
    const char* error;  // null: accepted
  } const cases[] = {
      {"unlocked start at the UBA start", 2008, 40, 0, 0, 48, nullptr},
      {"unlocked start at the RBA", 2008, 40, 0, 2008, 48,
       "Start of second partition overlaps with RBA area"},
      {"unlocked start below the UBA", 2008, 40, 4, 3, 48,
       "Start of second partition is below UBA start"},
      {"RBA one short of the end", 2007, 40, 0, 20, 48, "RBA area is not at the end of the device"},
      {"RBA past the end", 2009, 40, 0, 20, 48, "RBA area exceeds device size."},
      {"UBA past the device", 2008, 40, 2048, 20, 48, "UBA area exceeds device size."},
      {"UBA in the RBA", 2008, 40, 2010, 2011, 48, "UBA start block is in RBA area."},
      {"image larger than the device", 2008, 40, 0, 20, 2049, "Image blks exceed device blks"},
      {"RBA smaller than its control blocks", 2046, 2, 0, 20, 48,
       "RBA area is smaller than its control blocks"},
      {"image short of the control blocks", 2008, 40, 0, 20, 42,
       "Image blks do not cover UBA start, RBA area and control blocks"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SchemeHarness h(XsrDevice(2048, 16, c.imageBlocks));
    SetXsrAreas(h, c.rbaStart, c.rbaCount, c.uba, c.unlocked);
    auto err = h.Raised([&] { h.Create(kId); });
    if (c.error == nullptr) {
      EXPECT_FALSE(err) << err->text;
      continue;
    }
    ASSERT_TRUE(err);
    EXPECT_EQ(err->code, 553u);
    EXPECT_STREQ(err->text, c.error);
  }
  SchemeHarness h(XsrDevice());
  SetXsrAreas(h);
  // Taking one key away from a full set shows that it has to be present even though its value was
  // just 0.
  h.ClearFeature("OS: Start block");
  auto err = h.Raised([&] { h.Create(kId); });
  ASSERT_TRUE(err);
  EXPECT_STREQ(err->text, "Missing parameter: OS: Start block");
}

TEST(Gbbm2, LogAndFlags) {
  SchemeHarness h(XsrDevice());
  SetXsrAreas(h);
  h.Create(kId);
  EXPECT_TRUE(LogHasLine(h, "m_usRBAStartNo=2008, m_usRBABlkAmount=40"));
  EXPECT_TRUE(LogHasLine(h, "m_usUBAStartNo=0"));
  EXPECT_TRUE(LogHasLine(h, "m_UnlockedAreaStartBlk=20"));
  // D = 8: the three control blocks are programmed and erased, not read.
  EXPECT_EQ(h.Scheme().NumBlocksProgGet(), 11u);
  EXPECT_EQ(h.Scheme().NumBlocksReadGet(), 8u);
  for (uint32_t b = 8; b < 11; ++b) {
    EXPECT_TRUE(h.Host().InUserRange(1, b));
    EXPECT_TRUE(h.Host().InUserRange(0, b));
  }
  // A result of 0 from rfind limited to position 0 means "starts with": the first line is fixed,
  // and what follows it is left open.
  EXPECT_EQ(h.DestructorOutput().rfind("BBMgr_GBBM2: dtor\n", 0), 0u);
}

// A bad block below the UBA start still gets a replacement and a map
// entry; an RBA block is in neither map.
TEST(Gbbm2, BlockBelowUbaIsReplaced) {
  SchemeHarness h(XsrDevice(2048, 16, 60));
  // Blocks 3 and 12 are both below the unlocked start of 20, so both are replaced from the top.
  // 2047 is a control block, so 3 gets 2046 (offset 38) and 12 gets 2045 (offset 37). Logical
  // blocks count from the UBA start, 10.
  SetXsrAreas(h, 2008, 40, 10, 20);
  XsrScheme& s = Xsr(h.Create(kId));
  ASSERT_FALSE(h.PowerUp({{{3, 12, 2020}, {}, {}, {}}}));
  EXPECT_EQ(Bytes(s.PageBuffer(4, 0), 12),
            (std::vector<uint8_t>{0xFE, 0xFC, 0x01, 0x00, 3, 0, 38, 0, 12, 0, 37, 0}));
  EXPECT_EQ(Bytes(s.PageBuffer(3, 0), 6), (std::vector<uint8_t>{0xFE, 0xFC, 0x01, 0x00, 0xFF, 0xFF}));
  EXPECT_EQ(h.Translate(2), (Phys{2045, 12, 12, 12}));  // logical 2 is block 12
}

// A map sector has 4 leading bytes and 4 bytes per entry, so it holds (512 - 4) / 4 = 127 entries,
// one fewer than the 128 blocks given. The RBA is widened to 200 blocks so that the map runs out
// before the replacements do.
TEST(Gbbm2, TooManyForTheMapFailsTheSocket) {
  for (int answer : {1, 0}) {
    SchemeHarness h(XsrDevice(2048, 16, 210));
    SetXsrAreas(h, 1848, 200, 0, 20);
    h.SetSocketFailAnswer(answer);
    h.Create(kId);
    std::vector<uint32_t> bad;
    for (uint32_t b = 100; b < 228; ++b) bad.push_back(b);
    // The answer to the failure decides whether the run ends: 0 ends it, 1 lets it go on. Either
    // way the failure is raised once, with mask 4, which is bit 2 for DUT3.
    EXPECT_EQ(h.PowerUp({{{}, {}, bad, {}}}), answer == 0);
    EXPECT_TRUE(LogHasLine(h, "Map table is too small for 128 blocks on DUT3 "));
    ASSERT_EQ(h.SocketFails().size(), 1u);
    EXPECT_EQ(h.SocketFails()[0].dutMask, 4u);
    EXPECT_EQ(h.Translate(5)[2], 5u);  // the failed socket translates in place
  }
}

// 8-bit device, 512-byte pages: the small-page control spare and the pages
// of each control block.
TEST(Gbbm2, SmallPages8Bit) {
  SchemeHarness h(XsrDevice(512, 8));
  SetXsrAreas(h);
  XsrScheme& s = Xsr(h.Create(kId));
  ASSERT_FALSE(h.PowerUp({{{}, {5, 30, 2009, 2047}, {}, {}}}));
  const unsigned char* header = s.PageBuffer(0, 0);
  // EccGen3 leaves its result in the shared ecc_gen, so the header's spare has to be compared
  // before the call for the map overwrites it.
  EccGen3(header, false);
  EXPECT_EQ(Bytes(header + 512, 16),
            (std::vector<uint8_t>{0x00, 0xF6, 0x01, 0xFE, 0xFF, 0xFF, ecc_gen[0], ecc_gen[1],
                                  ecc_gen[2], 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(Bytes(s.PageBuffer(2, 0) + 512, 3), (std::vector<uint8_t>{0xC0, 0xFF, 0x01}));
  EXPECT_EQ(Bytes(s.PageBuffer(3, 0) + 512, 3), (std::vector<uint8_t>{0x02, 0xF6, 0x01}));
  const unsigned char* map = s.PageBuffer(4, 0);
  EccGen3(map, false);
  EXPECT_EQ(Bytes(map + 512, 9), (std::vector<uint8_t>{0xFE, 0xFF, 0xFF, ecc_gen[0], ecc_gen[1],
                                                       ecc_gen[2], 0, 0, 0xFF}));
  ImagePageInfo w = h.WholeImage();
  for (uint32_t page = 0; page < 64; ++page) {
    SCOPED_TRACE(page);
    const PageData upcb = h.Page(8, page, w);
    EXPECT_EQ(upcb.mode, BadBlockMgr::DATA_MODE_SCHEME);
    // Pointers are compared, not contents: these pages are served straight from the scheme's own
    // buffers. Pages 0 and 1 carry the header, 2 and 3 are erased, and 4 to 63 carry the map of
    // the unlocked area.
    const unsigned char* want = page < 2 ? s.PageBuffer(0, 1)
                                : page < 4 ? s.ErasedPage()
                                           : s.PageBuffer(3, 1);
    EXPECT_EQ(upcb.data[1], want);
    EXPECT_EQ(h.Page(9, page, w).data[2], s.ErasedPage());
    const PageData lpcb = h.Page(10, page, w);
    // These two pages keep the image's data. A page takes 512 + 16 = 528 bytes, so page 2 starts
    // at (640 + 2) * 528 = 338976.
    if (page == 2 || page == 3) {
      EXPECT_EQ(lpcb.mode, BadBlockMgr::DATA_MODE_IMAGE);
      EXPECT_EQ(h.OffsetOf(lpcb.data[0]), (10u * 64 + page) * 528);
    } else {
      EXPECT_EQ(lpcb.data[3], page < 2 ? s.PageBuffer(2, 3) : s.PageBuffer(4, 3));
    }
  }
  // The first block after the three control blocks and, below, the first page after the 64 of a
  // block both raise code 40.
  auto err = h.Raised([&] { h.Page(11, 0, w); });
  ASSERT_TRUE(err);
  EXPECT_EQ(err->code, 40u);
  err = h.Raised([&] { h.Page(8, 64, w); });
  ASSERT_TRUE(err);
  EXPECT_EQ(err->code, 40u);
}

// 16-bit device, 512-word pages: the header in the first 512 bytes, the
// rest of the page and the spare erased.
TEST(Gbbm2, SmallPages16BitCarryNoSpare) {
  SchemeHarness h(XsrDevice(512, 16));
  SetXsrAreas(h);
  XsrScheme& s = Xsr(h.Create(kId));
  ASSERT_FALSE(h.PowerUp({}));
  const unsigned char* header = s.PageBuffer(0, 0);
  EXPECT_EQ(Bytes(header, 8), (std::vector<uint8_t>{'U', 'L', 'O', 'C', 'K', 'P', 'C', 'H'}));
  // The page has 512 words and 16 spare words, 1056 bytes in all, and the header takes the first
  // 20.
  EXPECT_TRUE(AllFF(header + 20, 1056 - 20));
}

// 1024-word pages on a 16-bit device: the composed pages.
TEST(Gbbm2, ComposedLargePages) {
  SchemeHarness h(XsrDevice(1024, 16));
  SetXsrAreas(h);
  XsrScheme& s = Xsr(h.Create(kId));
  ASSERT_FALSE(h.PowerUp({{{}, {5, 30}, {}, {}}}));
  ImagePageInfo w = h.WholeImage();
  // Each 512-byte sector has a 16-byte slice of the spare, at 2048, 2064, 2080 and 2096. Page 0
  // fills two sectors, so two slices carry the marker and the other two stay FF.
  const std::vector<uint8_t> marker = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF};
  const PageData head = h.Page(8, 0, w);
  ASSERT_EQ(head.mode, BadBlockMgr::DATA_MODE_SCHEME);
  const unsigned char* p = head.data[1];
  EXPECT_EQ(Bytes(p, 512), Bytes(s.PageBuffer(0, 1), 512));
  EXPECT_EQ(Bytes(p + 512, 512), Bytes(s.PageBuffer(0, 1), 512));
  EXPECT_TRUE(AllFF(p + 1024, 1024));
  EXPECT_EQ(Bytes(p + 2048, 8), marker);
  EXPECT_EQ(Bytes(p + 2064, 8), marker);
  EXPECT_TRUE(AllFF(p + 2080, 32));
  const unsigned char* map = h.Page(8, 1, w).data[1];
  // The page holds the map twice and then a map without entries twice. The reserve is good here,
  // so 2008 and 2009 are control blocks and block 30 gets 2010, offset 2.
  EXPECT_EQ(Bytes(map + 512, 8), (std::vector<uint8_t>{0xFE, 0xFC, 0x01, 0x00, 0x1E, 0x00, 0x02, 0x00}));
  EXPECT_EQ(Bytes(map + 1024, 5), (std::vector<uint8_t>{0xFE, 0xFC, 0x01, 0x00, 0xFF}));
  EXPECT_EQ(Bytes(map + 1536, 4), (std::vector<uint8_t>{0xFE, 0xFC, 0x01, 0x00}));
  EXPECT_EQ(Bytes(map + 2096, 8), marker);
  EXPECT_EQ(h.Page(8, 2, w).data[0], s.ErasedPage());
  EXPECT_EQ(h.Page(9, 0, w).data[0], s.ErasedPage());
  // The LPCB's page 0 is the image's with the header over its first half.
  const PageData lpcb = h.Page(10, 0, w);
  // An image page is 2048 data bytes plus 64 spare bytes, 2112 in all.
  const unsigned char* image = h.Image().data() + 10u * 64 * 2112;
  EXPECT_EQ(Bytes(lpcb.data[1], 512), Bytes(s.PageBuffer(2, 1), 512));
  EXPECT_EQ(Bytes(lpcb.data[1] + 1024, 1024), Bytes(image + 1024, 1024));
  EXPECT_EQ(Bytes(lpcb.data[1] + 2048, 8), marker);
  EXPECT_EQ(Bytes(lpcb.data[1] + 2080, 32), Bytes(image + 2080, 32));
}

}  // namespace
}  // namespace bbmtest
