// "Lexmark RBA style" (ID 222): replacements counted down from the next
// reserved block, the info fields in each swap mode, both table pages with
// their spare codes, the table read back, and the refusals.
#include "bbm/tables/BBMgr_Lexmark_RBA.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ByteOrder.h"
#include "bbm/ecc/table_hamming.h"
#include "tests/bbm/skip/skip_style_util.h"

namespace bbmtest {
namespace {

const uint32_t kLex = 222;

void SetLex(SchemeHarness& h, uint32_t reserved) {
  h.SetFeature("Lex: Manufactory ID", 0x2C);
  h.SetFeature("Lex: Device ID", 0xDA);
  h.SetFeature("Lex: Number of Reserved blocks", reserved);
}

// One block of image on a device of `blocks` blocks with `mainBytes` main
// bytes per page.
SchemeGeometry TableDevice(uint32_t mainBytes, uint8_t width, uint32_t blocks = 1024) {
  SchemeGeometry g;
  g.dev_blocks = blocks;
  g.image_blocks = 1;
  g.dev_width = width;
  g.page_size = mainBytes / (width / 8u);
  g.spare_size = (mainBytes / 32) / (width / 8u);
  g.pages_per_blk = 64;
  return g;
}

TEST(LexmarkRba, ReplacementsAndEntries) {
  SchemeHarness h(ThinDevice(1024));
  SetLex(h, 16);
  auto& s = dynamic_cast<BBMgrLexmarkRBA&>(h.Create(kLex));
  std::vector<std::pair<uint32_t, uint32_t>> flags;
  AddFlags(flags, 1008, 1023, 0);
  EXPECT_EQ(ProgramFlags(h), flags);
  EXPECT_EQ(s.NumBlocksProgGet(), 1008u);
  ASSERT_FALSE(h.PowerUp({{{}, {5, 7, 1023}, {}, {}}}));
  EXPECT_EQ(h.Translate(5), (Phys{5, 1022, 5, 5}));
  EXPECT_EQ(h.Translate(7), (Phys{7, 1021, 7, 7}));
  EXPECT_EQ(h.Translate(1023), (Phys{1023, 1020, 1023, 1023}));
  const uint8_t* info = s.m_info_page_p[1];
  EXPECT_EQ(byteorder::LoadLe32(info + 176), 5u << 16 | 1022);
  EXPECT_EQ(byteorder::LoadLe32(info + 180), 7u << 16 | 1021);
  EXPECT_EQ(byteorder::LoadLe32(info + 184), 1023u << 16 | 0xFFFF);
  EXPECT_EQ(info[188], 0xFF);
  EXPECT_EQ(byteorder::LoadLe32(info + 72), 64u);        // 64 words x 1 page
  EXPECT_EQ(byteorder::LoadLe32(info + 76), 64u * 1024);
  EXPECT_EQ(byteorder::LoadLe32(info + 104), 40u);
  EXPECT_EQ(byteorder::LoadLe32(info + 132), 128u);
}

TEST(LexmarkRba, SwapModes) {
  struct Case {
    uint32_t mode;
    uint8_t identity[4];
  } const cases[] = {{0, {0x00, 0x00, 0xDA, 0x2C}}, {1, {0x00, 0x00, 0x2C, 0xDA}},
                     {2, {0x2C, 0xDA, 0x00, 0x00}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    SchemeHarness h(ThinDevice(1024));
    SetLex(h, 16);
    h.SetFeature("Lex: Data Swap Mode", c.mode);
    auto& s = dynamic_cast<BBMgrLexmarkRBA&>(h.Create(kLex));
    ASSERT_FALSE(h.PowerUp({{{}, {}, {}, {}}}));
    EXPECT_EQ(std::vector<uint8_t>(s.m_info_page_p[0] + 68, s.m_info_page_p[0] + 72),
              std::vector<uint8_t>(c.identity, c.identity + 4));
  }
}

std::vector<uint16_t> BusWords(const BadBlockMgr& s, const unsigned char* page) {
  std::vector<uint16_t> words(s.m_full_page_size);
  for (uint32_t w = 0; w < words.size(); ++w)
    words[w] = s.m_dev_word_size == 2 ? static_cast<uint16_t>(page[2 * w] << 8 | page[2 * w + 1])
                                      : static_cast<uint16_t>(0xFF00 | page[w]);
  return words;
}

void ExpectSlot(const unsigned char* page, uint32_t mb, uint32_t sector, uint32_t slot) {
  uint8_t reversed[512];
  for (uint32_t k = 0; k < 512; ++k) reversed[k] = page[sector + (k & ~3u) + 3 - (k & 3u)];
  uint32_t ecc = 0;
  unsigned char crc = 0;
  GenerateECCandCRC_512(reversed, &ecc, &crc);
  const unsigned char* out = page + mb + slot;
  EXPECT_EQ(out[0], 0x00);
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(out[k], crc);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(byteorder::LoadLe32(out + 4 + 4 * k), ecc);
}

// Both table pages on 512- and 2048-byte pages, then the table read back
// from the bus words of page 0: the bad blocks come back in every socket
// whose table checks.
TEST(LexmarkRba, TablePagesAndReadBack) {
  struct Case {
    uint32_t mb;
    uint8_t width;
    uint32_t second, copyAt, slot;
  } const cases[] = {{512, 8, 30, 0, 0}, {2048, 8, 63, 1024, 32}, {2048, 16, 63, 1024, 32}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mb << " bytes, " << int(c.width) << "-bit");
    SchemeHarness h(TableDevice(c.mb, c.width));
    SetLex(h, 16);
    h.SetFeature("Lex: Data Swap Mode", 1);
    BadBlockMgr& s = h.Create(kLex);
    ASSERT_FALSE(h.PowerUp({{{}, {5, 7}, {}, {300}}}));
    ImagePageInfo w = h.WholeImage();
    const uint32_t pb = h.Geometry().PageBytes();
    EXPECT_EQ(h.Page(0, 1, w).mode, BadBlockMgr::DATA_MODE_IMAGE);
    const PageData first = h.Page(0, 0, w);
    ASSERT_EQ(first.mode, BadBlockMgr::DATA_MODE_SCHEME);
    const unsigned char* p = first.data[1];
    const uint8_t entry0[4] = {0x05, 0x00, 0xFF, 0x03};  // mode 1: 5 << 16 | 1023
    EXPECT_EQ(std::vector<uint8_t>(p + 176, p + 180), std::vector<uint8_t>(entry0, entry0 + 4));
    EXPECT_EQ(byteorder::LoadLe16(p + 108 + 2), c.mb == 512 ? 15360u : 130048u & 0xFFFF);
    EXPECT_EQ(p[184], h.Image()[184]);  // past the entries: the image's
    EXPECT_EQ(p[80], h.Image()[80]);
    ExpectSlot(p, c.mb, 0, 0);
    const std::vector<uint16_t> words1 = BusWords(s, p);
    const std::vector<uint16_t> words3 = BusWords(s, first.data[3]);

    const PageData second = h.Page(0, c.second, w);
    const unsigned char* q = second.data[1];
    EXPECT_EQ(std::vector<uint8_t>(q + c.copyAt, q + c.copyAt + 4),
              std::vector<uint8_t>(entry0, entry0 + 4));
    EXPECT_EQ(q[c.copyAt + 8], h.Image()[c.second * pb + c.copyAt + 8]);
    ExpectSlot(q, c.mb, c.copyAt, c.slot);

    // Read back: socket 1 and 3 from their tables, 0 and 2 erased.
    std::vector<uint16_t> erased(s.m_full_page_size, 0xFFFF);
    uint16_t* pages[4] = {erased.data(), const_cast<uint16_t*>(words1.data()), erased.data(),
                          const_cast<uint16_t*>(words3.data())};
    EXPECT_EQ(s.BB_InitialHandleBBMark(), 1);
    int block = -1, page = -1;
    EXPECT_EQ(s.BB_TableQueryPage(0, block, page), 1);
    EXPECT_EQ(block, 0);
    EXPECT_EQ(s.BB_TableAnalyzeResult(0, pages), 1);
    std::vector<unsigned char> map(1024, 0);
    EXPECT_EQ(s.BB_GetBadBlockInfo(map.data()), 0);  // sockets 0 and 2 hold no table
    h.SetActiveSockets(0xA);
    EXPECT_EQ(s.BB_GetBadBlockInfo(map.data()), 1);
    EXPECT_EQ(map[5], 0x02);
    EXPECT_EQ(map[7], 0x02);
    EXPECT_EQ(map[300], 0x08);
    EXPECT_EQ(map[6], 0x00);
    h.SetActiveSockets(0xF);
  }
}

TEST(LexmarkRba, TooManyBadBlocksFailTheSocket) {
  SchemeHarness h(ThinDevice(1024));
  SetLex(h, 0);
  auto& s = dynamic_cast<BBMgrLexmarkRBA&>(h.Create(kLex));
  EXPECT_EQ(s.NumBlocksProgGet(), 1024u);
  EXPECT_FALSE(h.PowerUp({{{}, {}, {9}, {}}}));
  EXPECT_TRUE(LogHasLine(h, "Found too many bad blocks: 1, on DUT2, max allowed is 0 "));
  ASSERT_EQ(h.SocketFails().size(), 1u);
  EXPECT_EQ(h.Translate(9), (Phys{9, 9, 9, 9}));
}

TEST(LexmarkRba, Refusals) {
  struct Case {
    const char* name;
    const char* clear;  // feature left out
    uint32_t reserved, next;
    const char* text;
  } const cases[] = {
      {"manufacturer", "Lex: Manufactory ID", 16, 1024, "Missed Special Feature 'Lex: Manufactory ID'"},
      {"device", "Lex: Device ID", 16, 1024, "Missed Special Feature 'Lex: Device ID'"},
      {"reserved", "Lex: Number of Reserved blocks", 16, 1024,
       "Missed Special Feature 'Lex: Number of Reserved blocks'"},
      {"reserved over the device", nullptr, 1025, 1024,
       "the value of 'Lex: Number of Reserved blocks' is over range!"},
      {"search below block 0", nullptr, 16, 10,
       "'Lex: Next Block of Reserved Area' leaves no reserved area on the device"},
      {"entries past the table sector", nullptr, 85, 1024,
       "the value of 'Lex: Number of Reserved blocks' does not fit the table pages"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SchemeGeometry g = TableDevice(2048, 8);
    g.blk_bad_max = 100;
    SchemeHarness h(g);
    SetLex(h, c.reserved);
    h.SetFeature("Lex: Next Block of Reserved Area", c.next);
    if (c.clear != nullptr) h.ClearFeature(c.clear);
    auto err = SchemeHarness::Raised([&] { h.Create(kLex); });
    ASSERT_TRUE(err.has_value());
    EXPECT_EQ(err->code, 553u);
    EXPECT_EQ(std::string(err->text), c.text);
  }
}

}  // namespace
}  // namespace bbmtest
