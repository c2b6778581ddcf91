// The two-bit bad-block table schemes end to end: nandhost programs and
// verifies an image on four sockets with different bad blocks, and the
// dumped devices carry each socket's table page where the scheme puts it.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/nandhost/nandhost_child.h"
#include "tests/nandhost/scheme_run_util.h"

namespace {

using json = nlohmann::json;
using nandhost_test::BlockFile;
using nandhost_test::ExpectAllPassed;
using nandhost_test::ReadFile;
using nandhost_test::RunScheme;
using nandhost_test::Socket;
using nandhost_test::TempDir;
using nandhost_test::TestImage;

struct Part {
  uint32_t start, end, length;
};

// A features file with `parts` as QMP partitions 1.., the rest unused, and
// `extra` lines after them.
std::string QmpFeatures(const std::vector<Part>& parts, const std::string& extra = "") {
  std::string text;
  for (uint32_t p = 0; p < 16; ++p) {
    const bool used = p < parts.size();
    const std::string prefix = "QMP Partition " + std::to_string(p + 1) + " ";
    text += prefix + "Start=" + (used ? std::to_string(parts[p].start) : "0xFFFFFFFF") + "\n";
    text += prefix + "End=" + (used ? std::to_string(parts[p].end) : "0xFFFFFFFF") + "\n";
    text += prefix + "Length=" + (used ? std::to_string(parts[p].length) : "0") + "\n";
  }
  return text + extra;
}

void WriteText(const std::string& path, const std::string& text) {
  nandhost_test::WriteFile(path, std::vector<unsigned char>(text.begin(), text.end()));
}

// Page 0 of a dumped block (the bytes as the engine's page buffer held
// them: each unit upper byte first).
std::string Page0(const std::string& dump, int skt, uint32_t block) {
  return ReadFile(BlockFile(dump, skt, block)).substr(0, nandhost_test::kPageBytes);
}

std::string Hex(const std::string& bytes) {
  static const char* const kDigits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += kDigits[c >> 4];
    out += kDigits[c & 0xF];
  }
  return out;
}

// Scheme 160: partition 2 (blocks 2040-2047, four image blocks) carries
// the table in page 0 of each of its data blocks, wherever each socket's
// skip puts them; partition 1 holds image blocks 0 and 1.
TEST(BbtRun, NfcLinuxTableInEveryDataBlockOfTheLastPartition) {
  TempDir dir;
  nandhost_test::WriteFile(dir.File("img"), TestImage(4, 1));
  WriteText(dir.File("features"), QmpFeatures({{0, 3, 2}, {2040, 2047, 4}}));
  const json r = RunScheme(dir, {"--image", dir.File("img"), "--scheme", "160", "--features",
                                 dir.File("features"), "--range", "0-2047", "--bad", "2:1",
                                 "--bad", "3:2041", "--bad", "4:5,2047", "--dump",
                                 dir.File("dump"), "program", "verify"});
  ExpectAllPassed(r);
  EXPECT_TRUE(r["socket_failures"].empty()) << r["socket_failures"];
  EXPECT_EQ(Socket(r, 2)["placement"], json({{"0", 0}, {"1", 2}}));
  // Socket 3 lists block 2041: its table says so, in blocks 2040, 2042-2044.
  const std::string header = "62423074ff01ff";
  for (uint32_t block : {2040u, 2042u, 2043u, 2044u}) {
    SCOPED_TRACE(block);
    const std::string page = Page0(dir.File("dump"), 3, block);
    EXPECT_EQ(Hex(page.substr(508, 4)), "fffff3ff");
    EXPECT_EQ(Hex(page.substr(512, 7)), header);
    EXPECT_EQ(page.substr(528), std::string(page.size() - 528, '\xff'));
  }
  // Socket 4 lists blocks 5 and 2047 (byte 1 and byte 511).
  const std::string four = Page0(dir.File("dump"), 4, 2040);
  EXPECT_EQ(Hex(four.substr(0, 2)), "fff3");
  EXPECT_EQ(Hex(four.substr(511, 8)), "3f" + header);
  // Socket 1 has no bad block: the table of an empty list.
  const std::string one = Page0(dir.File("dump"), 1, 2043);
  EXPECT_EQ(one.substr(0, 512), std::string(512, '\xff'));
  EXPECT_EQ(Hex(one.substr(512, 16)), header + "a2ace07fccca6aeb4f");
  EXPECT_EQ(ReadFile(BlockFile(dir.File("dump"), 1, 2045)), "");  // no data, not written
}

