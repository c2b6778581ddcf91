// The multi-partition schemes end to end: nandhost programs and verifies an
// image on four sockets with different bad blocks, the partitions given in a
// features file, and the report's placement shows each partition filled by
// skipping its own bad blocks while the blocks without data stay erased.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/nandhost/nandhost_child.h"

namespace {

using json = nlohmann::json;
using nandhost_test::ReadFile;
using nandhost_test::RunNandhost;
using nandhost_test::Socket;
using nandhost_test::TempDir;
using nandhost_test::TestImage;

// Bad blocks come as device files whose every unit reads 0, so a mark
// record that tests several spare units finds them as well.
void WriteBadBlocks(const TempDir& dir, const std::map<int, std::vector<int>>& bad) {
  for (const auto& [skt, blocks] : bad) {
    std::filesystem::create_directories(dir.File("dev") + "/skt" + std::to_string(skt));
    for (int b : blocks) {
      char name[48];
      std::snprintf(name, sizeof name, "/skt%d/block-%04d.bin", skt, b);
      nandhost_test::WriteFile(dir.File("dev") + name,
                               std::vector<unsigned char>(nandhost_test::kBlockBytes, 0x00));
    }
  }
}

// Partition 1 is blocks 0 to 3 with image blocks 0 and 1, partition 2
// blocks 4 to 9 with image blocks 4 and 5; image blocks 2 and 3 carry the
// no-data flag.
std::string Features(const std::string& family) {
  std::string text;
  const uint32_t parts[16][3] = {{0, 3, 2}, {4, 9, 2}};
  for (uint32_t p = 0; p < 16; ++p) {
    const bool used = p < 2;
    const std::string prefix = family + " Partition " + std::to_string(p + 1) + " ";
    text += prefix + "Start=" + (used ? std::to_string(parts[p][0]) : "0xFFFFFFFF") + "\n";
    text += prefix + "End=" + (used ? std::to_string(parts[p][1]) : "0xFFFFFFFF") + "\n";
    text += prefix + "Length=" + (used ? std::to_string(parts[p][2]) : "0") + "\n";
  }
  return text;
}

struct Case {
  uint32_t id;
  const char* family;
};

// One run per scheme, each its own test so that they run side by side.
class PartitionRun : public testing::TestWithParam<Case> {};

TEST_P(PartitionRun, EachPartitionSkipsItsOwnBadBlocks) {
  using Placement = std::map<std::string, int>;
  const std::map<int, Placement> want = {
      {1, {{"0", 0}, {"1", 1}, {"4", 4}, {"5", 5}}},
      {2, {{"0", 0}, {"1", 2}, {"4", 4}, {"5", 5}}},
      {3, {{"0", 0}, {"1", 1}, {"4", 6}, {"5", 7}}},
      {4, {{"0", 0}, {"1", 1}, {"4", 4}, {"5", 6}}},
  };
  {
    const Case& c = GetParam();
    TempDir dir;
    nandhost_test::WriteFile(dir.File("img"), TestImage(6, 0));
    WriteBadBlocks(dir, {{2, {1}}, {3, {4, 5}}, {4, {3, 5}}});
    const std::string features = Features(c.family);
    nandhost_test::WriteFile(dir.File("features"),
                             std::vector<unsigned char>(features.begin(), features.end()));
    const auto run = RunNandhost(
        {"--quiet", "--fpga", "standard", "--report", dir.File("r.json"), "--image",
         dir.File("img"), "--scheme", std::to_string(c.id), "--features", dir.File("features"),
         "--devices", dir.File("dev"), "program", "verify"});
    ASSERT_TRUE(run.status == 0 || run.status == 100) << run.err;
    const json r = json::parse(ReadFile(dir.File("r.json")));
    EXPECT_TRUE(r["error"].is_null()) << r["error"];
    for (const auto& op : r["operations"]) EXPECT_EQ(op["result"], 0) << op;
    EXPECT_TRUE(r["socket_failures"].empty()) << r["socket_failures"];
    for (const auto& [skt, where] : want) {
      EXPECT_EQ(Socket(r, skt)["placement"], json(where)) << "socket " << skt;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Schemes, PartitionRun,
                         testing::Values(Case{26, "QMP"}, Case{105, "QMP"}, Case{114, "QMP"}, Case{116, "QMP"},
                                         Case{129, "QMP"}, Case{136, "IMP"}, Case{153, "QMP"},
                                         Case{190, "QMP"}, Case{217, "QMP"}, Case{221, "QMP"}),
                         [](const testing::TestParamInfo<Case>& info) {
                           return "Id" + std::to_string(info.param.id);
                         });

}  // namespace
