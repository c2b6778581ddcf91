// The relocation-table and map-page schemes end to end: nandhost programs
// and verifies an image on four sockets with different bad blocks, and the
// report and the dumped devices show each scheme's placement and pages, or
// its refusal of the module's 16-bit device.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "ByteOrder.h"
#include "bbm/ecc/crc32.h"
#include "bbm/ecc/table_hamming.h"
#include "tests/nandhost/nandhost_child.h"
#include "tests/nandhost/scheme_run_util.h"

namespace {

using json = nlohmann::json;
using nandhost_test::BlockFile;
using nandhost_test::ExpectAllPassed;
using nandhost_test::kPageBytes;
using nandhost_test::ReadFile;
using nandhost_test::RunNandhost;
using nandhost_test::RunScheme;
using nandhost_test::Socket;
using nandhost_test::TempDir;
using nandhost_test::TestImage;

// The Monahans table needs 64 spare bytes per page; the module's device has
// 128, and both schemes refuse it before anything is programmed.
TEST(TablesRun, MonahansSchemesRefuseTheDevice) {
  for (const char* id : {"108", "201"}) {
    SCOPED_TRACE(id);
    TempDir dir;
    nandhost_test::WriteFile(dir.File("img"), TestImage(1, 0));
    const json r = RunScheme(dir, {"--image", dir.File("img"), "--scheme", id, "--feature",
                                   "MON: Number of Reserved blocks=16", "program"});
    ASSERT_FALSE(r["error"].is_null());
    EXPECT_EQ(r["error"]["code"], 553);
    EXPECT_EQ(r["error"]["text"], "Only Large page devices supportted by this BBM now");
    for (int skt = 1; skt <= 4; ++skt) EXPECT_TRUE(Socket(r, skt)["placement"].empty());
  }
}

// Page 0 of block 0 and of the block that receives logical 65 holds each
// socket's Voicemate2 management page: its runs and its bad-block list.
TEST(TablesRun, Voicemate2ManagementPagesOnEachDevice) {
  TempDir dir;
  nandhost_test::WriteFile(dir.File("img"), TestImage(3, 0));
  const json r = RunScheme(dir, {"--image", dir.File("img"), "--scheme", "51", "--bad", "2:1,66",
                                 "--bad", "3:2", "--dump", dir.File("dump"), "program", "verify"});
  ExpectAllPassed(r);
  const uint32_t M = 4096 * 64;
  const std::map<int, std::vector<uint32_t>> lists = {{1, {}}, {2, {1, 66}}, {3, {2}}, {4, {}}};
  for (const auto& [skt, list] : lists) {
    SCOPED_TRACE(testing::Message() << "socket " << skt);
    const uint32_t p1 = skt == 2 ? 67 : 65;
    for (uint32_t block : {0u, p1}) {
      const std::string data = ReadFile(BlockFile(dir.File("dump"), skt, block));
      ASSERT_EQ(data.size(), nandhost_test::kBlockBytes) << block;
      const auto* page = reinterpret_cast<const unsigned char*>(data.data());
      EXPECT_EQ(std::string(data, 0, 10), "Voicemate2");
      EXPECT_EQ(byteorder::LoadBe32(page + 10 + 4 * 1), 65 * M);
      EXPECT_EQ(byteorder::LoadBe32(page + 10 + 4 * 2), p1 * M);
      EXPECT_EQ(byteorder::LoadBe32(page + 10 + 4 * 16), (p1 + 14) * M);  // T
      for (size_t k = 0; k < list.size(); ++k) EXPECT_EQ(byteorder::LoadBe32(page + 256 + 4 * k), list[k] * M);
      EXPECT_EQ(page[256 + 4 * list.size()], 0xFF);
    }
  }
}

// ICERA writes each socket's bad-block bitmap into page 1 of its header
// blocks; with "bad block detection" the next power-up takes the bad
// blocks from there (a block whose mark is gone stays bad), unless a
// copy's fragment ECC does not match: then the module scans the marks.
TEST(TablesRun, IceraBitmapsAreReadBackAtTheNextPowerUp) {
  TempDir dir;
  nandhost_test::WriteFile(dir.File("img"), TestImage(6, 0));
  const std::vector<std::string> common = {"--image", dir.File("img"), "--scheme", "152", "--feature",
                                           "bad block detection=2", "--devices", dir.File("dev")};
  auto run = [&](std::vector<std::string> more) {
    std::vector<std::string> args = common;
    args.insert(args.end(), more.begin(), more.end());
    return RunScheme(dir, args);
  };
  auto badBlocks = [](const json& r, int skt) { return Socket(r, skt)["bad_blocks"]; };
  auto logHas = [](const json& r, const std::string& line) {
    const auto& log = r["event_log"];
    return std::find(log.begin(), log.end(), line) != log.end();
  };
  // Blank devices: no table to read, the marks are scanned.
  json r = run({"--bad", "2:5", "--bad", "3:20", "erase", "program", "verify"});
  ExpectAllPassed(r);
  EXPECT_TRUE(logHas(r, "Use BBMARK_DEFAULT BB mark style As error met"));
  EXPECT_EQ(badBlocks(r, 2), json({5}));

  // Block 5 of socket 2 loses its mark; the table still lists it.
  std::remove(BlockFile(dir.File("dev"), 2, 5).c_str());
  r = run({"program", "verify"});
  ExpectAllPassed(r);
  EXPECT_FALSE(logHas(r, "BB_TableAnalyzeResult ECC mismatch!"));
  EXPECT_EQ(badBlocks(r, 2), json({5}));
  EXPECT_EQ(badBlocks(r, 3), json({20}));

  // One bit of socket 3's second bitmap copy flipped: the reading fails.
  const std::string file = BlockFile(dir.File("dev"), 3, 1);
  std::string block = ReadFile(file);
  ASSERT_EQ(block.size(), nandhost_test::kBlockBytes);
  block[kPageBytes + 100] = static_cast<char>(block[kPageBytes + 100] ^ 0x01);
  nandhost_test::WriteFile(file, std::vector<unsigned char>(block.begin(), block.end()));
  r = run({"program", "verify"});
  EXPECT_TRUE(logHas(r, "BB_TableAnalyzeResult ECC mismatch!"));
  EXPECT_TRUE(logHas(r, "Use BBMARK_DEFAULT BB mark style As error met"));
  EXPECT_EQ(badBlocks(r, 2), json::array());
}

TEST(TablesRun, SkipWithMonahansEccSkipsBadBlocks) {
  TempDir dir;
  nandhost_test::WriteFile(dir.File("img"), TestImage(3, 0));
  const json r = RunScheme(dir, {"--image", dir.File("img"), "--scheme", "192", "--bad", "2:1",
                                 "--bad", "3:0,2", "program", "verify"});
  ExpectAllPassed(r);
  EXPECT_EQ(Socket(r, 1)["placement"], json({{"0", 0}, {"1", 1}, {"2", 2}}));
  EXPECT_EQ(Socket(r, 2)["placement"], json({{"0", 0}, {"1", 2}, {"2", 3}}));
  // Block 0 bad: the base check fails socket 3 alone.
  EXPECT_EQ(Socket(r, 3)["failed"], true);
  ASSERT_EQ(r["socket_failures"].size(), 1u) << r["socket_failures"];
}

// Page 15 of block 0 of every socket holds its bad-block map with the CRC
// behind the map's first 2048 bytes; the other pages are the image's.
TEST(TablesRun, PalmOneMapPageOnEachDevice) {
  TempDir dir;
  const std::vector<unsigned char> image = TestImage(2, 0);
  nandhost_test::WriteFile(dir.File("img"), image);
  const json r =
      RunScheme(dir, {"--image", dir.File("img"), "--scheme", "39", "--bad", "2:5,300", "--bad",
                      "3:1,2,3", "--dump", dir.File("dump"), "program", "verify"});
  ExpectAllPassed(r);
  EXPECT_EQ(Socket(r, 3)["failed"], true);  // three bad blocks among blocks 0 to 3
  const auto& log = r["event_log"];
  EXPECT_NE(std::find(log.begin(), log.end(), "Too many early bad blocks on Skt3"), log.end());
  const std::map<int, std::vector<uint32_t>> lists = {{1, {}}, {2, {5, 300}}, {4, {}}};
  for (const auto& [skt, list] : lists) {
    SCOPED_TRACE(testing::Message() << "socket " << skt);
    const std::string block = ReadFile(BlockFile(dir.File("dump"), skt, 0));
    ASSERT_EQ(block.size(), nandhost_test::kBlockBytes);
    const auto* page = reinterpret_cast<const unsigned char*>(block.data()) + 15 * kPageBytes;
    const unsigned char start[] = {0xCE, 0xFA, 0xAD, 0xBA};
    const unsigned char end[] = {0xAF, 0xDE, 0xFE, 0xCA};
    EXPECT_TRUE(std::equal(start, start + 4, page));
    EXPECT_EQ(byteorder::LoadLe32(page + 4), list.size());
    for (size_t i = 0; i < list.size(); ++i)
      EXPECT_EQ(byteorder::LoadLe32(page + 8 + 4 * i), list[i]);
    EXPECT_TRUE(std::equal(end, end + 4, page + 8 + 4 * list.size()));
    EXPECT_EQ(byteorder::LoadLe32(page + 2049), PalmOneMapCrc(page, 2048));
    if (list.empty()) {
      const unsigned char crc[] = {0xA0, 0x25, 0x62, 0xC5};
      EXPECT_TRUE(std::equal(crc, crc + 4, page + 2049));
    }
    for (size_t k = 2053; k < kPageBytes; ++k) {
      if (page[k] != 0xFF) {
        ADD_FAILURE() << "byte " << k << " not erased";
        break;
      }
    }
    EXPECT_TRUE(block.compare(14 * kPageBytes, kPageBytes,
                              std::string(image.begin() + 14 * kPageBytes,
                                          image.begin() + 15 * kPageBytes)) == 0);
  }
}

// Page 0 of block 0 of every socket holds its block map, low byte first
// (the stand-in host answers the word byte order with 1); bad blocks of the
// data and of the reserved area get the reserved area's good blocks from
// its bottom.
TEST(TablesRun, FileSystemStyleMapPageOnEachDevice) {
  TempDir dir;
  const std::vector<unsigned char> image = TestImage(3, 0);
  nandhost_test::WriteFile(dir.File("img"), image);
  const json r = RunScheme(dir, {"--image", dir.File("img"), "--scheme", "11", "--bad", "2:1",
                                 "--bad", "3:2,2008", "--bad", "4:0", "--dump", dir.File("dump"),
                                 "program", "verify"});
  ExpectAllPassed(r);
  // Block 0 does not hold the image's bytes, so the report leaves it out.
  EXPECT_EQ(Socket(r, 1)["placement"], json({{"1", 1}, {"2", 2}}));
  EXPECT_EQ(Socket(r, 2)["placement"], json({{"1", 2008}, {"2", 2}}));
  EXPECT_EQ(Socket(r, 3)["placement"], json({{"1", 1}, {"2", 2009}}));
  EXPECT_EQ(Socket(r, 4)["failed"], true);  // block 0 must be good
  const std::map<int, std::vector<uint16_t>> maps = {
      {1, {}}, {2, {1, 2008}}, {3, {2, 2009, 2008, 2010}}};
  for (const auto& [skt, entries] : maps) {
    SCOPED_TRACE(testing::Message() << "socket " << skt);
    const std::string block = ReadFile(BlockFile(dir.File("dump"), skt, 0));
    ASSERT_EQ(block.size(), nandhost_test::kBlockBytes);
    const auto* page = reinterpret_cast<const unsigned char*>(block.data());
    EXPECT_TRUE(std::equal(page, page + 8, image.begin()));
    for (size_t k = 0; k < entries.size(); ++k)
      EXPECT_EQ(byteorder::LoadLe16(page + 8 + 2 * k), entries[k]);
    for (size_t k = 8 + 2 * entries.size(); k < kPageBytes; ++k) {
      if (page[k] != 0xFF) {
        ADD_FAILURE() << "byte " << k << " not erased";
        break;
      }
    }
    EXPECT_TRUE(std::equal(page + kPageBytes, page + 2 * kPageBytes, image.begin() + kPageBytes));
  }
}

// Both map copies in the two lowest good reserved blocks of each socket;
// bad data blocks in good blocks from the top of the reserved area. The
// module's image range is the whole device, so logical blocks 2007 and
// 2006 stand for the map blocks; past the image they hold erased pages,
// which the host programs because the scheme flags them.
TEST(TablesRun, MtkMtdMpMapBlocksOnEachDevice) {
  TempDir dir;
  const std::vector<unsigned char> image = TestImage(6, 0);
  nandhost_test::WriteFile(dir.File("img"), image);
  const json r = RunScheme(dir, {"--image", dir.File("img"), "--scheme", "214", "--bad", "2:5",
                                 "--bad", "3:2006", "--bad", "4:2047,3", "--dump",
                                 dir.File("dump"), "program", "verify"});
  ExpectAllPassed(r);
  EXPECT_EQ(Socket(r, 2)["placement"]["5"], 2047);
  EXPECT_EQ(Socket(r, 4)["placement"]["3"], 2046);
  struct Copies {
    int skt;
    uint32_t copy1, copy0;
  } const sockets[] = {{1, 2006, 2007}, {3, 2007, 2008}};
  for (const Copies& c : sockets) {
    SCOPED_TRACE(testing::Message() << "socket " << c.skt);
    for (uint32_t copy = 0; copy < 2; ++copy) {
      const std::string block =
          ReadFile(BlockFile(dir.File("dump"), c.skt, copy == 1 ? c.copy1 : c.copy0));
      ASSERT_EQ(block.size(), nandhost_test::kBlockBytes);
      const auto* page = reinterpret_cast<const unsigned char*>(block.data());
      const unsigned char head[] = {0x0E, 0xC7, 0xB3, 0x5D};
      EXPECT_TRUE(std::equal(head, head + 4, page));
      EXPECT_EQ(page[4], copy);
      uint32_t sum = 0;
      for (uint32_t k = 0; k < 508; k += 4) sum += byteorder::LoadLe32(page + k);
      EXPECT_EQ(byteorder::LoadLe32(page + 508), sum);  // copy 0: byte 4 and the sum one less
      EXPECT_EQ(page[12 + 4 * (c.copy1 - 2006)], 0xFC);
      EXPECT_EQ(page[12 + 4 * (c.copy0 - 2006)], 0xFC);
      if (c.skt == 3) {
        EXPECT_EQ(page[12], 0xF9);  // 2006 itself bad
      }
      EXPECT_TRUE(std::all_of(page + 512, page + nandhost_test::kBlockBytes,
                              [](unsigned char b) { return b == 0xFF; }));
    }
  }
}

// The two table blocks of each socket: page 0's next replacement, page 3's
// bit mask and page 4's bad-block table in the target's byte order (each
// pair of the dumped bytes exchanged), with the parities of the first 2048
// bytes of that view in the spare area.
TEST(TablesRun, WspTrainingTableBlocksOnEachDevice) {
  TempDir dir;
  nandhost_test::WriteFile(dir.File("img"), TestImage(3, 0));
  const json r = RunScheme(
      dir, {"--image", dir.File("img"), "--scheme", "148", "--feature", "Bad Block Table Size=40",
            "--feature", "Bit Mask Table Size=256", "--bad", "2:1", "--bad", "3:2007,2047",
            "--dump", dir.File("dump"), "program", "verify"});
  ExpectAllPassed(r);
  struct Tables {
    int skt;
    uint32_t blocks[2];
    uint16_t next;
    std::vector<uint16_t> bad;  // below the reserved area
  } const sockets[] = {{1, {2047, 2046}, 2006, {}}, {2, {2047, 2046}, 2007, {1}},
                       {3, {2046, 2045}, 2006, {}}};
  for (const Tables& t : sockets) {
    for (uint32_t block : t.blocks) {
      SCOPED_TRACE(testing::Message() << "socket " << t.skt << " block " << block);
      std::string raw = ReadFile(BlockFile(dir.File("dump"), t.skt, block));
      ASSERT_EQ(raw.size(), nandhost_test::kBlockBytes);
      for (size_t k = 0; k < raw.size(); k += 2) std::swap(raw[k], raw[k + 1]);
      const auto* view = reinterpret_cast<const unsigned char*>(raw.data());
      EXPECT_EQ(byteorder::LoadLe16(view + 12), t.next);
      const unsigned char* mask = view + 3 * kPageBytes;
      for (uint32_t b = 0; b < 2048; ++b) {
        const bool bad = std::find(t.bad.begin(), t.bad.end(), b) != t.bad.end();
        ASSERT_EQ((mask[b / 8] >> (b % 8)) & 1, bad ? 0 : 1) << b;
      }
      const unsigned char* table = view + 4 * kPageBytes;
      for (size_t k = 0; k < t.bad.size(); ++k) EXPECT_EQ(byteorder::LoadLe16(table + 2 * k), t.bad[k]);
      EXPECT_EQ(table[2 * t.bad.size()], 0xFF);
      for (uint32_t page : {0u, 3u, 4u}) {
        const unsigned char* p = view + page * kPageBytes;
        for (uint32_t c = 0; c < 8; ++c) {
          const unsigned char* out = p + 4096 + 16 * (c / 2) + 8 + 4 * (c % 2);
          EXPECT_EQ(byteorder::LoadLe16(out), calculate_ecc1(p + 256 * c)) << page << " " << c;
          EXPECT_EQ(byteorder::LoadLe16(out + 2), calculate_ecc2(p + 256 * c)) << page << " " << c;
        }
      }
    }
  }
}

// The image one page early in its blocks, a bad block's image in the good
// block below the BBFI block, and the BBFI block (logical block 2007, past
// the image: a second run over the same devices programs it) with the
// image's first page and the table.
TEST(TablesRun, SamsungWinCeBbfiBlockOnEachDevice) {
  TempDir dir;
  const std::vector<unsigned char> image = TestImage(3, 0);
  nandhost_test::WriteFile(dir.File("img"), image);
  const std::vector<std::string> common = {"--image",  dir.File("img"), "--scheme", "16",
                                           "--bad",    "2:1",           "--bad",    "3:2047",
                                           "--devices", dir.File("dev")};
  std::vector<std::string> first = common;
  first.insert(first.end(), {"program", "verify"});
  ExpectAllPassed(RunScheme(dir, first));
  std::vector<std::string> second = common;
  second.insert(second.end(), {"--range", "2007-2007", "program", "verify"});
  ExpectAllPassed(RunScheme(dir, second));

  auto block = [&](int skt, uint32_t b) {
    const std::string raw = ReadFile(BlockFile(dir.File("dev"), skt, b));
    EXPECT_EQ(raw.size(), nandhost_test::kBlockBytes) << skt << " " << b;
    return raw;
  };
  auto imagePage = [&](uint32_t page) {
    return std::string(image.begin() + page * kPageBytes, image.begin() + (page + 1) * kPageBytes);
  };
  // Page p of physical block 0 holds image page p + 1.
  EXPECT_EQ(block(1, 0).substr(0, kPageBytes), imagePage(1));
  EXPECT_EQ(block(2, 2046).substr(0, kPageBytes), imagePage(64 + 1));
  EXPECT_EQ(block(2, 0).substr(63 * kPageBytes, kPageBytes), imagePage(64));
  struct Bbfi {
    int skt;
    uint32_t block;
    uint16_t count;
    uint32_t bad, replacement;
  } const sockets[] = {{1, 2047, 0, 0, 0}, {2, 2047, 1, 1, 2046}, {3, 2046, 2, 2047, 2045}};
  for (const Bbfi& b : sockets) {
    SCOPED_TRACE(testing::Message() << "socket " << b.skt);
    const std::string raw = block(b.skt, b.block);
    EXPECT_EQ(raw.substr(0, kPageBytes), imagePage(0));
    const auto* table = reinterpret_cast<const unsigned char*>(raw.data()) + kPageBytes;
    EXPECT_EQ(byteorder::LoadLe16(table), b.count);
    if (b.count != 0) {
      const uint32_t at = b.bad == 2047 ? kPageBytes : 2 + 2 * b.bad;
      EXPECT_EQ(byteorder::LoadLe16(table + at), b.replacement);
    }
    EXPECT_EQ(byteorder::LoadLe16(table + 2 + 2 * 5), 0xFFFF);
  }
}

// The five table blocks of each socket in its highest good blocks: the
// two-bit table (bus words, upper byte first) in the first three, the map
// in the last two, each page 0 with its marker and zero byte, each table
// page with its ECC pairs. The mark record tests the upper byte of spare
// word 0 only (the zero byte is its lower half).
TEST(TablesRun, MotorolaNandTableBlocksOnEachDevice) {
  TempDir dir;
  nandhost_test::WriteFile(dir.File("img"), TestImage(3, 0));
  const json r = RunScheme(dir, {"--image", dir.File("img"), "--scheme", "174", "--feature",
                                 "Special BB Mark Valid=1", "--feature", "Bad Block Mark Masks=2",
                                 "--bad", "2:1",
                                 "--bad", "3:2047", "--dump", dir.File("dump"), "program",
                                 "verify"});
  ExpectAllPassed(r);
  const char* markers[5] = {"fN0i", "bB0t", "t1Bb", "bB0m", "m1Bb"};
  struct Tables {
    int skt;
    uint32_t top;            // physical block of logical 2003
    std::vector<uint32_t> bad;
    int mapped;              // the one bad block with a map entry, or -1
  } const sockets[] = {{1, 2047, {}, -1}, {2, 2047, {1}, 1}, {3, 2046, {2047}, -1}};
  for (const Tables& t : sockets) {
    for (uint32_t k = 0; k < 5; ++k) {
      SCOPED_TRACE(testing::Message() << "socket " << t.skt << " table block " << k);
      const std::string raw = ReadFile(BlockFile(dir.File("dump"), t.skt, t.top - k));
      ASSERT_EQ(raw.size(), nandhost_test::kBlockBytes);
      const auto* p = reinterpret_cast<const unsigned char*>(raw.data());
      EXPECT_EQ(raw.substr(kPageBytes - 4, 4), markers[k]);
      EXPECT_EQ(p[4096 + 1], 0x00);
      for (uint32_t q = 0; q < 4; ++q) {
        unsigned char e[3], f[3];
        ECC_Hamming_3BYTE(p + 1024 * q, e, 2);
        ECC_Hamming_3BYTE(p + 1024 * q + 512, f, 2);
        const unsigned char six[6] = {e[1], e[0], f[0], e[2], f[2], f[1]};
        EXPECT_TRUE(std::equal(six, six + 6, p + 4096 + 40 + 6 * q)) << q;
      }
      for (uint32_t b = 0; b < 2048 && k < 3; ++b) {
        const bool bad = std::find(t.bad.begin(), t.bad.end(), b) != t.bad.end();
        const uint16_t word = byteorder::LoadBe16(p + 2 * (b / 8));
        ASSERT_EQ((word >> (2 * (b % 8))) & 3, bad ? 0 : 3) << b;
      }
      if (k >= 3) {
        for (uint32_t b = 0; b < 2048; ++b) {
          const uint32_t at = (b / 2048) * kPageBytes + 2 * (b % 2048);
          ASSERT_EQ(byteorder::LoadBe16(p + at), static_cast<int>(b) == t.mapped ? 0 : 0xFFFF) << b;
        }
      }
    }
  }
}

}  // namespace