// An image of the whole device that holds only blocks 0 and 1 and, in
// page 0 of the last block, the table signature the image must carry for
// scheme 173; the rest is a hole of the file (zeros, in blocks that get no
// data).
void WriteTableImage(const std::string& path) {
  const std::vector<unsigned char> head = TestImage(2, 3);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(head.data()), static_cast<std::streamsize>(head.size()));
  std::vector<unsigned char> last(nandhost_test::kBlockBytes, 0xFF);
  const unsigned char signature[] = {'B', 'b', 't', '0', 0x01, 0xFF};
  std::copy(signature, signature + 6, last.begin());
  out.seekp(static_cast<std::streamoff>(2047 * nandhost_test::kBlockBytes));
  out.write(reinterpret_cast<const char*>(last.data()), static_cast<std::streamsize>(last.size()));
}

// A dumped page in the order the target reads it: each unit's bytes
// exchanged back.
std::string TargetOrder(std::string page) {
  for (size_t k = 0; k + 1 < page.size(); k += 2) std::swap(page[k], page[k + 1]);
  return page;
}

// Schemes 173 and 220: the last partition (2040-2047, no image data) keeps
// its blocks in place and holds the table block, pre-programmed on each
// socket's highest good block there. A second power-up on the saved devices reads the
// tables instead of the marks (a mark made since is not seen), and a fresh
// device among programmed ones fails.
class ImxTableRun : public testing::TestWithParam<uint32_t> {};

TEST_P(ImxTableRun, TablesProgrammedThenReadBackAtTheNextPowerUp) {
  const uint32_t id = GetParam();
  TempDir dir;
  WriteTableImage(dir.File("img"));
  WriteText(dir.File("features"), QmpFeatures({{0, 3, 2}, {2040, 2047, 0}}));
  const std::vector<std::string> common = {"--image", dir.File("img"), "--scheme",
                                           std::to_string(id), "--features", dir.File("features"),
                                           "--range", "0-3"};
  auto with = [&](std::vector<std::string> args) {
    args.insert(args.begin(), common.begin(), common.end());
    return args;
  };
  const json r = RunScheme(dir, with({"--bad", "2:1", "--bad", "3:2047", "--bad", "4:5,2046,2047",
                                      "--devices", dir.File("dev"), "program", "verify"}));
  ExpectAllPassed(r);
  EXPECT_TRUE(r["socket_failures"].empty()) << r["socket_failures"];
  EXPECT_EQ(Socket(r, 2)["placement"], json({{"0", 0}, {"1", 2}}));
  struct Table {
    int skt;
    uint32_t block;      // where the table went
    size_t byte;         // a body byte and its value
    unsigned char value;
  };
  for (const Table& t : {Table{1, 2047, 0, 0xFF}, Table{2, 2047, 0, 0xF3},
                         Table{3, 2046, 511, 0x3F}, Table{4, 2045, 511, 0x0F}}) {
    SCOPED_TRACE(t.skt);
    const std::string page = TargetOrder(Page0(dir.File("dev"), t.skt, t.block));
    ASSERT_EQ(page.size(), nandhost_test::kPageBytes);
    EXPECT_EQ(page.substr(512, 5), std::string("Bbt0\x01", 5));
    EXPECT_EQ(static_cast<unsigned char>(page[t.byte]), t.value);
  }
  const std::string four = TargetOrder(Page0(dir.File("dev"), 4, 2045));
  EXPECT_EQ(static_cast<unsigned char>(four[1]), 0xF3);  // block 5
  if (id == 173) {
    // As the bus carries it: the page exchanged, then the two Hamming codes
    // (of an erased body, and of 62 42 30) stored as computed.
    const std::string one = Page0(dir.File("dev"), 1, 2047);
    EXPECT_EQ(Hex(one.substr(512, 11)), "62423074ff01ffffff6a02");
  } else {
    const std::string one = Page0(dir.File("dev"), 1, 2047);
    EXPECT_EQ(one.substr(528, 528), std::string(528, '\xff'));
  }

  // Socket 1 gets a new mark and socket 2 a fresh device.
  std::filesystem::remove_all(dir.File("dev") + "/skt2");
  const json again = RunScheme(dir, with({"--bad", "1:7", "--feature", "bad block detection=2",
                                          "--devices", dir.File("dev"), "erase"}));
  EXPECT_TRUE(again["error"].is_null()) << again["error"];
  ASSERT_EQ(again["socket_failures"].size(), 1u) << again["socket_failures"];
  EXPECT_EQ(again["socket_failures"][0]["address"], 0x4242);
  EXPECT_EQ(Socket(again, 2)["failed"], true);
  EXPECT_EQ(Socket(again, 1)["bad_blocks"], json::array());
  EXPECT_EQ(Socket(again, 3)["bad_blocks"], json({2047}));
  EXPECT_EQ(Socket(again, 4)["bad_blocks"], json({5, 2046, 2047}));
  const auto& log = again["event_log"];
  EXPECT_NE(std::find(log.begin(), log.end(), "Fresh and Reprogram devices are mixed 3"), log.end());
}

