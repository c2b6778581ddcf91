// The XSR-style schemes' control pages on the devices after a nandhost
// program and verify.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "bbm/ecc/EccGen.h"
#include "tests/nandhost/nandhost_child.h"
#include "tests/nandhost/scheme_run_util.h"

namespace {

using json = nlohmann::json;
using nandhost_test::BlockFile;
using nandhost_test::ExpectAllPassed;
using nandhost_test::kPageBytes;
using nandhost_test::ReadFile;
using nandhost_test::RunScheme;
using nandhost_test::TempDir;
using nandhost_test::TestImage;

// Copies n bytes starting at the given offset within a page of a dumped block. Pages are
// kPageBytes apart, so an offset can also reach the spare bytes behind the data. Nothing here
// checks the range: a block shorter than page * kPageBytes + offset + n makes the iterator
// arithmetic undefined, which is why the tests assert kBlockBytes before the first call.
std::vector<uint8_t> At(const std::string& block, size_t page, size_t offset, size_t n) {
  const size_t at = page * kPageBytes + offset;
  return std::vector<uint8_t>(block.begin() + at, block.begin() + at + n);
}

// ID 28: both UPCBs and the LPCB carry their headers over the image's page
// 0, and their page 1 the block maps. Socket 1: 1995 (locked) replaced by
// 2046, 2003 (unlocked) by 2010; socket 2: 2009 and 2047 bad in the RBA.
TEST(XsrRun, Gbbm2UpcbControlPagesOnTheDevices) {
  TempDir dir;
  const std::vector<unsigned char> image = TestImage(21, 0);
  nandhost_test::WriteFile(dir.File("img"), image);
  const std::string features = std::string(NANDALG_SOURCE_DIR) + "/tests/nandhost/runs/xsr.features";
  // The 21 image blocks are logical 0 to 20, and the last three, 18 to 20, land in the two UPCBs
  // and the LPCB. That lets the checks below tell image bytes from control bytes in the same page.
  const json r = RunScheme(dir, {"--image", dir.File("img"), "--scheme", "28", "--features",
                                 features, "--range", "0-20", "--bad", "1:1995,2003", "--bad",
                                 "2:2009,2047", "--dump", dir.File("dump"), "program", "verify"});
  ExpectAllPassed(r);
  struct Expect {
    int skt;
    uint32_t upcb1, upcb2, lpcb;
    // Map bytes are a four-byte head, then low-byte-first pairs of bad block and replacement, the
    // latter counted from block 2008. D3 07 02 00 is 2003 to 2008 + 2 = 2010; CB 07 26 00 is 1995
    // to 2008 + 38 = 2046. The ninth byte, FF, shows that no second pair follows. Socket 2's bad
    // blocks get no pair; they only move the second UPCB from 2009 to 2010 and the LPCB from 2047
    // to 2046.
    std::vector<uint8_t> unlockedMap, lockedMap;
  } const sockets[] = {
      {1, 2008, 2009, 2047, {0xFE, 0xFC, 0x01, 0x00, 0xD3, 0x07, 0x02, 0x00, 0xFF},
       {0xFE, 0xFC, 0x01, 0x00, 0xCB, 0x07, 0x26, 0x00, 0xFF}},
      {2, 2008, 2010, 2046, {0xFE, 0xFC, 0x01, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
       {0xFE, 0xFC, 0x01, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
  };
  // The expected bytes from page 0 of a logical block. The logical number must stay below the
  // image's 21 blocks, as the slice is not range checked.
  const auto imagePage0 = [&](uint32_t logical, size_t offset, size_t n) {
    const size_t at = logical * nandhost_test::kBlockBytes + offset;
    return std::vector<uint8_t>(image.begin() + at, image.begin() + at + n);
  };
  for (const Expect& e : sockets) {
    SCOPED_TRACE(e.skt);
    const std::string root = dir.File("dump");
    const std::string first = ReadFile(BlockFile(root, e.skt, e.upcb1));
    const std::string second = ReadFile(BlockFile(root, e.skt, e.upcb2));
    const std::string lpcb = ReadFile(BlockFile(root, e.skt, e.lpcb));
    // A fatal check, since every At call below relies on full-size blocks.
    ASSERT_EQ(first.size(), nandhost_test::kBlockBytes);
    ASSERT_EQ(second.size(), nandhost_test::kBlockBytes);
    ASSERT_EQ(lpcb.size(), nandhost_test::kBlockBytes);
    // Block number as stored in a header, low byte first: 2009 = 0x07D9 gives D9 07.
    const auto field = [](uint32_t b) {
      return std::vector<uint8_t>{static_cast<uint8_t>(b), static_cast<uint8_t>(b >> 8)};
    };
    const std::vector<uint8_t> ulock = {'U', 'L', 'O', 'C', 'K', 'P', 'C', 'H', 1, 0};
    const std::vector<uint8_t> lock = {'L', 'O', 'C', 'K', 'P', 'C', 'H', 'D', 1, 0};
    // The header stands in both of the first two 512-byte sectors, so each is checked.
    for (size_t sector : {0u, 512u}) {
      EXPECT_EQ(At(first, 0, sector, 10), ulock);
      EXPECT_EQ(At(first, 0, sector + 10, 2), field(e.upcb2));  // names the other UPCB
      EXPECT_EQ(At(second, 0, sector + 10, 2), field(e.upcb1));
      EXPECT_EQ(At(lpcb, 0, sector, 10), lock);
      // With a single LPCB there is no partner to name, so its field holds its own block number.
      EXPECT_EQ(At(lpcb, 0, sector + 10, 2), field(e.lpcb));
    }
    // From sector 2 on, page 0 still has the image's data, so the header must not have cleared the
    // rest of the page.
    EXPECT_EQ(At(first, 0, 1024, 1024), imagePage0(18, 1024, 1024));
    EXPECT_EQ(At(second, 0, 2080, kPageBytes - 2080), imagePage0(19, 2080, kPageBytes - 2080));
    EXPECT_EQ(At(lpcb, 0, 1024, 1024), imagePage0(20, 1024, 1024));
    EXPECT_EQ(At(first, 1, 0, 9), e.unlockedMap);
    // Read from sector 1 here and from sector 0 in the first UPCB, so the two checks together
    // cover both blocks and both sectors.
    EXPECT_EQ(At(second, 1, 512, 9), e.unlockedMap);
    EXPECT_EQ(At(lpcb, 1, 0, 9), e.lockedMap);
    // Sector 2 of the LPCB's map page has the head but no pair, even on socket 1, whose locked
    // pair stands in sector 0.
    EXPECT_EQ(At(lpcb, 1, 1024, 5), (std::vector<uint8_t>{0xFE, 0xFC, 0x01, 0x00, 0xFF}));
  }
}

// The six-control-block schemes on the devices: socket 1 of each run, its
// first UPCB's and first LPCB's header pages (sectors 0 and 1 the header,
// 2 and 3 what the scheme pairs with it) and their map pages.
TEST(XsrRun, SixBlockControlPagesOnTheDevices) {
  const std::vector<uint8_t> ulock = {'U', 'L', 'O', 'C', 'K', 'P', 'C', 'H', 1, 0};
  const std::vector<uint8_t> lock = {'L', 'O', 'C', 'K', 'P', 'C', 'H', 'D', 1, 0};
  const std::vector<uint8_t> parti = {'X', 'S', 'R', 'P', 'A', 'R', 'T', 'I'};
  const std::vector<uint8_t> erased(8, 0xFF);
  struct Case {
    const char* id;
    std::vector<std::string> args;
    uint32_t blocks;
    int skt;
    uint32_t upcb, lpcb;
    // Expected bytes 10 and 11 of each header. The UPCB at 2010 names 2011 (DB 07). The LPCB at
    // 2047 names itself under scheme 77 (FF 07) but 2046 under 95 and 172 (FE 07).
    std::vector<uint8_t> upcbField, lpcbField;  // the headers' block fields
    std::vector<uint8_t> upcbPair;              // sector 2 of the UPCB's page 0
    std::vector<uint8_t> version;               // of the partition page
    std::vector<uint8_t> unlockedMap, lockedMap;
    // True where the scheme itself writes a code for each sector into the spare bytes.
    bool sectorCodes;
  };
  const std::string runs = std::string(NANDALG_SOURCE_DIR) + "/tests/nandhost/runs/";
  const std::vector<std::string> gbbm = {"--features", runs + "gbbm22.features", "--range", "0-23",
                                         "--bad", "1:1995,2003", "--text-feature", "EPIAInf1=hello"};
  // Schemes 77 and 95 share one set of arguments, so their rows differ only in the LPCB field, the
  // UPCB's sector 2 and the sector codes. Scheme 172 has block 9, the last of its ten image
  // blocks, bad on socket 2, so that socket is inspected and its locked map starts with 09 00.
  const Case cases[] = {
      {"77", gbbm, 24, 1, 2010, 2047, {0xDB, 0x07}, {0xFF, 0x07}, erased,
       {0x00, 0x10, 0x01, 0x00, 2, 0, 0, 0},
       {0xFE, 0xFC, 0x01, 0x00, 0xD3, 0x07, 0x04, 0x00},
       {0xFE, 0xFC, 0x01, 0x00, 0xCB, 0x07, 0x25, 0x00}, false},
      {"95", gbbm, 24, 1, 2010, 2047, {0xDB, 0x07}, {0xFE, 0x07},
       {0x78, 0x56, 0x34, 0x12, 0x00, 0x02, 0x00, 0x00},
       {0x00, 0x10, 0x01, 0x00, 2, 0, 0, 0},
       {0xFE, 0xFC, 0x01, 0x00, 0xD3, 0x07, 0x04, 0x00},
       {0xFE, 0xFC, 0x01, 0x00, 0xCB, 0x07, 0x25, 0x00}, true},
      {"172", {"--features", runs + "adi_xsr.features", "--bad", "2:9"}, 10, 2, 2010, 2047,
       {0xDB, 0x07}, {0xFE, 0x07}, erased, {0x00, 0x00, 0x01, 0x00, 2, 0, 0, 0},
       {0xFE, 0xFC, 0x01, 0x00, 0xFF, 0xFF, 0xFF, 0xFF},
       {0xFE, 0xFC, 0x01, 0x00, 0x09, 0x00, 0x25, 0x00}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    // A new directory for each case keeps one scheme's dump from being read as the next one's.
    TempDir dir;
    nandhost_test::WriteFile(dir.File("img"), TestImage(c.blocks, 0));
    std::vector<std::string> args = {"--image", dir.File("img"), "--scheme", c.id, "--dump",
                                     dir.File("dump")};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.insert(args.end(), {"program", "verify"});
    const json r = RunScheme(dir, args);
    ExpectAllPassed(r);
    const std::string upcb = ReadFile(BlockFile(dir.File("dump"), c.skt, c.upcb));
    const std::string lpcb = ReadFile(BlockFile(dir.File("dump"), c.skt, c.lpcb));
    ASSERT_EQ(upcb.size(), nandhost_test::kBlockBytes);
    ASSERT_EQ(lpcb.size(), nandhost_test::kBlockBytes);
    for (size_t sector : {0u, 512u}) {
      EXPECT_EQ(At(upcb, 0, sector, 10), ulock);
      EXPECT_EQ(At(upcb, 0, sector + 10, 2), c.upcbField);
      EXPECT_EQ(At(lpcb, 0, sector, 10), lock);
      EXPECT_EQ(At(lpcb, 0, sector + 10, 2), c.lpcbField);
      // Adding 1024 turns the header sectors 0 and 1 into their partners 2 and 3, which must match
      // each other as well.
      EXPECT_EQ(At(upcb, 0, 1024 + sector, 8), c.upcbPair);
      EXPECT_EQ(At(lpcb, 0, 1024 + sector, 8), parti);
      // The eight bytes right behind the XSRPARTI signature, at 1024 + 8.
      EXPECT_EQ(At(lpcb, 0, 1032 + sector, 8), c.version);
      EXPECT_EQ(At(upcb, 1, sector, 8), c.unlockedMap);
      EXPECT_EQ(At(lpcb, 1, sector, 8), c.lockedMap);
    }
    // Each spare slice at 2048 + 16k carries its sector's code, or stays
    // as the page buffer had it there (erased).
    for (uint32_t k = 0; k < 4; ++k) {
      // For k = 3 this takes data bytes 1536 to 2047, whose code is expected at 2048 + 48 + 8 =
      // 2104.
      const std::vector<uint8_t> sector = At(lpcb, 0, 512 * k, 512);
      // The result is left in the shared ecc_gen buffer, so it has to be copied out before the
      // next sector's call. Cases without sector codes ignore it and expect three FF bytes.
      EccGen3(sector.data(), true);
      const std::vector<uint8_t> code =
          c.sectorCodes ? std::vector<uint8_t>(ecc_gen, ecc_gen + 3) : std::vector<uint8_t>(3, 0xFF);
      EXPECT_EQ(At(lpcb, 0, 2048 + 16 * k + 8, 3), code) << k;
    }
  }
}

}  // namespace
