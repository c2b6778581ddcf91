// The schemes end to end: every row of the nandhost run table
// (scheme_runs.txt) on the standard controller against its expected
// result, then the skip-style schemes' pages on the devices.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <ostream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/nandhost/nandhost_child.h"
#include "tests/nandhost/scheme_run_util.h"
#include "tests/support/scheme_run_table.h"

namespace {

using nandhost_test::BlockFile;
using nandhost_test::ExpectAllPassed;
using nandhost_test::ReadFile;
using nandhost_test::RunNandhost;
using nandhost_test::RunScheme;
using nandhost_test::TempDir;
using json = nlohmann::json;
using testsupport::SchemeRunRow;

using nandhost_test::kBlockBytes;
using nandhost_test::kPageBytes;
using nandhost_test::kPages;
using nandhost_test::Socket;
using nandhost_test::TestImage;

// "0:0,1:2" -> {"0": 0, "1": 2}; "-" -> {}.
json PlacementOf(const std::string& text) {
  json where = json::object();
  if (text == "-") return where;
  size_t start = 0;
  while (start < text.size()) {
    size_t comma = text.find(',', start);
    if (comma == std::string::npos) comma = text.size();
    const std::string pair = text.substr(start, comma - start);
    const size_t colon = pair.find(':');
    where[pair.substr(0, colon)] = std::stoi(pair.substr(colon + 1));
    start = comma + 1;
  }
  return where;
}

std::vector<SchemeRunRow> Rows() { return testsupport::LoadSchemeRuns(testsupport::SchemeRunTablePath()); }

}  // namespace

namespace testsupport {
// A row shows as its table line in a failed test's name.
inline void PrintTo(const SchemeRunRow& row, std::ostream* os) { *os << "scheme_runs.txt line " << row.line; }
}  // namespace testsupport