INSTANTIATE_TEST_SUITE_P(Schemes, ImxTableRun, testing::Values(173u, 220u),
                         [](const testing::TestParamInfo<uint32_t>& info) {
                           return "Id" + std::to_string(info.param);
                         });

// Scheme 156: a table copy in page 0 of every block of the style-3
// partition (2040-2047), eight 528-byte sectors a page with the code in
// each sector's spare bytes; a socket's bad block there is left out. The
// next power-up reads the copies back.
TEST(BbtRun, MixedStyleTableCopiesReadBackAtTheNextPowerUp) {
  TempDir dir;
  nandhost_test::WriteFile(dir.File("img"), TestImage(2, 2));
  WriteText(dir.File("features"), "QMP Partition 1 Start=0\nQMP Partition 1 End=3\n"
                                  "QMP Partition 1 Length=2\nQMP Partition 1 Attribute=0xFFFF0001\n"
                                  "QMP Partition 2 Start=2040\nQMP Partition 2 End=2047\n"
                                  "QMP Partition 2 Length=8\nQMP Partition 2 Attribute=0xFFFF0003\n");
  const std::vector<std::string> common = {"--image", dir.File("img"), "--scheme", "156",
                                           "--features", dir.File("features"), "--range",
                                           "0-2047", "--devices", dir.File("dev")};
  auto with = [&](std::vector<std::string> args) {
    args.insert(args.begin(), common.begin(), common.end());
    return args;
  };
  const json r = RunScheme(dir, with({"--bad", "2:1", "--bad", "3:2041", "--bad", "4:5,2047",
                                      "program", "verify"}));
  ExpectAllPassed(r);
  EXPECT_TRUE(r["socket_failures"].empty()) << r["socket_failures"];
  for (uint32_t block = 2040; block < 2048; ++block) {
    SCOPED_TRACE(block);
    const std::string page = TargetOrder(Page0(dir.File("dev"), 4, block));
    if (block == 2047) {  // the bad block keeps only its mark
      EXPECT_TRUE(page.substr(0, 1024) == std::string(1024, '\xff'));
      continue;
    }
    EXPECT_EQ(static_cast<unsigned char>(page[1]), 0xF3);    // block 5
    EXPECT_EQ(static_cast<unsigned char>(page[511]), 0x3F);  // block 2047
    EXPECT_EQ(page.substr(514, 4), "1tbB");
    EXPECT_EQ(static_cast<unsigned char>(page[528 + 512]), 0x01);
    EXPECT_EQ(Hex(page.substr(528 + 518, 10)), "3f2756f529d861d99d14");  // an erased body
  }
  EXPECT_EQ(TargetOrder(Page0(dir.File("dev"), 1, 2047)).substr(514, 4), "Bbt0");
  EXPECT_TRUE(Page0(dir.File("dev"), 3, 2041).substr(0, 1024) == std::string(1024, '\xff'));

  const json again = RunScheme(dir, with({"--bad", "1:9", "--feature", "bad block detection=2",
                                          "verify"}));
  ExpectAllPassed(again);
  EXPECT_EQ(Socket(again, 1)["bad_blocks"], json::array());  // the table knows no block 9
  EXPECT_EQ(Socket(again, 3)["bad_blocks"], json({2041}));
  EXPECT_EQ(Socket(again, 4)["bad_blocks"], json({5, 2047}));
}

