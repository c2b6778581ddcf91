// The skip-style schemes end to end: nandhost programs and verifies an
// image on four sockets with different bad blocks, and the report's
// placement, the socket failures and the device contents show each
// scheme's translation, checks and pages.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/nandhost/nandhost_child.h"
#include "tests/nandhost/scheme_run_util.h"

namespace {

using nandhost_test::BlockFile;
using nandhost_test::ExpectAllPassed;
using nandhost_test::ReadFile;
using nandhost_test::RunScheme;
using nandhost_test::RunNandhost;
using nandhost_test::TempDir;
using json = nlohmann::json;

using nandhost_test::kBlockBytes;
using nandhost_test::kPageBytes;
using nandhost_test::kPages;
using nandhost_test::Socket;
using nandhost_test::TestImage;

// Image blocks per socket (1 to 4) -> physical block, as the report gives it.
using Placement = std::map<int, std::map<std::string, int>>;

void ExpectPlacement(const json& r, const Placement& placement) {
  for (const auto& [skt, where] : placement) {
    EXPECT_EQ(Socket(r, skt)["placement"], json(where)) << "socket " << skt;
  }
}

// Mode4 and Mode5 write each socket's bad-block table into every page of
// its first good block. The module's image range is the whole device, so
// the table is logical block 2008: a second run programs that block alone.
TEST(SkipSchemesRun, ModeTablesLandOnTheFirstGoodBlockOfEachSocket) {
  struct Case {
    uint32_t id;
    const char* signature;
    uint32_t listStart;  // byte of the first entry; the count field ends there
  } cases[] = {{53, "NAND128MMODE4", 19}, {72, "NAND002GMODE5", 20}};
  const std::map<int, std::vector<uint16_t>> bad = {{1, {}}, {2, {1}}, {3, {2, 3}}, {4, {5}}};
  const std::vector<std::string> badArgs = {"--bad", "2:1", "--bad", "3:2,3", "--bad", "4:5"};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "ID " << c.id);
    TempDir dir;
    nandhost_test::WriteFile(dir.File("img"), TestImage(3, 0));
    std::vector<std::string> args = {"--image", dir.File("img"), "--scheme", std::to_string(c.id),
                                     "--devices", dir.File("dev")};
    args.insert(args.end(), badArgs.begin(), badArgs.end());
    if (c.id == 53) {  // the placement is the same for both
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
    }

    std::vector<std::string> table = args;
    table.insert(table.end(), {"--range", "2008-2008", "program", "verify"});
    ExpectAllPassed(RunScheme(dir, table));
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

// Zones of 1024 blocks: a bad block moves only the blocks of its own zone,
// and a socket with too many bad blocks in one zone fails.
TEST(SkipSchemesRun, ZoneSchemesFailASocketWithAFullZone) {
  struct Case {
    uint32_t id;
    uint32_t inZone1;  // bad blocks of socket 4 from block 1030 on
    const char* line;
  } cases[] = {{21, 23, "Too many bad blocks in DUT4 (Zone 1: 23 blks)"},
               {54, 25, "Too many bad blocks in DUT4 (Zone 1: 25 blks, 24 spare blocks per zone)"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "ID " << c.id);
    TempDir dir;
    nandhost_test::WriteFile(dir.File("img"), TestImage(3, 0));
    std::string full = "4:1030";
    for (uint32_t b = 1031; b < 1030 + c.inZone1; ++b) full += "," + std::to_string(b);
    const json r = RunScheme(dir, {"--image", dir.File("img"), "--scheme", std::to_string(c.id), "--bad",
                             "1:1", "--bad", "3:1025", "--bad", full, "program", "verify"});
    ExpectAllPassed(r);
    ASSERT_EQ(r["socket_failures"].size(), 1u) << r["socket_failures"];
    EXPECT_EQ(r["socket_failures"][0], json({{"op", 6}, {"mask", 1}, {"address", 0}, {"value", 1}}));
    EXPECT_EQ(Socket(r, 4)["failed"], true);
    const auto& log = r["event_log"];
    EXPECT_NE(std::find(log.begin(), log.end(), c.line), log.end()) << log;
    ExpectPlacement(r, {{1, {{"0", 0}, {"1", 2}, {"2", 3}}},
                        {2, {{"0", 0}, {"1", 1}, {"2", 2}}},
                        {3, {{"0", 0}, {"1", 1}, {"2", 2}}},
                        {4, {}}});
  }
}

// A bad block inside the required range fails its socket at power-up; one
// outside is skipped.
TEST(SkipSchemesRun, RequiredGoodBlocksFailTheSocketWithABadBlockInside) {
  struct Case {
    uint32_t id;
    std::vector<std::string> features;
    uint32_t inside, outside;
  } cases[] = {
      {88, {}, 9, 10},
      {94,
       {"--feature", "Required good block area: Start block=2", "--feature",
        "Required good block area: Number of blocks=3"},
       3, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "ID " << c.id);
    TempDir dir;
    nandhost_test::WriteFile(dir.File("img"), TestImage(3, 0));
    std::vector<std::string> args = {"--image", dir.File("img"), "--scheme", std::to_string(c.id),
                                     "--bad", "2:" + std::to_string(c.inside),
                                     "--bad", "4:" + std::to_string(c.outside)};
    args.insert(args.end(), c.features.begin(), c.features.end());
    args.insert(args.end(), {"program", "verify"});
    const json r = RunScheme(dir, args);
    ExpectAllPassed(r);
    ASSERT_EQ(r["socket_failures"].size(), 1u) << r["socket_failures"];
    EXPECT_EQ(r["socket_failures"][0], json({{"op", 6},
                                             {"mask", 4},
                                             {"address", c.inside * 4096 + 2048},
                                             {"value", 0}}));
    std::map<std::string, int> shifted;
    for (uint32_t l = 0; l < 3; ++l) shifted[std::to_string(l)] = l < c.outside ? l : l + 1;
    ExpectPlacement(r, {{1, {{"0", 0}, {"1", 1}, {"2", 2}}}, {2, {}}, {4, shifted}});
  }
}

// The fixed-page MLC schemes leave pages of logical block 0 erased in every
// socket; the verify passes over them; later blocks are placed by the skip
// rule. MLC4 and MLC5 are MLC2 under other IDs (their harness tests show
// it); MLC3 skips blank pages only in host operating mode 3, which nandhost
// does not set, so it programs every page here.
TEST(SkipSchemesRun, MlcSchemesLeaveTheirPagesOfBlockZeroErased) {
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

// The DPS page format needs an 8-bit bus: the 16-bit device is refused
// before anything is programmed.
TEST(SkipSchemesRun, DpsRefusesTheSixteenBitDevice) {
  TempDir dir;
  nandhost_test::WriteFile(dir.File("img"), TestImage(1, 0));
  const json r = RunScheme(dir, {"--image", dir.File("img"), "--scheme", "84", "program"});
  ASSERT_FALSE(r["error"].is_null());
  EXPECT_EQ(r["error"]["code"], 553);
  EXPECT_EQ(r["error"]["text"], "Skip with DPS supports only 8-bit devices with 2048+64 byte pages");
  for (int skt = 1; skt <= 4; ++skt) EXPECT_TRUE(Socket(r, skt)["placement"].empty());
}

}  // namespace