namespace {

class SchemeRun : public testing::TestWithParam<SchemeRunRow> {};

TEST_P(SchemeRun, GivesTheRowsResult) {
  const SchemeRunRow& row = GetParam();
  SCOPED_TRACE(testing::Message() << "scheme_runs.txt line " << row.line);
  TempDir dir;
  nandhost_test::WriteFile(dir.File("img"), TestImage(row.imageBlocks, row.seed));
  std::vector<std::string> args = {"--quiet", "--fpga",   "standard", "--report", dir.File("r.json"),
                                   "--image", dir.File("img"), "--scheme", std::to_string(row.id)};
  args.insert(args.end(), row.args.begin(), row.args.end());
  const auto run = RunNandhost(args);
  const json r = json::parse(ReadFile(dir.File("r.json")));
  EXPECT_EQ(r["scheme"]["id"], row.id);
  bool errorExpected = false;
  for (const std::string& check : row.expected) {
    SCOPED_TRACE(check);
    const size_t eq = check.find('=');
    ASSERT_NE(eq, std::string::npos);
    const std::string key = check.substr(0, eq);
    const std::string value = check.substr(eq + 1);
    if (key == "exit") {
      EXPECT_EQ(run.status, std::stoi(value)) << run.err;
    } else if (key == "error") {
      errorExpected = true;
      ASSERT_FALSE(r["error"].is_null());
      EXPECT_EQ(r["error"]["code"], std::stoi(value)) << r["error"];
    } else if (key == "failures") {
      EXPECT_EQ(r["socket_failures"].size(), std::stoul(value)) << r["socket_failures"];
    } else if (key == "failed") {
      for (int skt = 1; skt <= 4; ++skt) {
        const bool want = value.find(std::to_string(skt)) != std::string::npos;
        EXPECT_EQ(Socket(r, skt)["failed"], want) << "socket " << skt;
      }
    } else if (key == "log") {
      const auto& log = r["event_log"];
      EXPECT_NE(std::find(log.begin(), log.end(), value), log.end()) << log;
    } else if (key.size() == 2 && key[0] == 's') {
      EXPECT_EQ(Socket(r, key[1] - '0')["placement"], PlacementOf(value));
    } else {
      ADD_FAILURE() << "unknown check";
    }
  }
  if (!errorExpected) {
    EXPECT_TRUE(r["error"].is_null()) << r["error"];
    for (const auto& op : r["operations"]) EXPECT_EQ(op["result"], 0) << op;
  }
}

INSTANTIATE_TEST_SUITE_P(Table, SchemeRun, testing::ValuesIn(Rows()),
                         [](const testing::TestParamInfo<SchemeRunRow>& info) {
                           return "Id" + std::to_string(info.param.id) + "_" + std::to_string(info.param.index);
                         });

// Image blocks per socket (1 to 4) -> physical block, as the report gives it.
using Placement = std::map<int, std::map<std::string, int>>;

void ExpectPlacement(const json& r, const Placement& placement) {
  for (const auto& [skt, where] : placement) {
    EXPECT_EQ(Socket(r, skt)["placement"], json(where)) << "socket " << skt;
  }
}

// Mode4 and Mode5 write each socket's bad-block table into every page of
// its first good block; the table is logical block 2008. Mode5 flags that
// block for programming, so the default range takes it in; Mode4 does not,
// and a second run programs it alone.
TEST(SkipRun, ModeTablesLandOnTheFirstGoodBlockOfEachSocket) {
  struct Case {
    uint32_t id;
    const char* signature;
    uint32_t listStart;  // byte of the first entry; the count field ends there
    bool flagsTable;
  } cases[] = {{53, "NAND128MMODE4", 19, false}, {72, "NAND002GMODE5", 20, true}};
  const std::map<int, std::vector<uint16_t>> bad = {{1, {}}, {2, {1}}, {3, {2, 3}}, {4, {5}}};
  const std::vector<std::string> badArgs = {"--bad", "2:1", "--bad", "3:2,3", "--bad", "4:5"};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "ID " << c.id);
    TempDir dir;
    nandhost_test::WriteFile(dir.File("img"), TestImage(3, 0));
    std::vector<std::string> args = {"--image", dir.File("img"), "--scheme", std::to_string(c.id),
                                     "--devices", dir.File("dev")};
    args.insert(args.end(), badArgs.begin(), badArgs.end());
    std::vector<std::string> image = args;
    image.insert(image.end(), {"program", "verify"});
    const json r = RunScheme(dir, image);
    ExpectAllPassed(r);
    EXPECT_TRUE(r["socket_failures"].empty()) << r["socket_failures"];
    // Image block L goes to the skip translation of L + 1.
    ExpectPlacement(r, {{1, {{"0", 1}, {"1", 2}, {"2", 3}}},
                        {2, {{"0", 2}, {"1", 3}, {"2", 4}}},
                        {3, {{"0", 1}, {"1", 4}, {"2", 5}}},
                        {4, {{"0", 1}, {"1", 2}, {"2", 3}}}});
    if (!c.flagsTable) {
      EXPECT_FALSE(std::filesystem::exists(BlockFile(dir.File("dev"), 1, 0)));
      std::vector<std::string> table = args;
      table.insert(table.end(), {"--range", "2008-2008", "program", "verify"});
      ExpectAllPassed(RunScheme(dir, table));
    }
    for (const auto& [skt, list] : bad) {
      std::string page(kPageBytes, '\xFF');
      page.replace(0, 13, c.signature);
      page[13] = 0x00;
      page[16] = static_cast<char>(list.size() + 1);
      for (uint32_t k = 17; k < c.listStart; ++k) page[k] = 0x00;
      for (size_t k = 0; k < list.size(); ++k) {
        page[c.listStart + 2 * k] = static_cast<char>(list[k] & 0xFF);
        page[c.listStart + 2 * k + 1] = static_cast<char>(list[k] >> 8);
      }
      std::string block;
      for (size_t p = 0; p < kPages; ++p) block += page;
      EXPECT_TRUE(ReadFile(BlockFile(dir.File("dev"), skt, 0)) == block) << "socket " << skt;
    }
  }
}

// The fixed-page MLC schemes leave pages of logical block 0 erased in every
// socket; the verify passes over them; later blocks are placed by the skip
// rule. MLC4 and MLC5 are MLC2 under other IDs (their harness tests show
// it); MLC3 skips blank pages only in host operating mode 3, which nandhost
// does not set, so it programs every page here.
TEST(SkipRun, MlcSchemesLeaveTheirPagesOfBlockZeroErased) {
  struct Case {
    uint32_t id;
    std::vector<size_t> erased;
  } cases[] = {{98, {2, 3, 4, 5}},
               {138, {4, 5, 6, 7, 8, 9}},
               {139, {}}};
  const std::vector<unsigned char> image = TestImage(2, 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "ID " << c.id);
    TempDir dir;
    nandhost_test::WriteFile(dir.File("img"), image);
    const json r = RunScheme(dir, {"--image", dir.File("img"), "--scheme", std::to_string(c.id), "--bad",
                             "2:1", "--bad", "3:3", "--dump", dir.File("dump"), "program", "verify"});
    ExpectAllPassed(r);
    EXPECT_TRUE(r["socket_failures"].empty()) << r["socket_failures"];
    for (int skt = 1; skt <= 4; ++skt) {
      EXPECT_EQ(Socket(r, skt)["placement"]["1"], skt == 2 ? 2 : 1) << "socket " << skt;
      const std::string block = ReadFile(BlockFile(dir.File("dump"), skt, 0));
      ASSERT_EQ(block.size(), kBlockBytes);
      for (size_t p = 0; p < kPages; ++p) {
        const bool erased = std::find(c.erased.begin(), c.erased.end(), p) != c.erased.end();
        const std::string want =
            erased ? std::string(kPageBytes, '\xFF')
                   : std::string(image.begin() + p * kPageBytes, image.begin() + (p + 1) * kPageBytes);
        EXPECT_TRUE(block.compare(p * kPageBytes, kPageBytes, want) == 0)
            << "socket " << skt << " page " << p;
      }
    }
  }
}