// Bad blocks as device files whose every unit reads 0 (so a mark in the
// main area shows as well).
void WriteZeroBlocks(const std::string& dev, const std::vector<std::pair<int, uint32_t>>& bad) {
  for (const auto& [skt, block] : bad) {
    std::filesystem::create_directories(dev + "/skt" + std::to_string(skt));
    nandhost_test::WriteFile(BlockFile(dev, skt, block),
                             std::vector<unsigned char>(nandhost_test::kBlockBytes, 0x00));
  }
}

// The page-check schemes with "bad block detection" on: 219 finds the zero
// blocks by the mark it reads (main-area word 100 of page 63, which the
// image leaves erased), 184 by its three marks of page 0; 184 also writes
// its tables into the last two blocks.
class PageCheckRun : public testing::TestWithParam<const char*> {};

TEST_P(PageCheckRun, DetectionFindsTheMarkedBlocks) {
  {
    const char* id = GetParam();
    TempDir dir;
    std::vector<unsigned char> image = TestImage(6, 4);
    for (uint32_t b = 0; b < 6; ++b) {
      const size_t page63 = b * nandhost_test::kBlockBytes + 63 * nandhost_test::kPageBytes;
      image[page63 + 200] = image[page63 + 201] = 0xFF;
    }
    nandhost_test::WriteFile(dir.File("img"), image);
    WriteText(dir.File("features"),
              QmpFeatures({{0, 3, 2}, {4, 9, 2}}, "BBM location Page within Block=63\n"
                                                 "BBM location Pages=1\n"
                                                 "BBM location in Main Area=100\n"));
    WriteZeroBlocks(dir.File("dev"), {{2, 1}, {3, 4}, {3, 5}, {4, 3}, {4, 5}});
    const json r = RunScheme(dir, {"--image", dir.File("img"), "--scheme", id, "--features",
                                   dir.File("features"), "--feature", "bad block detection=1",
                                   "--devices", dir.File("dev"), "program", "verify"});
    ExpectAllPassed(r);
    EXPECT_TRUE(r["socket_failures"].empty()) << r["socket_failures"];
    EXPECT_EQ(Socket(r, 3)["bad_blocks"], json({4, 5}));
    EXPECT_EQ(Socket(r, 3)["placement"], json({{"0", 0}, {"1", 1}, {"4", 6}, {"5", 7}}));
    EXPECT_EQ(Socket(r, 4)["placement"], json({{"0", 0}, {"1", 1}, {"4", 4}, {"5", 6}}));
    if (std::string(id) == "184") {
      // Socket 4 lists 3 and 5: body byte 0 = 3F, byte 1 = F3, the
      // signature at 512 (the first spare group) of each copy.
      for (uint32_t block : {2047u, 2046u}) {
        const std::string page = Page0(dir.File("dev"), 4, block);
        EXPECT_EQ(Hex(page.substr(0, 2)), "3ff3");
        EXPECT_EQ(page.substr(512, 5), std::string(block == 2047 ? "Bbt0\x01" : "1tbB\x01", 5));
        EXPECT_EQ(Hex(page.substr(517, 2)), "ffff");
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Schemes, PageCheckRun, testing::Values("219", "184"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           return std::string("Id") + info.param;
                         });

// Scheme 183: socket 4 lists 70 and 200, so logical 112 lies in 114 and
// two pairs count bad; the fields are in page 0 of table block 64.
TEST(BbtRun, PairMapInTheTableBlocks) {
  TempDir dir;
  nandhost_test::WriteFile(dir.File("img"), TestImage(2, 5));
  const json r = RunScheme(dir, {"--image", dir.File("img"), "--scheme", "183", "--feature",
                                 "SPWT:Table Partition Block Number=100", "--range", "0-79",
                                 "--bad", "2:1", "--bad", "3:66", "--bad", "4:70,200", "--dump",
                                 dir.File("dump"), "program", "verify"});
  ExpectAllPassed(r);
  EXPECT_TRUE(r["socket_failures"].empty()) << r["socket_failures"];
  const std::string page = Page0(dir.File("dump"), 4, 64);
  EXPECT_EQ(Hex(page.substr(12, 4)), "40000000");
  EXPECT_EQ(Hex(page.substr(1208, 4)), "72000000");
  EXPECT_EQ(Hex(page.substr(1804, 4)), "40000000");
  EXPECT_EQ(Hex(page.substr(3284, 8)), "bc07000004000000");  // 1980 good, 4 bad
  EXPECT_EQ(Hex(Page0(dir.File("dump"), 3, 64).substr(3284, 8)), "be07000002000000");
}

}  // namespace
