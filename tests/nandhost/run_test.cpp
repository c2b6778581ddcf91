// nandhost end to end: the module on four simulated sockets, driven as the
// host drives it, checked through the exit status, the JSON report, the
// read-back file and the device dumps.

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "tests/nandhost/nandhost_child.h"

namespace {

using nandhost_test::ReadFile;
using nandhost_test::RunNandhost;
using nandhost_test::TempDir;
using json = nlohmann::json;

using nandhost_test::kPageBytes;
using nandhost_test::Socket;
using nandhost_test::TestImage;

std::string Block(const std::vector<unsigned char>& image, uint32_t block) {
  return nandhost_test::ImageBlock(image, block);
}


std::vector<std::string> BlockFiles(const std::string& dir) {
  std::vector<std::string> names;
  if (!std::filesystem::exists(dir)) return names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

uint64_t Fnv(uint64_t h, const std::string& bytes) {
  for (unsigned char b : bytes) h = (h ^ b) * 0x100000001b3ull;
  return h;
}

TEST(NandhostRun, ProgramVerifyReadGiveTheImageBackAroundBadBlocks) {
  TempDir dir;
  const auto image = TestImage(3, 1);
  nandhost_test::WriteFile(dir.File("img"), image);
  const auto run = RunNandhost({"--fpga", "standard", "--image", dir.File("img"), "--bad", "2:1", "--bad", "3:0x2",
                                "--report", dir.File("r.json"), "--dump", dir.File("dump"), "--read-skt", "2",
                                "--read-out", dir.File("out"), "--quiet", "erase", "blank", "program", "verify", "read"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "");
  const json r = json::parse(ReadFile(dir.File("r.json")));
  EXPECT_EQ(r["scheme"], json({{"id", 1}, {"name", "Skip Bad Blocks"}}));
  EXPECT_TRUE(r["error"].is_null());
  EXPECT_TRUE(r["socket_failures"].empty()) << r["socket_failures"];
  EXPECT_EQ(r["host_violations"], json::array());
  ASSERT_EQ(r["operations"].size(), 5u);
  for (const auto& op : r["operations"]) EXPECT_EQ(op["result"], 0) << op;

  const std::map<int, std::map<std::string, int>> placement = {
      {1, {{"0", 0}, {"1", 1}, {"2", 2}}},
      {2, {{"0", 0}, {"1", 2}, {"2", 3}}},
      {3, {{"0", 0}, {"1", 1}, {"2", 3}}},
      {4, {{"0", 0}, {"1", 1}, {"2", 2}}},
  };
  for (const auto& [skt, where] : placement) {
    const json s = Socket(r, skt);
    EXPECT_EQ(s["populated"], true);
    EXPECT_EQ(s["failed"], false) << skt;
    EXPECT_EQ(s["placement"], json(where)) << skt;
    // Every image block byte-exact where the report says it is.
    const std::string sdir = dir.File("dump/skt" + std::to_string(skt));
    for (const auto& [ib, pb] : where) {
      char name[32];
      std::snprintf(name, sizeof name, "/block-%04d.bin", pb);
      EXPECT_TRUE(ReadFile(sdir + name) == Block(image, static_cast<uint32_t>(std::stoi(ib)))) << skt << name;
    }
  }
  EXPECT_EQ(Socket(r, 2)["bad_blocks"], json({1}));
  EXPECT_EQ(Socket(r, 3)["bad_blocks"], json({2}));
  EXPECT_EQ(Socket(r, 1)["bad_blocks"], json::array());
  // The factory-bad block keeps its mark and nothing else was written.
  EXPECT_EQ(BlockFiles(dir.File("dump/skt2")),
            (std::vector<std::string>{"block-0000.bin", "block-0001.bin", "block-0002.bin", "block-0003.bin"}));
  EXPECT_EQ(BlockFiles(dir.File("dump/skt1")),
            (std::vector<std::string>{"block-0000.bin", "block-0001.bin", "block-0002.bin"}));
  EXPECT_TRUE(ReadFile(dir.File("out")) == std::string(image.begin(), image.end()));

  // The same run gives the same devices and report on every build.
  uint64_t h = 0xcbf29ce484222325ull;
  for (int skt = 1; skt <= 4; ++skt) {
    const std::string sdir = dir.File("dump/skt" + std::to_string(skt));
    for (const auto& name : BlockFiles(sdir)) h = Fnv(Fnv(h, name), ReadFile(sdir + "/" + name));
  }
  h = Fnv(h, r["operations"].dump() + r["socket_failures"].dump() + r["sockets"].dump());
  EXPECT_EQ(h, 0x10d922f85b7ef8e7ull) << std::hex << h;
}

// On both controllers: the processor path and the state machine.
class NandhostRunFaults : public ::testing::TestWithParam<const char*> {};

TEST_P(NandhostRunFaults, FailOnlyTheirSocketAndFlipsWithinTheAllowancePass) {
  TempDir dir;
  const auto image = TestImage(2, 2);
  nandhost_test::WriteFile(dir.File("img"), image);
  const auto run = RunNandhost(
      {"--fpga", GetParam(), "--image", dir.File("img"), "--feature", "Error bits allowed in one page=1", "--fault",
       "erase:1:1", "--fault", "prog:3:1:5", "--fault", "flip:4:0:2:10:3", "--fault", "flip:4:0:2:11:0", "--fault",
       "flip:2:1:7:100:9", "--report", dir.File("r.json"), "--dump", dir.File("dump"), "--quiet", "erase", "program",
       "verify"});
  // Every operation returned 0 for the socket left; the failed ones give
  // the run its own status.
  ASSERT_EQ(run.status, 101) << run.err;
  const json r = json::parse(ReadFile(dir.File("r.json")));
  EXPECT_EQ(Socket(r, 1)["failed"], true);
  EXPECT_EQ(Socket(r, 2)["failed"], false);
  EXPECT_EQ(Socket(r, 3)["failed"], true);
  EXPECT_EQ(Socket(r, 4)["failed"], true);
  // One report per fault, each with its operation and its socket's DUT bit.
  std::vector<std::pair<int, int>> fails;
  for (const auto& f : r["socket_failures"]) fails.emplace_back(f["op"], f["mask"]);
  EXPECT_EQ(fails, (std::vector<std::pair<int, int>>{{2, 8}, {3, 2}, {5, 1}})) << r["socket_failures"];
  EXPECT_EQ(r["host_violations"], json::array());
  // The good socket holds the image byte-exact, one bit flip aside.
  auto block1 = Block(image, 1);
  block1[7 * kPageBytes + 200] = static_cast<char>(block1[7 * kPageBytes + 200] ^ 0x02);
  EXPECT_TRUE(ReadFile(dir.File("dump/skt2/block-0000.bin")) == Block(image, 0));
  EXPECT_TRUE(ReadFile(dir.File("dump/skt2/block-0001.bin")) == block1);
}

INSTANTIATE_TEST_SUITE_P(Controllers, NandhostRunFaults, ::testing::Values("standard", "accel"));

TEST(NandhostRun, PowerUpFaultsFailTheirSocketsAndTheOthersGoOn) {
  TempDir dir;
  // Skt1 answers another maker, Skt3 stays busy after its reset, Skt4 has
  // no chip; Skt2 alone is identified.
  const auto run = RunNandhost({"--fpga", "standard", "--fault", "id:1:0x98:0xBC", "--fault", "busy:3", "--fault",
                                "empty:4", "--report", dir.File("r.json"), "--quiet", "id"});
  ASSERT_EQ(run.status, 101) << run.err;
  const json r = json::parse(ReadFile(dir.File("r.json")));
  EXPECT_EQ(r["operations"][0]["result"], 0);
  for (int skt : {1, 3, 4}) EXPECT_EQ(Socket(r, skt)["failed"], true) << skt;
  EXPECT_EQ(Socket(r, 2)["failed"], false);
  int failedMask = 0;
  for (const auto& f : r["socket_failures"]) failedMask |= f["mask"].get<int>();
  EXPECT_EQ(failedMask, 0xB) << r["socket_failures"];
}

TEST(NandhostRun, ExitStatusIsTheFirstFailingResultOrTheRaise) {
  TempDir dir;
  // The only socket fails its erase: no socket left, erase gives 10 and the
  // run stops there.
  auto run = RunNandhost({"--fpga", "standard", "--sockets", "2", "--range", "0-1", "--fault", "erase:2:0", "--report",
                          dir.File("a.json"), "--quiet", "erase", "blank"});
  EXPECT_EQ(run.status, 10) << run.err;
  json r = json::parse(ReadFile(dir.File("a.json")));
  EXPECT_EQ(r["operations"], json::parse(R"([{"op": "erase", "result": 10, "calls": 1}])"));
  EXPECT_EQ(Socket(r, 1)["populated"], false);
  EXPECT_EQ(Socket(r, 2)["failed"], true);

  // An unknown scheme: the module raises while it initialises.
  run = RunNandhost({"--fpga", "standard", "--scheme", "250", "--report", dir.File("b.json"), "--quiet", "erase"});
  EXPECT_EQ(run.status, 100);
  EXPECT_NE(run.err.find("the module raised error 553"), std::string::npos) << run.err;
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  r = json::parse(ReadFile(dir.File("b.json")));
  EXPECT_EQ(r["error"]["code"], 553);
  EXPECT_NE(r["error"]["text"].get<std::string>().find("Unsupported"), std::string::npos) << r["error"];
  EXPECT_TRUE(r["operations"].empty());
  EXPECT_EQ(r["scheme"]["id"], 250);
}

TEST(NandhostRun, DeviceDirectoryCarriesTheChipsFromRunToRun) {
  TempDir dir;
  const auto image = TestImage(1, 3);
  const auto other = TestImage(1, 4);
  nandhost_test::WriteFile(dir.File("img"), image);
  nandhost_test::WriteFile(dir.File("other"), other);
  const std::string devices = dir.File("dev");
  auto run = RunNandhost({"--fpga", "standard", "--image", dir.File("img"), "--bad", "1:0x0", "--devices", devices,
                          "--quiet", "program"});
  // Socket 1 fails (its block 0 is bad), the others take the image.
  ASSERT_EQ(run.status, 101) << run.err;
  EXPECT_TRUE(ReadFile(devices + "/skt3/block-0000.bin") == Block(image, 0));

  run = RunNandhost({"--fpga", "standard", "--image", dir.File("img"), "--sockets", "2,3,4", "--devices", devices,
                     "--read-skt", "4", "--read-out", dir.File("out"), "--log", dir.File("log"), "--report",
                     dir.File("r.json"), "--quiet", "verify", "read"});
  EXPECT_EQ(run.status, 0) << run.err;
  // Nothing programmed in this run: the placement is found by content.
  EXPECT_EQ(Socket(json::parse(ReadFile(dir.File("r.json"))), 4)["placement"], json({{"0", 0}}));
  EXPECT_TRUE(ReadFile(dir.File("out")) == Block(image, 0));
  EXPECT_NE(ReadFile(dir.File("log")).find("Skt4 bad blocks="), std::string::npos);

  // Another image does not verify anywhere: no socket left, result 11.
  run = RunNandhost({"--fpga", "standard", "--image", dir.File("other"), "--sockets", "2,3,4", "--devices", devices,
                     "--quiet", "verify"});
  EXPECT_EQ(run.status, 11) << run.err;
}

TEST(NandhostRun, ImageIsPagedThroughWindowsUpToTheRangeEnd) {
  TempDir dir;
  const auto image = TestImage(1, 5);
  nandhost_test::WriteFile(dir.File("img"), image);
  const auto run = RunNandhost({"--fpga", "standard", "--image", dir.File("img"), "--range", "0-17", "--feature",
                                "Skip Free Pages=1", "--report", dir.File("r.json"), "--dump", dir.File("dump"),
                                "--debug", "--quiet", "program"});
  ASSERT_EQ(run.status, 0) << run.err;
  const json r = json::parse(ReadFile(dir.File("r.json")));
  EXPECT_EQ(r["operations"][0]["calls"], 2);
  EXPECT_NE(run.err.find("StdNand::Program() blk 0 to 15"), std::string::npos);
  EXPECT_NE(run.err.find("StdNand::Program() blk 16 to 17"), std::string::npos);
  EXPECT_EQ(BlockFiles(dir.File("dump/skt2")), std::vector<std::string>{"block-0000.bin"});
}

TEST(NandhostRun, DemoShowsWhereEachImageBlockLanded) {
  const auto run = RunNandhost({});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("scheme 1 (Skip Bad Blocks)"), std::string::npos) << run.out;
  for (const char* op : {"erase: 0", "blank: 0", "program: 0", "verify: 0"})
    EXPECT_NE(run.out.find(op), std::string::npos) << run.out;
  // Image block 15 in Skt1 to Skt4, after 2, 2, 3 and 1 bad blocks.
  EXPECT_NE(run.out.find("         15     17     17     18     16\n"), std::string::npos) << run.out;
}

}  // namespace
