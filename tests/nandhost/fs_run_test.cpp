// The FlashFX Pro 3.3 and flash-translation image schemes end to end:
// nandhost programs and verifies an image with the header block placed per
// socket, or shows the refusal of the module's device.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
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

// The device's 2048 blocks are the image's: the header block is logical
// block 2046, at the top good block but one of each socket.
TEST(FsRun, FlashFx33HeaderBlockAndReplacementsPerSocket) {
  TempDir dir;
  nandhost_test::WriteFile(dir.File("img"), TestImage(8, 0));
  const json r = RunScheme(dir, {"--image", dir.File("img"), "--scheme", "206", "--bad", "2:5",
                                 "--bad", "3:2047", "--dump", dir.File("out"), "program",
                                 "verify"});
  ExpectAllPassed(r);
  EXPECT_TRUE(r["socket_failures"].empty()) << r["socket_failures"];
  EXPECT_EQ(Socket(r, 2)["placement"]["5"], 2045);
  EXPECT_EQ(Socket(r, 1)["placement"]["5"], 5);
  // The header in the target's byte order: the dump's pairs exchanged.
  const std::string magic = "BdMB.500";
  for (const auto& [skt, block] : std::vector<std::pair<int, uint32_t>>{{1, 2046}, {3, 2045}}) {
    const std::string file = ReadFile(BlockFile(dir.File("out"), skt, block));
    ASSERT_GE(file.size(), 64u) << skt;
    EXPECT_EQ(file.substr(0, 8), magic) << skt;
    // Next header block at offset 36 (pairs exchanged: 07 FF 00 00 for 2047).
    const uint32_t next = block + 1;
    EXPECT_EQ(static_cast<unsigned char>(file[36]), (next >> 8) & 0xFF) << skt;
    EXPECT_EQ(static_cast<unsigned char>(file[37]), next & 0xFF) << skt;
  }
}

// The FlashFX Pro 3.0 family's BMP pages on the devices: socket 1 without
// bad blocks keeps its copies in blocks 2046 and 2047 (page 0 the BMP page,
// the rest 0xFF); the dump holds every pair of flash bytes exchanged.
TEST(FsRun, FlashFx30BmpPagesOnTheDevices) {
  for (const char* id : {"76", "142", "210"}) {
    SCOPED_TRACE(id);
    TempDir dir;
    nandhost_test::WriteFile(dir.File("img"), TestImage(2, 0));
    const json r = RunScheme(dir, {"--image", dir.File("img"), "--scheme", id, "--bad", "2:1",
                                   "--dump", dir.File("out"), "program", "verify"});
    ExpectAllPassed(r);
    for (const uint32_t block : {2046u, 2047u}) {
      const std::string file = ReadFile(BlockFile(dir.File("out"), 1, block));
      ASSERT_EQ(file.size(), 64u * 4224) << block;
      EXPECT_EQ(file.substr(0, 8), std::string("\xC0\xDB\x77\x95\x5C\x7A\x2C\xF7")) << block;
      // Copy marker at flash offset 14: 0x0000 in the lower block.
      EXPECT_EQ(static_cast<unsigned char>(file[14]), block == 2046 ? 0x00 : 0xFF);
      EXPECT_EQ(file.substr(4224), std::string(63u * 4224, '\xFF')) << block;
      const std::string spare = file.substr(4096, 128);
      // The scheme with the six-byte code fills flash spare bytes 40 to 87.
      const bool coded = std::string(id) == "142";
      EXPECT_EQ(spare.substr(88), std::string(40, '\xFF'));
      EXPECT_EQ(spare.substr(40, 48) != std::string(48, '\xFF'), coded);
      // The 4.1 scheme's status byte lands in flash spare byte 6 (dump byte 7).
      EXPECT_EQ(static_cast<unsigned char>(spare[7]), std::string(id) == "210" ? 0x0F : 0xFF);
    }
  }
}

TEST(FsRun, SchemesThatRefuseTheDevicesGeometry) {
  struct Case {
    const char* id;
    std::vector<std::string> args;
    const char* text;
  } const cases[] = {
      {"111", {"program"}, "PocketMory flag page 126 needs 127 pages per block, the device has 64"},
      {"208", {"program"}, "Page size note supported yet!\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    TempDir dir;
    nandhost_test::WriteFile(dir.File("img"), TestImage(1, 0));
    std::vector<std::string> args = {"--image", dir.File("img"), "--scheme", c.id};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const json r = RunScheme(dir, args);
    ASSERT_FALSE(r["error"].is_null());
    EXPECT_EQ(r["error"]["code"], 553);
    EXPECT_EQ(r["error"]["text"], c.text);
  }
}

}  // namespace
