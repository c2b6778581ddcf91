// The skip-style schemes end to end: nandhost programs and verifies four
// sockets with different bad blocks, and the report's placement (found by
// content in the device dumps) is the scheme's translation.

#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/nandhost/nandhost_child.h"

namespace {

using nandhost_test::ReadFile;
using nandhost_test::RunNandhost;
using nandhost_test::TempDir;
using json = nlohmann::json;

using nandhost_test::kBlockBytes;
using nandhost_test::kPageBytes;
using nandhost_test::kPages;
using nandhost_test::Socket;
using nandhost_test::TestImage;

using Placement = std::map<std::string, int>;  // image block -> physical block

// One row of the placement table, giving both the input of a nandhost run and the outcome it must
// have. The name goes to SCOPED_TRACE only, so a failure message tells which row it came from.
struct SchemeRun {
  const char* name;
  uint32_t scheme;
  // "Name=value" text without the option; the loop puts a --feature before each entry.
  std::vector<std::string> features;
  // May exceed the number of blocks placed: the row for scheme 107 gives a 3-block image and
  // expects two of them on the chip.
  uint32_t imageBlocks;
  // Compared as a whole object, so an image block left out here is asserted to be absent from the
  // report, not ignored.
  std::map<int, Placement> placement;  // by displayed socket number
};

// Bad blocks of every run: socket 1 none, socket 2 block 1, socket 3 block
// 2 (block 9 for the two-partition scheme), socket 4 blocks 1 and 2 (1 and 9).
std::vector<std::string> BadBlockArgs(uint32_t scheme) {
  // The second partition's first block is physical block 8, so a bad block 9 moves image block 5
  // to 10 and leaves image blocks 0 to 4 alone. Block 2 would disturb the first partition instead.
  if (scheme == 203) return {"--bad", "2:1", "--bad", "3:9", "--bad", "4:1,9"};
  return {"--bad", "2:1", "--bad", "3:2", "--bad", "4:1,2"};
}

// Runs erase, program and verify once per row, then compares each socket's reported placement with
// the row.
TEST(SkipStyleRun, EachSchemePlacesTheImageAsItTranslates) {
  // Socket 4, with blocks 1 and 2 bad, tells the rules apart best. A skipping scheme sends image
  // block 1 on to block 3; the replacing ones send it to 511 and image block 2 to 510, counting
  // down in the order of the bad blocks.
  const SchemeRun runs[] = {
      {"private area of two blocks: image block 2 is not programmed",
       107,
       {"Blocks of Private Area=2"},
       3,
       {{1, {{"0", 0}, {"1", 1}}},
        {2, {{"0", 0}, {"1", 2}}},
        {3, {{"0", 0}, {"1", 1}}},
        {4, {{"0", 0}, {"1", 3}}}}},
      {"PAN: a bad block is replaced from the end of the boot area",
       127,
       {},
       3,
       {{1, {{"0", 0}, {"1", 1}, {"2", 2}}},
        {2, {{"0", 0}, {"1", 511}, {"2", 2}}},
        {3, {{"0", 0}, {"1", 1}, {"2", 511}}},
        {4, {{"0", 0}, {"1", 511}, {"2", 510}}}}},
      {"PAN with a boot-area limit: the same layout",
       169,
       {"# of Allowable Bad Blocks in Boot Area=2"},
       3,
       {{1, {{"0", 0}, {"1", 1}, {"2", 2}}},
        {2, {{"0", 0}, {"1", 511}, {"2", 2}}},
        {3, {{"0", 0}, {"1", 1}, {"2", 511}}},
        {4, {{"0", 0}, {"1", 511}, {"2", 510}}}}},
      {"two partitions: image block 4 is the first file-system block",
       203,
       // The scheme flags its file-system blocks for programming: a short
       // partition keeps the run small.
       {"Phoenix FileSystem Partition Length=4"},
       6,
       {{1, {{"0", 0}, {"1", 1}, {"2", 2}, {"3", 3}, {"4", 8}, {"5", 9}}},
        {2, {{"0", 0}, {"1", 2}, {"2", 3}, {"3", 4}, {"4", 8}, {"5", 9}}},
        {3, {{"0", 0}, {"1", 1}, {"2", 2}, {"3", 3}, {"4", 8}, {"5", 10}}},
        {4, {{"0", 0}, {"1", 2}, {"2", 3}, {"3", 4}, {"4", 8}, {"5", 10}}}}},
  };
  for (const SchemeRun& c : runs) {
    SCOPED_TRACE(c.name);
    // A directory per row keeps one row's image and report out of the next row's run.
    TempDir dir;
    nandhost_test::WriteFile(dir.File("img"), TestImage(c.imageBlocks, c.scheme));
    std::vector<std::string> args = {"--fpga", "standard", "--image", dir.File("img"), "--scheme",
                                     std::to_string(c.scheme), "--report", dir.File("r.json"), "--quiet"};
    for (const std::string& f : c.features) {
      args.push_back("--feature");
      args.push_back(f);
    }
    // These already alternate option and value, so they go in as they are, unlike the features
    // above.
    for (const std::string& b : BadBlockArgs(c.scheme)) args.push_back(b);
    // The operations run in the order given. Erase comes first because programming NAND can only
    // clear bits, not set them.
    for (const char* op : {"erase", "program", "verify"}) args.push_back(op);
    const auto run = RunNandhost(args);
    // Ends the test with nandhost's own message before the report is parsed; json::parse would
    // throw on text that is no report.
    ASSERT_EQ(run.status, 0) << run.err;
    const json r = json::parse(ReadFile(dir.File("r.json")));
    EXPECT_EQ(r["scheme"]["id"], c.scheme);
    EXPECT_TRUE(r["error"].is_null()) << r["error"];
    EXPECT_TRUE(r["socket_failures"].empty()) << r["socket_failures"];
    for (const auto& op : r["operations"]) EXPECT_EQ(op["result"], 0) << op;
    for (const auto& [skt, where] : c.placement) {
      const json s = Socket(r, skt);
      EXPECT_EQ(s["failed"], false) << skt;
      EXPECT_EQ(s["placement"], json(where)) << skt;
    }
  }
}

// Scheme 166 puts a table naming the socket's bad blocks where the last page of image block 0
// would go. The test dumps the sockets and compares block 0 in two parts: the leading pages with
// the image, the last page with the expected table.
TEST(SkipStyleRun, HccEffsTablePageIsTheLastPageOfBlockZeroInEachSocket) {
  TempDir dir;
  const auto image = TestImage(2, 7);
  nandhost_test::WriteFile(dir.File("img"), image);
  const auto run = RunNandhost({"--fpga", "standard", "--image", dir.File("img"), "--scheme", "166", "--bad",
                                "2:1", "--bad", "4:5,300", "--report", dir.File("r.json"), "--dump",
                                dir.File("dump"), "--quiet", "erase", "program", "verify"});
  ASSERT_EQ(run.status, 0) << run.err;
  const json r = json::parse(ReadFile(dir.File("r.json")));
  EXPECT_TRUE(r["socket_failures"].empty()) << r["socket_failures"];
  for (const auto& op : r["operations"]) EXPECT_EQ(op["result"], 0) << op;
  // Image block 0 differs from what block 0 holds (its last page), so only
  // image block 1 is found, placed by the skip rule.
  EXPECT_EQ(Socket(r, 1)["placement"], json({{"1", 1}}));
  // Block 1 is bad in this socket, so image block 1 moves on to block 2.
  EXPECT_EQ(Socket(r, 2)["placement"], json({{"1", 2}}));
  // Blocks 5 and 300 lie past the two-block image, so they shift nothing here and show only in the
  // table.
  EXPECT_EQ(Socket(r, 4)["placement"], json({{"1", 1}}));

  // The list grows with the socket's bad blocks: 2 bytes for none, 4 for one, 6 for two. Block 300
  // is 0x012C and stands low byte first. The explicit lengths are needed because a std::string
  // made from a bare literal ends at its first zero byte.
  const std::map<int, std::string> lists = {
      {1, std::string("\x00\x00", 2)},
      {2, std::string("\x01\x00\x01\x00", 4)},
      {4, std::string("\x02\x00\x05\x00\x2C\x01", 6)},
  };
  for (const auto& [skt, list] : lists) {
    SCOPED_TRACE(skt);
    const std::string block0 = ReadFile(dir.File("dump/skt" + std::to_string(skt) + "/block-0000.bin"));
    // The substr calls below rely on a full block: a start past the end would throw instead of
    // failing the check.
    ASSERT_EQ(block0.size(), kBlockBytes);
    const std::string head(image.begin(), image.begin() + (kPages - 1) * kPageBytes);
    // EXPECT_TRUE on a comparison keeps a failure short; EXPECT_EQ would print both strings of raw
    // bytes.
    EXPECT_TRUE(block0.compare(0, head.size(), head) == 0);
    const std::string table = block0.substr((kPages - 1) * kPageBytes);
    // The same four bytes are expected in each socket, whatever its list. Bytes 4 to 7 are not
    // compared.
    EXPECT_EQ(table.substr(0, 4), std::string("\x42\x23\x1A\xBB", 4));
    EXPECT_EQ(table.substr(8, list.size()), list);
    // The filler ends at byte 2048 whatever the list's length. For socket 4 the list takes bytes 8
    // to 13, and 2040 - 6 = 2034 filler bytes follow from byte 14.
    EXPECT_EQ(table.substr(8 + list.size(), 2040 - list.size()), std::string(2040 - list.size(), '\xFF'));
    EXPECT_EQ(table.substr(2048, 4), std::string(4, '\xFF'));
    EXPECT_EQ(table.substr(2056, 4), std::string("\x53\x74\x98\x78", 4));
    // Runs to the end of the page, so this also pins the page's length.
    EXPECT_EQ(table.substr(2060), std::string(kPageBytes - 2060, '\xFF'));
  }
}

// Checks only the image blocks a row names, one by one, where the placement test above compares
// whole maps. For scheme 209 that is block 0 alone, although the image has three blocks.
TEST(SkipStyleRun, EmpAndBlockZeroOnlyProgramAndVerify) {
  struct Case {
    uint32_t scheme;
    std::vector<std::string> bad;
    std::map<int, Placement> placement;
  } const cases[] = {
      {146, {}, {{1, {{"0", 0}, {"1", 1}, {"2", 2}}}, {3, {{"0", 0}, {"1", 1}, {"2", 2}}}}},
      {209, {"--bad", "2:1"}, {{1, {{"0", 0}}}, {2, {{"0", 0}}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scheme);
    TempDir dir;
    nandhost_test::WriteFile(dir.File("img"), TestImage(3, c.scheme));
    std::vector<std::string> args = {"--fpga", "standard", "--image", dir.File("img"), "--scheme",
                                     std::to_string(c.scheme), "--report", dir.File("r.json"), "--quiet"};
    for (const std::string& b : c.bad) args.push_back(b);
    for (const char* op : {"erase", "program", "verify"}) args.push_back(op);
    const auto run = RunNandhost(args);
    ASSERT_EQ(run.status, 0) << run.err;
    const json r = json::parse(ReadFile(dir.File("r.json")));
    EXPECT_TRUE(r["socket_failures"].empty()) << r["socket_failures"];
    for (const auto& op : r["operations"]) EXPECT_EQ(op["result"], 0) << op;
    for (const auto& [skt, where] : c.placement) {
      const json placement = Socket(r, skt)["placement"];
      for (const auto& [ib, pb] : where) EXPECT_EQ(placement[ib], pb) << skt << " image block " << ib;
    }
  }
}

// Marks records that test several spare units at once see the factory bad
// blocks of parts as they ship (the whole spare area 0); a mark in the one
// unit the device names is not one for them.
TEST(SkipStyleRun, MarkRecordSchemesFindFactoryBadBlocks) {
  struct Case {
    uint32_t scheme;
    // Holds the --feature option together with its value, so the entries are appended unchanged.
    std::vector<std::string> features;
  } const cases[] = {{60, {"--feature", "Bad Block Marker Offset=5"}}, {146, {}}};
  // Must repeat the --bad arguments of the run below; sockets 1 and 3 get none and expect empty
  // lists.
  const std::map<int, std::vector<int>> bad = {{1, {}}, {2, {3}}, {3, {}}, {4, {2, 5}}};
  for (const Case& c : cases) {
    for (const char* marks : {"spare", "unit"}) {
      SCOPED_TRACE(testing::Message() << c.scheme << " " << marks);
      TempDir dir;
      nandhost_test::WriteFile(dir.File("img"), TestImage(3, c.scheme));
      std::vector<std::string> args = {"--fpga", "standard", "--image", dir.File("img"), "--scheme",
                                       std::to_string(c.scheme), "--report", dir.File("r.json"), "--quiet",
                                       "--bad", "2:3", "--bad", "4:2,5", "--bad-marks", marks};
      args.insert(args.end(), c.features.begin(), c.features.end());
      args.push_back("program");
      const auto run = RunNandhost(args);
      // The status is left unchecked until the "spare" branch below, because the "unit" run is
      // judged by its report alone.
      const json r = json::parse(ReadFile(dir.File("r.json")));
      for (const auto& [skt, blocks] : bad) {
        EXPECT_EQ(Socket(r, skt)["factory_bad"], json(blocks)) << skt;
        // The factory list is the same for both kinds of mark; what the scheme found is not. The
        // std::string makes this a comparison of text, not of pointers, and json::array() is an
        // empty list where a plain json() would be null.
        EXPECT_EQ(Socket(r, skt)["bad_blocks"], std::string(marks) == "spare" ? json(blocks) : json::array()) << skt;
      }
      if (std::string(marks) == "spare") {
        ASSERT_EQ(run.status, 0) << run.err;
        // Bad block 2 pushes image block 2 to 3; bad block 5 lies beyond the image and changes
        // nothing.
        EXPECT_EQ(Socket(r, 4)["placement"], json({{"0", 0}, {"1", 1}, {"2", 3}}));
      }
    }
  }
}

// One run programs the chips and leaves them in the devices directory; the two runs after it only
// read them back under scheme 140, with different features.
TEST(SkipStyleRun, ReadBackReadsTheChosenChipBlocksIntoTheImage) {
  TempDir dir;
  const auto image = TestImage(3, 11);
  nandhost_test::WriteFile(dir.File("img"), image);
  const std::string devices = dir.File("dev");
  // The later runs name the same devices directory and give no --bad, so they depend on what this
  // run left there. Socket 3 has no bad block, so its chip block n holds image block n.
  auto run = RunNandhost({"--fpga", "standard", "--image", dir.File("img"), "--devices", devices, "--bad", "2:1",
                          "--quiet", "erase", "program"});
  ASSERT_EQ(run.status, 0) << run.err;

  const auto block = [&](const std::string& bytes, uint32_t b) { return bytes.substr(b * kBlockBytes, kBlockBytes); };
  const auto imageBlock = [&](uint32_t b) {
    return std::string(image.begin() + b * kBlockBytes, image.begin() + (b + 1) * kBlockBytes);
  };
  // Chip blocks 1 and 2 of socket 3 to image blocks 0 and 1; chip block 1
  // is bad in socket 2, so image block 0 is left out for every socket.
  run = RunNandhost({"--fpga", "standard", "--image", dir.File("img"), "--devices", devices, "--scheme", "140",
                     "--feature", "BBM RB: Move Read Blocks=1", "--feature", "BBM RB: Read Chip Blocks From=1",
                     "--feature", "BBM RB: Total Read Blocks=2", "--read-skt", "3", "--read-out", dir.File("moved"),
                     "--quiet", "read"});
  ASSERT_EQ(run.status, 0) << run.err;
  std::string out = ReadFile(dir.File("moved"));
  EXPECT_EQ(block(out, 0), std::string(kBlockBytes, '\xFF'));
  // Reading starts at chip block 1, so image block 1 comes from chip block 1 + 1 = 2, where socket
  // 3 holds the original image block 2.
  EXPECT_TRUE(block(out, 1) == imageBlock(2));

  // Reading bad blocks as well, at their own place: socket 3 gives the image back.
  run = RunNandhost({"--fpga", "standard", "--image", dir.File("img"), "--devices", devices, "--scheme", "140",
                     "--feature", "BBM RB: Read Bad Blocks=1", "--read-skt", "3", "--read-out", dir.File("all"),
                     "--quiet", "read"});
  ASSERT_EQ(run.status, 0) << run.err;
  out = ReadFile(dir.File("all"));
  // Comparing the whole file also proves its length: nothing is cut off or added.
  EXPECT_TRUE(out == std::string(image.begin(), image.end()));
}

}  // namespace
