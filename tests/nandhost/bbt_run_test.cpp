// The two-bit bad-block table schemes end to end: nandhost programs and
// verifies an image on four sockets with different bad blocks, and the
// dumped devices carry each socket's table page where the scheme puts it.

#include <gtest/gtest.h>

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

}  // namespace
