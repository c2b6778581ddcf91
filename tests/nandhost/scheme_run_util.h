// Shared steps of the nandhost run tables of the schemes: one run that
// writes a report, the report's verdict and the dumped block files.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/nandhost/nandhost_child.h"

namespace nandhost_test {

// One nandhost run on the standard controller (the quicker power-up);
// returns the report.
inline nlohmann::json RunScheme(const TempDir& dir, std::vector<std::string> args) {
  const std::vector<std::string> common = {"--quiet", "--fpga", "standard", "--report",
                                           dir.File("r.json")};
  args.insert(args.begin(), common.begin(), common.end());
  const auto run = RunNandhost(args);
  EXPECT_TRUE(run.status == 0 || run.status == 100) << run.err;
  return nlohmann::json::parse(ReadFile(dir.File("r.json")));
}

// No error raised and every operation returned 0.
inline void ExpectAllPassed(const nlohmann::json& r) {
  EXPECT_TRUE(r["error"].is_null()) << r["error"];
  for (const auto& op : r["operations"]) EXPECT_EQ(op["result"], 0) << op;
}

// The dump file of block `block` of displayed socket `skt`.
inline std::string BlockFile(const std::string& root, int skt, uint32_t block) {
  char name[48];
  std::snprintf(name, sizeof name, "/skt%d/block-%04u.bin", skt, block);
  return root + name;
}

}  // namespace nandhost_test
