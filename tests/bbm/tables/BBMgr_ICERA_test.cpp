// "BBM ICERA" (ID 152): areas, partitions and their flags, the header and
// bitmap pages with checksum and fragment ECC, the reserve checks, and the
// bitmaps read back at the next power-up.
#include "bbm/tables/BBMgr_ICERA.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "ByteOrder.h"
#include "bbm/ecc/voicemate_ecc.h"
#include "tests/bbm/partition/partition_test_util.h"
#include "tests/bbm/tables/table_scheme_util.h"

namespace bbmtest {
namespace {

constexpr uint32_t kId = 152;
constexpr uint32_t D = 64;

// 2048 + 64-byte pages on either bus, 64 blocks of 4 pages.
SchemeGeometry Icera(uint8_t width) {
  SchemeGeometry g;
  g.dev_blocks = D;
  g.image_blocks = D;
  g.pages_per_blk = 4;
  g.blk_bad_max = 4;
  g.dev_width = width;
  g.page_size = width == 8 ? 2048 : 1024;
  g.spare_size = width == 8 ? 64 : 32;
  return g;
}

BBMgr_ICERA& Scheme(SchemeHarness& h) { return static_cast<BBMgr_ICERA&>(h.Scheme()); }

// A page as the target reads it: on a 16-bit bus every pair exchanged.
std::vector<uint8_t> TargetOrder(const unsigned char* p, uint32_t bytes, uint8_t width) {
  std::vector<uint8_t> out(p, p + bytes);
  if (width == 16) {
    for (uint32_t k = 0; k + 1 < bytes; k += 2) std::swap(out[k], out[k + 1]);
  }
  return out;
}

// Every fragment's ECC matches, computed with its two bytes 0.
void ExpectFragmentEcc(std::vector<uint8_t> page, uint32_t mainBytes) {
  for (uint32_t j = 0; j < page.size() / 528; ++j) {
    const uint32_t at = mainBytes + 8 + 16 * j;
    const uint16_t stored = byteorder::LoadLe16(&page[at]);
    page[at] = page[at + 1] = 0;
    EXPECT_EQ(stored, mphalnand_ECCCalculate(&page[528 * j], 528)) << "fragment " << j;
    byteorder::StoreLe16(&page[at], stored);
  }
}

TEST(Icera, AreasAndPartitionsGiveTheirFlags) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, uint32_t>> features;
    std::vector<std::string> trace;
    std::vector<uint32_t> starts, data, reserves;
  } const cases[] = {
      {"defaults", {}, {"8-15:0", "|"}, {16}, {44}, {4}},
      {"two partitions",
       {{"ICERA: Filesystem 1st Partition Blocks", 10},
        {"ICERA: Filesystem 2nd Partition Start Block", 30}},
       {"8-15:0", "26-29:0", "|"},
       {16, 30},
       {10, 30},
       {4, 4}},
      {"a start not above the one before is ignored, and so are the later ones",
       {{"ICERA: Filesystem 1st Partition Blocks", 10},
        {"ICERA: Filesystem 2nd Partition Start Block", 16},
        {"ICERA: Filesystem 3rd Partition Start Block", 40}},
       {"8-15:0", "26-59:0", "|"},
       {16},
       {10},
       {4}},
      {"two boot blocks per copy", {{"ICERA: Boot Code Blocks", 2}, {"ICERA: Filesystem Start Block", 14}},
       {"12-13:0", "|"}, {14}, {46}, {4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SchemeHarness h(Icera(8));
    for (const auto& [name, value] : c.features) h.SetFeature(name, value);
    h.Create(kId);
    EXPECT_EQ(FlagTrace(h), c.trace);
    BBMgr_ICERA& s = Scheme(h);
    for (size_t i = 0; i < c.starts.size(); ++i) {
      EXPECT_EQ(s.m_dwFSPartStart[i], c.starts[i]) << i;
      EXPECT_EQ(s.m_dwFSPartDataBlocks[i], c.data[i]) << i;
      EXPECT_EQ(s.m_dwFSPartMaxBB[i], c.reserves[i]) << i;
    }
    EXPECT_EQ(s.FindFSPartition(static_cast<int>(c.starts[0] + c.data[0] - 1)), 0);
    EXPECT_EQ(s.FindFSPartition(static_cast<int>(c.starts[0] + c.data[0])), -1);
  }
}

TEST(Icera, TranslationPerArea) {
  SchemeHarness h(Icera(8));
  h.SetFeature("ICERA: Filesystem 1st Partition Blocks", 10);
  h.SetFeature("ICERA: Filesystem 2nd Partition Start Block", 30);
  h.Create(kId);
  ASSERT_FALSE(h.PowerUp({{{}, {5}, {17, 31}, {}}}));
  EXPECT_EQ(h.Translate(3), (Phys{3, 3, 3, 3}));
  EXPECT_EQ(h.Translate(5), (Phys{5, 6, 5, 5}));
  EXPECT_EQ(h.Translate(16), (Phys{16, 16, 16, 16}));
  EXPECT_EQ(h.Translate(18), (Phys{18, 18, 19, 18}));
  EXPECT_EQ(h.Translate(30), (Phys{30, 30, 30, 30}));  // skip from the second partition's start
  EXPECT_EQ(h.Translate(31), (Phys{31, 31, 32, 31}));
}

TEST(Icera, HeaderAndBitmapPages) {
  for (uint8_t width : {8, 16}) {
    SCOPED_TRACE(testing::Message() << int(width) << "-bit");
    SchemeHarness h(Icera(width));
    h.Create(kId);
    const BadBlocks bad = {{{}, {5}, {6, 9, 40}, {20}}};
    ASSERT_FALSE(h.PowerUp(bad));
    const auto dev = ProgramDevices(h);
    const uint32_t pb = h.Geometry().PageBytes();
    const uint32_t mainBytes = 2048;
    for (uint32_t s = 0; s < 4; ++s) {
      SCOPED_TRACE(testing::Message() << "socket " << s);
      for (uint32_t c = 0; c < 4; ++c) {
        const std::vector<uint8_t> header = TargetOrder(dev[s].at(c)[0].data(), pb, width);
        std::vector<uint8_t> image = TargetOrder(ImagePage(h, c, 0).data(), pb, width);
        EXPECT_EQ(byteorder::LoadLe32(&header[16]), D);
        EXPECT_EQ(byteorder::LoadLe32(&header[20]), c);
        for (uint32_t k = 0; k < 4; ++k) {
          EXPECT_EQ(byteorder::LoadLe32(&header[24 + 4 * k]), h.Translate(4 + k)[s]) << k;
        }
        EXPECT_EQ(byteorder::LoadLe32(&header[0]), Scheme(h).CalculateChecksumI4(&header[4], 56));
        EXPECT_EQ(header[2], 0xFF);
        EXPECT_EQ(header[3], 0xFF);
        EXPECT_TRUE(std::equal(header.begin() + 4, header.begin() + 16, image.begin() + 4));
        EXPECT_TRUE(std::equal(header.begin() + 40, header.begin() + 2056, image.begin() + 40));
        ExpectFragmentEcc(header, mainBytes);

        const std::vector<uint8_t> bitmap = TargetOrder(dev[s].at(c)[1].data(), pb, width);
        std::vector<uint8_t> want(mainBytes, 0);
        for (uint32_t b : bad[s]) want[b / 8] = static_cast<uint8_t>(want[b / 8] | (1u << (b % 8)));
        EXPECT_TRUE(std::equal(want.begin(), want.end(), bitmap.begin()));
        EXPECT_EQ(bitmap[mainBytes], 0xFF);
        ExpectFragmentEcc(bitmap, mainBytes);
        EXPECT_EQ(dev[s].at(c)[2], ImagePage(h, c, 2));
      }
    }
  }
}

TEST(Icera, ChecksumKnownAnswer) {
  SchemeHarness h(Icera(8));
  h.Create(kId);
  std::vector<uint8_t> data(56, 0);
  const uint8_t head[4] = {0x61, 0x62, 0x63, 0x64};
  std::memcpy(data.data(), head, 4);
  uint8_t stored[4];
  byteorder::StoreLe32(stored, Scheme(h).CalculateChecksumI4(data.data(), 56));
  const uint8_t want[4] = {0x9C, 0x9E, 0xFF, 0xFF};
  EXPECT_EQ(std::memcmp(stored, want, 4), 0);
}

// The words the engine reads from a programmed page.
std::vector<uint16_t> BusWords(const std::vector<uint8_t>& page, uint8_t width) {
  std::vector<uint16_t> words;
  if (width == 16) {
    for (size_t k = 0; k + 1 < page.size(); k += 2) words.push_back(static_cast<uint16_t>(page[k] << 8 | page[k + 1]));
  } else {
    for (uint8_t b : page) words.push_back(b);
  }
  return words;
}

TEST(Icera, BitmapsReadBackAndAWrongFragmentEccFailsTheReading) {
  for (uint8_t width : {8, 16}) {
    SCOPED_TRACE(testing::Message() << int(width) << "-bit");
    SchemeHarness h(Icera(width));
    BadBlockMgr& s = h.Create(kId);
    const BadBlocks bad = {{{7}, {5}, {6, 40}, {}}};
    ASSERT_FALSE(h.PowerUp(bad));
    const auto dev = ProgramDevices(h);
    EXPECT_EQ(s.BB_QueryStyle(), BBMARK_TABLE);
    ASSERT_EQ(s.BB_TableGetNumPages(), 4);
    std::vector<std::vector<uint16_t>> words[4];
    for (uint32_t k = 0; k < 4; ++k) {
      for (uint32_t c = 0; c < 4; ++c) words[k].push_back(BusWords(dev[k].at(c)[1], width));
    }
    auto readBack = [&](std::vector<unsigned char>& info) {
      EXPECT_EQ(s.BB_InitialHandleBBMark(), 1);
      for (int i = 0; i < s.BB_TableGetNumPages(); ++i) {
        int block = -1, page = -1;
        EXPECT_EQ(s.BB_TableQueryPage(i, block, page), 1);
        EXPECT_EQ(block, i);
        EXPECT_EQ(page, 1);
        uint16_t* pages[4] = {words[0][i].data(), words[1][i].data(), words[2][i].data(), words[3][i].data()};
        if (s.BB_TableAnalyzeResult(i, pages) == 0) break;
      }
      info.assign(D, 0);
      return s.BB_GetBadBlockInfo(info.data());
    };
    std::vector<unsigned char> info;
    ASSERT_EQ(readBack(info), 1);
    std::vector<unsigned char> want(D, 0);
    for (uint32_t k = 0; k < 4; ++k) {
      for (uint32_t b : bad[k]) want[b] = static_cast<unsigned char>(want[b] | (1u << k));
    }
    EXPECT_EQ(info, want);
    int block = 0, page = 0;
    EXPECT_EQ(s.BB_TableQueryPage(4, block, page), 0);

    // One flipped bit in copy 2 of socket 1.
    words[1][2][10] ^= 0x0001;
    EXPECT_EQ(readBack(info), 0);
    EXPECT_TRUE(LogHas(h, "BB_TableAnalyzeResult ECC mismatch!"));
  }
}

TEST(Icera, BadBlocksBeyondTheReservesFailTheSocket) {
  struct Case {
    const char* name;
    std::vector<uint32_t> bad;
    std::string line;
  } const cases[] = {
      {"a header block", {2}, "There are too many bad blocks(1) within header copy area on DUT3, only #0 BB allowed"},
      {"boot area", {}, ""},
      {"the partition's reserve", {20, 21, 22}, "There are too many bad blocks(3) within FS partition(0) on DUT3, only #2 BB allowed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SchemeHarness h(Icera(8));
    h.SetFeature("ICERA: Filesystem 1st Partition Blocks", 10);
    h.SetFeature("ICERA: Filesystem 2nd Partition Start Block", 28);
    h.Create(kId);
    ASSERT_FALSE(h.PowerUp({{{}, c.bad, {}, {}}}));
    if (c.line.empty()) {
      EXPECT_TRUE(h.SocketFails().empty());
      continue;
    }
    EXPECT_TRUE(LogHas(h, c.line)) << JoinedLog(h);
    ASSERT_EQ(h.SocketFails().size(), 1u);
    EXPECT_EQ(h.SocketFails()[0].dutMask, 2u);
  }
  // Nine bad blocks in the boot area of eight reserve blocks (more bad
  // blocks allowed for the test).
  SchemeGeometry g = Icera(8);
  g.blk_bad_max = 12;
  SchemeHarness h(g);
  h.Create(kId);
  ASSERT_FALSE(h.PowerUp({{{}, {}, {}, {4, 5, 6, 7, 8, 9, 10, 11, 12}}}));
  EXPECT_TRUE(LogHas(h, "There are too many bad blocks(9) within boot code copy area on DUT1, only #8 BB allowed"));
}

TEST(Icera, BadHeaderBlocksTolerated) {
  SchemeHarness h(Icera(8));
  h.SetFeature("ICERA: Max BB in Header Area", 2);
  BadBlockMgr& s = h.Create(kId);
  EXPECT_TRUE(s.BBMDisturbBlankCheck());
  ASSERT_FALSE(h.PowerUp({{{}, {}, {2}, {}}}));
  EXPECT_TRUE(h.SocketFails().empty());
  ImagePageInfo w = h.WholeImage();
  for (uint32_t page : {0u, 1u, 3u}) {
    const PageData p = h.Page(2, page, w);
    EXPECT_EQ(p.mode, BadBlockMgr::DATA_MODE_SCHEME);
    EXPECT_EQ(p.data[2], nullptr);
    EXPECT_NE(p.data[1], nullptr);
  }
}

TEST(Icera, Refusals) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, uint32_t>> features;
    std::string text;
  } const cases[] = {
      {"no header copy", {{"ICERA: Header Copies", 0}}, "ICERA: Header Copies must not be 0."},
      {"three bad header blocks of four", {{"ICERA: Max BB in Header Area", 3}},
       "Too many BB allowed in header area!"},
      {"partitions overlap",
       {{"ICERA: Filesystem 1st Partition Blocks", 20}, {"ICERA: Filesystem 2nd Partition Start Block", 30}},
       "FS partition settings overlapped!"},
      {"file system inside the boot copies", {{"ICERA: Filesystem Start Block", 7}},
       "Filesystem start block error"},
      {"file system past the device", {{"ICERA: Filesystem Start Block", D + 1}},
       "Filesystem start block error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SchemeHarness h(Icera(8));
    for (const auto& [name, value] : c.features) h.SetFeature(name, value);
    ExpectError(SchemeHarness::Raised([&] { h.Create(kId); }), 553, c.text);
  }
  SchemeHarness h(Icera(8));
  h.SetFeature("ICERA: Max BB in Header Area", 2);
  ExpectNoError(SchemeHarness::Raised([&] { h.Create(kId); }));
}

}  // namespace
}  // namespace bbmtest