TEST(SkipRun, HccEffsTablePageIsTheLastPageOfBlockZeroInEachSocket) {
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
  EXPECT_EQ(Socket(r, 2)["placement"], json({{"1", 2}}));
  EXPECT_EQ(Socket(r, 4)["placement"], json({{"1", 1}}));

  const std::map<int, std::string> lists = {
      {1, std::string("\x00\x00", 2)},
      {2, std::string("\x01\x00\x01\x00", 4)},
      {4, std::string("\x02\x00\x05\x00\x2C\x01", 6)},
  };
  for (const auto& [skt, list] : lists) {
    SCOPED_TRACE(skt);
    const std::string block0 = ReadFile(dir.File("dump/skt" + std::to_string(skt) + "/block-0000.bin"));
    ASSERT_EQ(block0.size(), kBlockBytes);
    const std::string head(image.begin(), image.begin() + (kPages - 1) * kPageBytes);
    EXPECT_TRUE(block0.compare(0, head.size(), head) == 0);
    const std::string table = block0.substr((kPages - 1) * kPageBytes);
    EXPECT_EQ(table.substr(0, 4), std::string("\x42\x23\x1A\xBB", 4));
    EXPECT_EQ(table.substr(8, list.size()), list);
    EXPECT_EQ(table.substr(8 + list.size(), 2040 - list.size()), std::string(2040 - list.size(), '\xFF'));
    EXPECT_EQ(table.substr(2048, 4), std::string(4, '\xFF'));
    EXPECT_EQ(table.substr(2056, 4), std::string("\x53\x74\x98\x78", 4));
    EXPECT_EQ(table.substr(2060), std::string(kPageBytes - 2060, '\xFF'));
  }
}

// Marks records that test several spare units at once see the factory bad
// blocks of parts as they ship (the whole spare area 0); a mark in the one
// unit the device names is not one for them.
TEST(SkipRun, MarkRecordSchemesFindFactoryBadBlocks) {
  struct Case {
    uint32_t scheme;
    std::vector<std::string> features;
  } const cases[] = {{60, {"--feature", "Bad Block Marker Offset=5"}}, {146, {}}};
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
      const json r = json::parse(ReadFile(dir.File("r.json")));
      for (const auto& [skt, blocks] : bad) {
        EXPECT_EQ(Socket(r, skt)["factory_bad"], json(blocks)) << skt;
        EXPECT_EQ(Socket(r, skt)["bad_blocks"], std::string(marks) == "spare" ? json(blocks) : json::array()) << skt;
      }
      if (std::string(marks) == "spare") {
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(Socket(r, 4)["placement"], json({{"0", 0}, {"1", 1}, {"2", 3}}));
      }
    }
  }
}

TEST(SkipRun, ReadBackReadsTheChosenChipBlocksIntoTheImage) {
  TempDir dir;
  const auto image = TestImage(3, 11);
  nandhost_test::WriteFile(dir.File("img"), image);
  const std::string devices = dir.File("dev");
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
  EXPECT_TRUE(block(out, 1) == imageBlock(2));

  // Reading bad blocks as well, at their own place: socket 3 gives the image back.
  run = RunNandhost({"--fpga", "standard", "--image", dir.File("img"), "--devices", devices, "--scheme", "140",
                     "--feature", "BBM RB: Read Bad Blocks=1", "--read-skt", "3", "--read-out", dir.File("all"),
                     "--quiet", "read"});
  ASSERT_EQ(run.status, 0) << run.err;
  out = ReadFile(dir.File("all"));
  EXPECT_TRUE(out == std::string(image.begin(), image.end()));
}

}  // namespace
