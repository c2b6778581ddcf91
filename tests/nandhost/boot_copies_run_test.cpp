// The boot-area partition scheme end to end: every good block of partition
// 1 but its last receives a copy of the image's first block.

#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/nandhost/nandhost_child.h"
#include "tests/nandhost/scheme_run_util.h"

namespace {

using nandhost_test::BlockFile;
using nandhost_test::kBlockBytes;
using nandhost_test::ReadFile;
using nandhost_test::TempDir;

TEST(BootCopiesRun, PartitionOneHoldsCopiesOfImageBlockZero) {
  TempDir dir;
  const std::vector<unsigned char> image = nandhost_test::TestImage(6, 3);
  nandhost_test::WriteFile(dir.File("img"), image);
  const std::string features = std::string(NANDALG_SOURCE_DIR) + "/tests/nandhost/runs/smp.features";
  const nlohmann::json r = nandhost_test::RunScheme(
      dir, {"--image", dir.File("img"), "--scheme", "120", "--features", features, "--bad", "2:1",
            "--bad", "4:3", "--dump", dir.File("dump"), "program", "verify"});
  nandhost_test::ExpectAllPassed(r);
  EXPECT_TRUE(r["socket_failures"].empty()) << r["socket_failures"];
  const std::string first(image.begin(), image.begin() + kBlockBytes);
  // Partition 1 is blocks 0 to 3; socket 2 has block 1 bad, socket 4 the
  // partition's end block 3.
  const std::map<int, std::vector<uint32_t>> copies = {
      {1, {0, 1, 2}}, {2, {0, 2, 3}}, {3, {0, 1, 2}}, {4, {0, 1, 2}}};
  for (const auto& [skt, blocks] : copies) {
    for (uint32_t b : blocks) {
      EXPECT_TRUE(ReadFile(BlockFile(dir.File("dump"), skt, b)) == first)
          << "socket " << skt << " block " << b;
    }
  }
}

}  // namespace
