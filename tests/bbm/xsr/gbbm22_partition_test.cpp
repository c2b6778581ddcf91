// The six-control-block XSR schemes: "Samsung GBBM2.2 For PIA File" (77),
// the GBBM v2.2 partition-control pair (95, 112) and "XSR with ADI
// solution" (172): partition keys, control blocks, pages, spare codes,
// the boot area and the AMAX rebuild.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ByteOrder.h"
#include "bbm/ecc/EccGen.h"
#include "bbm/ecc/xsr_ecc.h"
#include "tests/bbm/xsr/xsr_test_util.h"

namespace bbmtest {
namespace {

// Takes the six-control-block schemes from their settings to finished pages. The helpers write the
// partition, area and boot keys, the scheme is created, power-up gets one bad-block list per
// socket, and the checks read translations, buffers and composed pages. The settings have to be
// complete before creation, since that is where a bad layout or a missing key is refused.
// Partition keys are numbered from 1, and a row gives ID, attribute, start and length in that
// order.
void SetPartitions(SchemeHarness& h, const std::vector<std::vector<uint32_t>>& parts) {
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string n = "Partition " + std::to_string(i + 1) + " ";
    h.SetFeature(n + "ID", parts[i][0]);
    h.SetFeature(n + "Attribute", parts[i][1]);
    h.SetFeature(n + "Start", parts[i][2]);
    h.SetFeature(n + "Length", parts[i][3]);
  }
}

// Lays the words out one after another, low byte first, so that expected tables can be given as
// numbers: 0x00011000 becomes 00 10 01 00.
std::vector<uint8_t> Le32s(std::vector<uint32_t> words) {
  std::vector<uint8_t> out(4 * words.size());
  for (size_t i = 0; i < words.size(); ++i) byteorder::StoreLe32(&out[4 * i], words[i]);
  return out;
}

// ---- 77 --------------------------------------------------------------------

TEST(GbbmPia, PartitionCountAndPage) {
  // The expected count can be lower than the number of partitions set. Partition 1 at block 0 does
  // not lower it, but with partition 3 at block 0 as well it is 3 of 4.
  struct Case {
    const char* name;
    std::vector<std::vector<uint32_t>> parts;
    uint32_t entries;
  } const cases[] = {
      {"partition 1 at block 0, 2 to 4 elsewhere", {{1, 0, 0, 5}, {2, 0, 5, 5}, {3, 0, 10, 5}, {4, 0, 15, 5}}, 4},
      {"partitions 1 and 3 at block 0", {{1, 0, 0, 5}, {2, 0, 5, 5}, {3, 0, 0, 5}, {4, 0, 15, 5}}, 3},
      {"no partition", {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SchemeHarness h(XsrDevice(512, 8));
    SetXsrAreas(h);
    SetPartitions(h, c.parts);
    h.SetFeature("Partition Table Format start size", 0);
    XsrScheme& s = Xsr(h.Create(77));
    EXPECT_EQ(s.m_partition_num, c.entries);
    // The log gives the number of partitions set, which is not the same as m_partition_num in the
    // second case.
    EXPECT_TRUE(LogHasLine(h, "Partition info number is " + std::to_string(c.parts.size()) + " "));
    if (!c.parts.empty()) {
      EXPECT_TRUE(LogHas(h, "Last partition info = 4, ID =    4, Attribute =    0, Start =    F, "
                            "m_Length =    5, "));
    }
    ASSERT_FALSE(h.PowerUp({}));
    // After the 8-byte name come a format word, the count and four words per entry, taken from the
    // front of the list. Four entries make 18 words, so 8 + 72 = 80 bytes are used and the rest of
    // the 512 stays FF.
    std::vector<uint32_t> words = {0x00011000u, c.entries};
    for (uint32_t i = 0; i < c.entries; ++i) {
      words.insert(words.end(), c.parts[i].begin(), c.parts[i].end());
    }
    const unsigned char* page = s.PageBuffer(1, 2);
    EXPECT_EQ(Bytes(page, 8), (std::vector<uint8_t>{'X', 'S', 'R', 'P', 'A', 'R', 'T', 'I'}));
    EXPECT_EQ(Bytes(page + 8, 4 * words.size()), Le32s(words));
    EXPECT_TRUE(AllFF(page + 8 + 4 * words.size(), 512 - 8 - 4 * words.size()));
    EXPECT_TRUE(AllFF(page + 512, 16));  // the partition page's small-page spare
  }
}

TEST(GbbmPia, BlocksFlagsPagesAndSpare) {
  SchemeHarness h(XsrDevice(1024, 16));
  SetXsrAreas(h);
  SetPartitions(h, {{1, 0, 0, 2}, {2, 0, 262144, 393216}});
  // With 1, start and length are byte counts that the scheme turns into whole blocks, dropping the
  // remainder: partition 1's length of 2 bytes becomes 0 blocks. With 0, as in the test before,
  // the numbers go into the page as given.
  h.SetFeature("Partition Table Format start size", 1);
  XsrScheme& s = Xsr(h.Create(77));
  // The ranges are set at the RBA itself, 2008 to 2013, while the pages further down are asked for
  // by image block, counted from D = 8. Six blocks in two ranges make the 12 flag sets.
  for (uint32_t b = 2008; b < 2014; ++b) {
    EXPECT_TRUE(h.Host().InUserRange(1, b));
    EXPECT_TRUE(h.Host().InUserRange(0, b));
  }
  EXPECT_EQ(h.Host().BlockFlagSets().size(), 12u);
  ASSERT_FALSE(h.PowerUp({{{}, {2009}, {}, {}}}));
  // The first four control blocks run upwards and step over the bad 2009; the last two run down
  // from 2047.
  EXPECT_EQ(s.ControlBlock(1, 0), 2008u);
  EXPECT_EQ(s.ControlBlock(1, 1), 2010u);
  EXPECT_EQ(s.ControlBlock(1, 2), 2011u);
  EXPECT_EQ(s.ControlBlock(1, 3), 2012u);
  EXPECT_EQ(s.ControlBlock(1, 4), 2047u);
  EXPECT_EQ(s.ControlBlock(1, 5), 2046u);
  // Bytes to blocks of 64 x 2048 bytes: 262144 -> 2, 393216 -> 3.
  EXPECT_EQ(Bytes(s.PageBuffer(1, 0) + 16, 32), Le32s({1, 0, 0, 0, 2, 0, 2, 3}));
  // Spare: the marker, the four-byte code, FF.
  for (uint32_t kind : {0u, 1u, 2u, 3u, 4u}) {
    const unsigned char* page = s.PageBuffer(kind, 0);
    uint8_t code[4];
    // The code is computed from the finished buffer, so the check fails if the scheme makes its
    // code before the page content is complete.
    xsr_ecc::PartitionPageEcc(page, code);
    EXPECT_EQ(Bytes(page + 2048, 16),
              (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, code[0],
                                    code[1], code[2], code[3], 0xFF, 0xFF, 0xFF, 0xFF}));
  }
  ImagePageInfo w = h.WholeImage();
  EXPECT_EQ(h.Page(8, 3, w).data[0], s.ErasedPage());  // RBA block: erased, the scheme's page
  EXPECT_EQ(h.Page(11, 0, w).data[0], s.ErasedPage());            // second UPCB
  // Block 12 is D + 4, the first LPCB. Its page 0 has the header in the second sector and the
  // partition page in the third. The slice at 2048 + 3 * 16 = 2096 belongs to the fourth sector
  // and so matches the partition buffer's spare.
  const unsigned char* lpcb = h.Page(12, 0, w).data[1];
  EXPECT_EQ(Bytes(lpcb + 512, 512), Bytes(s.PageBuffer(2, 1), 512));
  EXPECT_EQ(Bytes(lpcb + 1024, 512), Bytes(s.PageBuffer(1, 1), 512));
  EXPECT_EQ(Bytes(lpcb + 2096, 16), Bytes(s.PageBuffer(1, 1) + 2048, 16));
  EXPECT_EQ(h.DestructorOutput().rfind("BBMgr_GBBM2_PIA_RFS121: dtor\n", 0), 0u);
}

TEST(GbbmPia, SixteenBitSmallPagesTwice) {
  SchemeHarness h(XsrDevice(512, 16));
  SetXsrAreas(h);
  h.SetFeature("Partition Table Format start size", 0);
  XsrScheme& s = Xsr(h.Create(77));
  ASSERT_FALSE(h.PowerUp({}));
  // The 1024 data bytes are two halves of 512, and each half has 16 of the 32 spare bytes,
  // starting with the marker. Unlike on the 1024-word page, no code follows the marker.
  EXPECT_EQ(Bytes(s.PageBuffer(0, 0) + 1024, 32),
            (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                  0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE,
                                  0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
  ImagePageInfo w = h.WholeImage();
  const unsigned char* p = h.Page(12, 1, w).data[0];  // first LPCB, page 1: the partition page twice
  EXPECT_EQ(Bytes(p, 512), Bytes(s.PageBuffer(1, 0), 512));
  EXPECT_EQ(Bytes(p + 512, 512), Bytes(s.PageBuffer(1, 0), 512));
  EXPECT_EQ(Bytes(p + 1024, 32), Bytes(s.PageBuffer(1, 0) + 1024, 32));
  EXPECT_EQ(h.Page(10, 4, w).data[0], s.ErasedPage());
}

// ---- 95 and 112 ----------------------------------------------------------------

void SetGbbm22(SchemeHarness& h, uint32_t partitions = 0) {
  SetXsrAreas(h);
  // Schemes 95 and 112 take the partition count as a setting, and it decides which partition keys
  // must exist; the default of 0 asks for none. The ID has four different bytes, so a wrong byte
  // order shows in the page.
  h.SetFeature("NumOfPartEntry", partitions);
  h.SetFeature("EPIAID", 0x12345678);
  h.SetFeature("EPIASize", 0x200);
}

TEST(Gbbm22, WorkedExample) {
  for (uint32_t id : {95u, 112u}) {
    SCOPED_TRACE(id);
    SchemeHarness h(XsrDevice(2048, 16, 2048));
    SetGbbm22(h);
    XsrScheme& s = Xsr(h.Create(id));
    // Six control blocks leave 40 - 6 = 34 blocks for replacements.
    EXPECT_EQ(s.m_blk_bad_max, 34u);
    ASSERT_FALSE(h.PowerUp({{{}, {5, 30, 2009, 2047}, {}, {}}}));
    // The image spans the whole device, so D is 2048 - 40 = 2008. The six control blocks are
    // programmed on top of that but not counted as read.
    EXPECT_EQ(s.NumBlocksProgGet(), 2014u);
    EXPECT_EQ(s.NumBlocksReadGet(), 2008u);
    // Four control blocks go upwards past the bad 2009 and two go downwards past the bad 2047. The
    // replacements continue both runs: locked block 5 takes 2044, unlocked block 30 takes 2013.
    const uint32_t want[6] = {2008, 2010, 2011, 2012, 2046, 2045};
    for (uint32_t d = 0; d < 6; ++d) EXPECT_EQ(h.Translate(2008 + d)[1], want[d]) << d;
    EXPECT_EQ(h.Translate(5)[1], 2044u);
    EXPECT_EQ(h.Translate(30)[1], 2013u);
    // The offsets count from 2008: 5 gives 2013, and 0x24 = 36 in the next check gives 2044.
    EXPECT_EQ(Bytes(s.PageBuffer(3, 1), 8), (std::vector<uint8_t>{0xFE, 0xFC, 0x01, 0x00, 0x1E, 0x00, 0x05, 0x00}));
    EXPECT_EQ(Bytes(s.PageBuffer(4, 1), 8), (std::vector<uint8_t>{0xFE, 0xFC, 0x01, 0x00, 0x05, 0x00, 0x24, 0x00}));
    // Two entries fit in the first sector, and each of the other three still starts with the four
    // leading bytes of a map, followed by FF.
    for (uint32_t k = 1; k < 4; ++k) {
      EXPECT_EQ(Bytes(s.PageBuffer(3, 1) + 512 * k, 5), (std::vector<uint8_t>{0xFE, 0xFC, 0x01, 0x00, 0xFF}));
    }
    // A header names the other block of its pair: buffer 0 holds 0x07DC = 2012, the second UPCB,
    // and buffer 5 holds 0x07DB = 2011, the first. Buffer 2 holds 0x07FD = 2045, the second LPCB.
    EXPECT_EQ(Bytes(s.PageBuffer(0, 1) + 10, 2), (std::vector<uint8_t>{0xDC, 0x07}));
    EXPECT_EQ(Bytes(s.PageBuffer(5, 1) + 10, 2), (std::vector<uint8_t>{0xDB, 0x07}));
    EXPECT_EQ(Bytes(s.PageBuffer(2, 1) + 10, 2), (std::vector<uint8_t>{0xFD, 0x07}));
    // No partition: "XSRPARTI", 00 10 01 00, a zero count.
    EXPECT_EQ(Bytes(s.PageBuffer(1, 1) + 8, 9), (std::vector<uint8_t>{0x00, 0x10, 0x01, 0x00, 0, 0, 0, 0, 0xFF}));
    // The EPIA page.
    EXPECT_EQ(Bytes(s.PageBuffer(6, 1), 9), (std::vector<uint8_t>{0x78, 0x56, 0x34, 0x12, 0x00, 0x02, 0x00, 0x00, 0xFF}));
  }
}

// Every sector of a composed page twice, each slice with the code of its
// sector; a map of 128 unlocked-area entries fills two sectors.
TEST(Gbbm22, ComposedPagesWithSectorCodes) {
  for (uint32_t order : {1u, 0u}) {
    SCOPED_TRACE(order);
    SchemeHarness h(XsrDevice(2048, 16, 210));  // control pages only: no image needed
    SetXsrAreas(h, 1848, 200, 0, 20);
    h.SetFeature("NumOfPartEntry", 0);
    h.SetFeature("EPIAID", 1);
    h.SetFeature("EPIASize", 2);
    h.Host().SetTextFeature("EPIAInf1", "hello");
    h.Host().SetHostBuffer(8, order);
    XsrScheme& s = Xsr(h.Create(95));
    std::vector<uint32_t> bad;
    for (uint32_t b = 100; b < 228; ++b) bad.push_back(b);
    ASSERT_FALSE(h.PowerUp({{bad, {}, {}, {}}}));
    const std::vector<uint8_t> epia = Bytes(s.PageBuffer(6, 0), 16);
    // ID and size are words with the low byte first, and the text follows with its closing zero.
    const std::vector<uint8_t> wantEpia = {1, 0, 0, 0, 2, 0, 0, 0, 'h', 'e', 'l', 'l', 'o', 0, 0xFF, 0xFF};
    EXPECT_EQ(epia, order == 0 ? Exchanged(wantEpia) : wantEpia);
    ImagePageInfo w{};
    const PageData map = h.Page(10 + 2, 1, w);  // first UPCB (D = 10), page 1
    const unsigned char* p = map.data[0];
    const unsigned char* buffer = s.PageBuffer(3, 0);
    for (uint32_t k = 0; k < 4; ++k) {
      SCOPED_TRACE(k);
      // Dividing k by 2 gives buffer sectors 0, 0, 1, 1, so each one appears twice.
      EXPECT_EQ(Bytes(p + 512 * k, 512), Bytes(buffer + 512 * (k / 2), 512));
      // The code is taken over the bytes as they stand in the page, after any pair exchange. It
      // arrives in the shared ecc_gen, so the comparison has to follow before the next call.
      EccGen3(p + 512 * k, true);
      EXPECT_EQ(Bytes(p + 2048 + 16 * k + 8, 3), Bytes(ecc_gen, 3));
      EXPECT_EQ(Bytes(p + 2048 + 16 * k, 8), Bytes(buffer + 2048, 8));
    }
    // The page has 4096 data bytes, but its content is packed into 2112: four sectors and then
    // four slices from byte 2048. The remainder up to 4224 is erased.
    EXPECT_TRUE(AllFF(p + 2112, 4224 - 2112));
    // The first sector is full after 127 entries, so block 227, the 128th, opens the second. Four
    // control blocks and 127 earlier replacements come before it in the reserve, which gives
    // offset 4 + 127 = 131.
    const std::vector<uint8_t> second = {0xFE, 0xFC, 0x01, 0x00, 227, 0, 131, 0};
    EXPECT_EQ(Bytes(buffer + 512, 8), order == 0 ? Exchanged(second) : second);
  }
}

// Two sectors of 127 entries give the limit of 254. The RBA has 348 blocks, of which 342 are left
// after the control blocks, so the map runs out before the replacements do.
TEST(Gbbm22, MapLimitIs254) {
  for (uint32_t n : {254u, 255u}) {
    SchemeHarness h(XsrDevice(2048, 16, 2048));
    SetXsrAreas(h, 1700, 348, 0, 20);
    h.SetFeature("NumOfPartEntry", 0);
    h.SetFeature("EPIAID", 0);
    h.SetFeature("EPIASize", 0);
    h.Create(95);
    std::vector<uint32_t> bad;
    for (uint32_t b = 100; b < 100 + n; ++b) bad.push_back(b);
    // Power-up goes on in both cases; with 255 blocks the failure shows in the list of failed
    // sockets and in the log.
    EXPECT_FALSE(h.PowerUp({{{}, {}, {}, bad}}));
    EXPECT_EQ(h.SocketFails().size(), n == 255 ? 1u : 0u);
    EXPECT_EQ(LogHasLine(h, "Map table is too small for 255 blocks on DUT4 "), n == 255);
  }
}

// The AMAX scheme builds its pages again at block 0, page 0, from the same
// lists; a socket its first build failed is not failed a second time.
TEST(Gbbm22, OnlyAmaxRebuildsAtTheFirstPage) {
  for (uint32_t id : {95u, 112u}) {
    SCOPED_TRACE(id);
    SchemeHarness h(XsrDevice(512, 8, 210));
    SetGbbm22(h);
    // These replace the area keys that SetGbbm22 wrote, so they must come after it and before
    // creation. A reserve of 200 blocks leaves enough replacements for 128 bad ones.
    h.SetFeature("RBA area: Start block", 1848);
    h.SetFeature("RBA area: Number of blocks", 200);
    auto made = h.Raised([&] { h.Create(id); });
    ASSERT_FALSE(made) << made->text;
    XsrScheme& s = Xsr(h.Scheme());
    std::vector<uint32_t> bad;
    for (uint32_t b = 100; b < 228; ++b) bad.push_back(b);  // one map sector holds 127
    bool ended = true;
    auto up = h.Raised([&] { ended = h.PowerUp({{{}, {}, bad, {}}}); });
    ASSERT_FALSE(up) << up->text;
    ASSERT_FALSE(ended);
    ASSERT_EQ(h.SocketFails().size(), 1u);
    unsigned char* header = s.PageBuffer(0, 1);
    const std::vector<uint8_t> built = Bytes(header, 16);
    // Wiping a finished header makes a rebuild visible: asking for block 0, page 0 brings the
    // bytes back with 112, while with 95 the zeros stay. Socket 1 is used because socket 2 is the
    // failed one.
    std::fill(header, header + 16, 0);
    ImagePageInfo w = h.WholeImage();
    auto err = h.Raised([&] { h.Page(0, 0, w); });
    ASSERT_FALSE(err) << err->text;
    EXPECT_EQ(Bytes(header, 16) == built, id == 112);
    EXPECT_EQ(h.SocketFails().size(), 1u);
  }
}

TEST(Gbbm22, PartitionKeysByCount) {
  struct Case {
    // Both rows set the keys of partition 1 alone. A count of 2 stops at the first missing key,
    // while 32 is refused for its size before a missing key is reported. At four words an entry,
    // 31 entries fill a sector: 8 + 8 + 31 * 16 = 512.
    uint32_t count;
    const char* error;
  } const cases[] = {{2, "Missing parameter: Partition 2 ID"},
                     {32, "NumOfPartEntry is above 31 partitions"}};
  for (const Case& c : cases) {
    SchemeHarness h(XsrDevice(512, 8));
    SetGbbm22(h, c.count);
    SetPartitions(h, {{7, 1, 0, 4}});
    auto err = h.Raised([&] { h.Create(95); });
    ASSERT_TRUE(err);
    EXPECT_EQ(err->code, 553u);
    EXPECT_STREQ(err->text, c.error);
  }
}

// ---- 172 ------------------------------------------------------------------------

void SetAdi(SchemeHarness& h, uint32_t bootBlocks) {
  // No UBA or OS keys are written: scheme 172 is created without them and takes a boot size
  // instead.
  h.SetFeature("RBA area: Start block", 2008);
  h.SetFeature("RBA area: Number of blocks", 40);
  h.SetFeature("Unlocked area: Start block", 20);
  h.SetFeature("BootCode SizeBlock", bootBlocks);
  h.SetFeature("Partition Table Format start size", 0);
}

TEST(AdiXsr, BootAreaPlacementAndPadding) {
  SchemeHarness h(XsrDevice(2048, 16, 2048));
  SetAdi(h, 5);
  XsrScheme& s = Xsr(h.Create(172));
  EXPECT_TRUE(LogHasLine(h, "m_usRBAStartNo=2008, m_usRBABlkAmount=40 m_dwBootLoaderBlks = 5"));
  EXPECT_FALSE(h.Host().InUserRange(1, 5));
  EXPECT_FALSE(h.Host().InUserRange(1, 7));
  EXPECT_TRUE(h.Host().InUserRange(1, 2013));
  EXPECT_FALSE(h.Host().InUserRange(1, 2014));
  // Five boot blocks with room up to block 7 leave three for padding. DUT3 with 1, 2 and 3 bad
  // still fits in 0, 4, 5, 6 and 7, but the four bad blocks of DUT4 are one too many. DUT1 never
  // reaches its bad block 6, as 0, 1, 3, 4 and 5 are enough.
  ASSERT_FALSE(h.PowerUp({{{2, 6}, {0, 3, 9}, {1, 2, 3}, {1, 2, 3, 4}}}));
  for (uint32_t b = 0; b < 5; ++b) EXPECT_EQ(h.Translate(b)[0], (std::vector<uint32_t>{0, 1, 3, 4, 5}[b]));
  // Block 0 is bad in this socket, and translation still returns it; the socket is failed instead.
  // Bad block 3 is stepped over, so logical 3 lands on 4.
  EXPECT_EQ(h.Translate(0)[1], 0u);  // block 0 is never skipped
  EXPECT_EQ(h.Translate(1)[1], 1u);
  EXPECT_EQ(h.Translate(3)[1], 4u);
  // The last two control blocks hold 2047 and 2046, so the first locked replacement is 2045,
  // written as offset 37 in the map below.
  EXPECT_EQ(h.Translate(9)[1], 2045u);  // locked area from the top run
  ASSERT_EQ(h.SocketFails().size(), 2u);  // block 0 bad in socket 1; four in socket 3
  EXPECT_TRUE(LogHas(h, "There are too many bad blocks in BootLoader Area on the device need:4 blocks of padding on DUT1 "));
  // Boot-area blocks are in neither map; block 9 in the locked one.
  EXPECT_EQ(Bytes(s.PageBuffer(4, 1), 9), (std::vector<uint8_t>{0xFE, 0xFC, 0x01, 0x00, 9, 0, 37, 0, 0xFF}));
  EXPECT_EQ(Bytes(s.PageBuffer(4, 0), 5), (std::vector<uint8_t>{0xFE, 0xFC, 0x01, 0x00, 0xFF}));
  EXPECT_EQ(Bytes(s.PageBuffer(2, 1) + 10, 2), (std::vector<uint8_t>{0xFE, 0x07}));  // second LPCB 2046
  EXPECT_EQ(h.DestructorOutput().rfind("BBMgr_ADI_XSR: dtor\n", 0), 0u);
}

TEST(AdiXsr, PartitionsInBytesAndSpareCode) {
  SchemeHarness h(XsrDevice(2048, 16, 2048));
  SetAdi(h, 2);
  SetPartitions(h, {{1, 2, 0x100000, 0x7FFFF}, {2, 0, 0, 0}, {3, 0, 0, 0}});
  // One key alone does not make partition 4 count. Partitions 2 and 3 do count, although
  // everything but their ID is zero.
  h.SetFeature("Partition 4 Attribute", 0);
  h.SetFeature("Partition Table Format start size", 1);
  XsrScheme& s = Xsr(h.Create(172));
  EXPECT_EQ(s.m_partition_num, 3u);
  EXPECT_TRUE(LogHasLine(h, "Partition info number is 3 "));
  ASSERT_FALSE(h.PowerUp({}));
  const unsigned char* part = s.PageBuffer(1, 0);
  // A block is 64 * 4096 = 0x40000 bytes, so the start 0x100000 becomes 4, and the length 0x7FFFF
  // becomes 1 with the remainder dropped.
  EXPECT_EQ(Bytes(part + 8, 24), Le32s({0x00010000u, 3, 1, 2, 4, 1}));
  // Buffer numbers are not shared between schemes: 5 is the map without entries here, but a header
  // in 95 and 112. The spare also starts after the full 4096 data bytes, not at 2048.
  for (uint32_t kind : {0u, 1u, 5u}) {
    const unsigned char* page = s.PageBuffer(kind, 0);
    uint8_t code[3];
    xsr_ecc::BootAreaSchemeEcc(page, 2, code);
    EXPECT_EQ(Bytes(page + 4096, 15),
              (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, code[0], code[1],
                                    code[2], 0xFF, 0xFF, 0xFF, 0xFF}));
  }
  // First UPCB, page 1: the map sector twice, then the empty map twice.
  ImagePageInfo w{};  // control pages do not touch the window
  // D is 2008 and the first UPCB is the third control block, hence 2010.
  const unsigned char* p = h.Page(2010, 1, w).data[0];
  EXPECT_EQ(Bytes(p, 512), Bytes(s.PageBuffer(3, 0), 512));
  EXPECT_EQ(Bytes(p + 1536, 512), Bytes(s.PageBuffer(5, 0), 512));
  EXPECT_EQ(Bytes(p + 1536, 5), (std::vector<uint8_t>{0xFE, 0xFC, 0x01, 0x00, 0xFF}));
}

TEST(AdiXsr, RefusedLayouts) {
  // The second row has a correct RBA but an image of 2040 blocks and meets the same refusal as the
  // first, so the image has to reach the end of the RBA too.
  struct Case {
    uint32_t rbaStart, imageBlocks, unlocked, boot;
    const char* error;
  } const cases[] = {
      {2007, 2048, 20, 2, "RBA area is not at the end of the device"},
      {2008, 2040, 20, 2, "RBA area is not at the end of the device"},
      {2008, 2048, 7, 2, "Start of second partition is below UBA start"},
      {2008, 2048, 2008, 2, "Start of second partition overlaps with RBA area"},
      {2008, 2048, 20, 8, "bootloader block size overlaps with XSR area"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    SchemeHarness h(XsrDevice(2048, 16, c.imageBlocks));
    SetAdi(h, c.boot);
    // Written after SetAdi, so that the row's values replace the ones it set.
    h.SetFeature("RBA area: Start block", c.rbaStart);
    h.SetFeature("Unlocked area: Start block", c.unlocked);
    auto err = h.Raised([&] { h.Create(172); });
    ASSERT_TRUE(err);
    EXPECT_EQ(err->code, 553u);
    EXPECT_STREQ(err->text, c.error);
  }
}

}  // namespace
}  // namespace bbmtest
