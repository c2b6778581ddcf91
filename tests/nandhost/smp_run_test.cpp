// The page-addressed and offset-image multi-partition schemes end to end:
// nandhost programs and verifies an image on four sockets with different
// bad blocks, the partitions given in a features file, and the report's
// placement shows where each image block went.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/nandhost/nandhost_child.h"
#include "tests/nandhost/scheme_run_util.h"

namespace {

using json = nlohmann::json;
using Placement = std::map<std::string, int>;
using nandhost_test::TempDir;

constexpr uint32_t kPages = 64;
constexpr uint32_t kBlockUnits = kPages * (2048 + 64);

// Bad blocks as device files whose every unit reads 0.
void WriteBadBlocks(const TempDir& dir, const std::map<int, std::vector<int>>& bad) {
  for (const auto& [skt, blocks] : bad) {
    std::filesystem::create_directories(dir.File("dev") + "/skt" + std::to_string(skt));
    for (int b : blocks) {
      nandhost_test::WriteFile(nandhost_test::BlockFile(dir.File("dev"), skt, b),
                               std::vector<unsigned char>(nandhost_test::kBlockBytes, 0x00));
    }
  }
}

// Partition 1 is blocks 0 to 3 with two data blocks, partition 2 blocks 4
// to 9 with two, in pages.
std::string SmpFeatures() {
  return "SMP Partition Number=2\n"
         "SMP Partition 1 Start=0\nSMP Partition 1 End=255\nSMP Partition 1 Length=128\n"
         "SMP Partition 2 Start=256\nSMP Partition 2 End=639\nSMP Partition 2 Length=65\n";
}

// The same partitions in blocks, numbered from 0, with the image's data one
// block in.
std::string Qmp21Features() {
  return "QMP Max Partitions=2\nQMP Data Offset=" + std::to_string(kBlockUnits) +
         "\n"
         "QMP Partition 0 Start=0\nQMP Partition 0 End=3\nQMP Partition 0 Length=2\n"
         "QMP Partition 1 Start=4\nQMP Partition 1 End=9\nQMP Partition 1 Length=2\n";
}

struct Case {
  uint32_t id;
  std::string features;
  uint32_t imageBlocks;
  std::map<int, Placement> want;  // displayed socket -> image block -> physical
};

// Socket 2 has block 1 bad, socket 3 blocks 4 and 5, socket 4 blocks 3 and 5.
const std::map<int, Placement> kSmpWant = {
    {1, {{"0", 0}, {"1", 1}, {"4", 4}, {"5", 5}}},
    {2, {{"0", 0}, {"1", 2}, {"4", 4}, {"5", 5}}},
    {3, {{"0", 0}, {"1", 1}, {"4", 6}, {"5", 7}}},
    {4, {{"0", 0}, {"1", 1}, {"4", 4}, {"5", 6}}},
};

class SmpRun : public testing::TestWithParam<Case> {};

TEST_P(SmpRun, EachPartitionSkipsItsOwnBadBlocks) {
  const Case& c = GetParam();
  TempDir dir;
  nandhost_test::WriteFile(dir.File("img"), nandhost_test::TestImage(c.imageBlocks, 0));
  WriteBadBlocks(dir, {{2, {1}}, {3, {4, 5}}, {4, {3, 5}}});
  nandhost_test::WriteFile(dir.File("features"),
                           std::vector<unsigned char>(c.features.begin(), c.features.end()));
  const json r = nandhost_test::RunScheme(
      dir, {"--image", dir.File("img"), "--scheme", std::to_string(c.id), "--features",
            dir.File("features"), "--devices", dir.File("dev"), "program", "verify"});
  nandhost_test::ExpectAllPassed(r);
  EXPECT_TRUE(r["socket_failures"].empty()) << r["socket_failures"];
  for (const auto& [skt, where] : c.want) {
    EXPECT_EQ(nandhost_test::Socket(r, skt)["placement"], json(where)) << "socket " << skt;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Schemes, SmpRun,
    testing::Values(
        Case{66, SmpFeatures(), 6, kSmpWant}, Case{149, SmpFeatures(), 6, kSmpWant},
        Case{215, SmpFeatures(), 6, kSmpWant},
        // Partition 1's blocks 0 to 2 all hold copies of image block 0.
        Case{120,
             SmpFeatures(),
             6,
             {{1, {{"0", 0}, {"4", 4}, {"5", 5}}},
              {2, {{"0", 0}, {"4", 4}, {"5", 5}}},
              {3, {{"0", 0}, {"4", 6}, {"5", 7}}},
              {4, {{"0", 0}, {"4", 4}, {"5", 6}}}}},
        // Image blocks 1, 2 and 5, 6 carry the data.
        Case{115,
             Qmp21Features(),
             7,
             {{1, {{"1", 0}, {"2", 1}, {"5", 4}, {"6", 5}}},
              {2, {{"1", 0}, {"2", 2}, {"5", 4}, {"6", 5}}},
              {3, {{"1", 0}, {"2", 1}, {"5", 6}, {"6", 7}}},
              {4, {{"1", 0}, {"2", 1}, {"5", 4}, {"6", 6}}}}},
        // Partition 0 is kept in place: socket 2's bad block 1 leaves image
        // block 2 out there.
        Case{182,
             Qmp21Features(),
             7,
             {{1, {{"1", 0}, {"2", 1}, {"5", 4}, {"6", 5}}},
              {2, {{"1", 0}, {"5", 4}, {"6", 5}}},
              {3, {{"1", 0}, {"2", 1}, {"5", 6}, {"6", 7}}},
              {4, {{"1", 0}, {"2", 1}, {"5", 4}, {"6", 6}}}}}),
    [](const testing::TestParamInfo<Case>& info) { return "Id" + std::to_string(info.param.id); });

}  // namespace
