// The MediaTek file-trans schemes end to end: nandhost programs and
// verifies a file-trans image (code partitions, a file-system region, its
// allocation table) on four sockets with different bad blocks, and the
// dumped devices hold the rewritten pages with their spare areas.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "ByteOrder.h"
#include "bbm/ecc/mtk_ecc.h"
#include "tests/nandhost/nandhost_child.h"
#include "tests/nandhost/scheme_run_util.h"

namespace {

using json = nlohmann::json;
using nandhost_test::BlockFile;
using nandhost_test::ExpectAllPassed;
using nandhost_test::kBlockBytes;
using nandhost_test::kMainBytes;
using nandhost_test::kPages;
using nandhost_test::kPageBytes;
using nandhost_test::ReadFile;
using nandhost_test::RunScheme;
using nandhost_test::Socket;
using nandhost_test::TempDir;
using nandhost_test::TestImage;

struct Part {
  uint32_t start, size, flag, other, max;
};

// A features file of 16 partitions under `keys` (unused ones: Start
// 0xFFFFFFFF, the rest 0) and the extra lines.
void WriteFeatures(const std::string& path, const std::vector<Part>& parts,
                   const std::vector<std::string>& keys, const std::vector<std::string>& extra) {
  std::ofstream out(path);
  for (uint32_t i = 0; i < 16; ++i) {
    const Part p = i < parts.size() ? parts[i] : Part{0xFFFFFFFFu, 0, 0, 0, 0};
    const uint32_t values[] = {p.start, p.size, p.flag, p.other, p.max};
    for (size_t k = 0; k < keys.size(); ++k) {
      out << "MTK Partition " << i + 1 << " " << keys[k] << "=" << values[k] << "\n";
    }
  }
  for (const std::string& line : extra) out << line << "\n";
}

std::vector<unsigned char> Page(const std::string& block, uint32_t page) {
  if (block.size() < (page + 1) * kPageBytes) {
    ADD_FAILURE() << "no page " << page << " in a block file of " << block.size() << " bytes";
    return std::vector<unsigned char>(kPageBytes, 0xFF);
  }
  return std::vector<unsigned char>(block.begin() + page * kPageBytes,
                                    block.begin() + (page + 1) * kPageBytes);
}

std::vector<unsigned char> Ecc(const unsigned char* d) {
  std::vector<unsigned char> e(4);
  GetECCVal(d, e.data());
  return e;
}

// A normal page's version-1 spare: four sectors' ECC at 44 + 4i, the sum
// of the other 63 spare words in the last one.
void ExpectNormalSpare(const std::vector<unsigned char>& page) {
  const unsigned char* spare = page.data() + kMainBytes;
  for (uint32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(std::vector<unsigned char>(spare + 44 + 4 * i, spare + 48 + 4 * i),
              Ecc(page.data() + 512 * i));
  }
  uint32_t sum = 0;
  for (uint32_t w = 0; w < 63; ++w) sum += byteorder::LoadLe16(spare + 2 * w);
  EXPECT_EQ(byteorder::LoadLe16(spare + 126), sum & 0xFFFFu);
}

// Partition 1 (boot) blocks 0-1, partition 2 blocks 2-4 and partition 3
// blocks 5-7 with block tables, the file system at 10: one region, 20
// blocks (image blocks 10-29), its header block 30, the allocation table
// (0 to 19) in block 31.
std::vector<unsigned char> FileTransImage() {
  std::vector<unsigned char> image = TestImage(32, 99);
  for (uint32_t k = 0; k < 20; ++k) byteorder::StoreLe32(&image[31 * kBlockBytes + 4 * k], k);
  return image;
}

TEST(MtkRun, FileTransFormatOnFourSockets) {
  TempDir dir;
  const std::vector<unsigned char> image = FileTransImage();
  nandhost_test::WriteFile(dir.File("img"), image);
  WriteFeatures(dir.File("f"), {{0, 2, 1, 0, 0}, {2, 3, 1, 1, 0}, {5, 3, 1, 1, 0}, {10, 256, 0, 20, 0}},
                {"Start", "Size", "CodeFlag", "MFlag"}, {});
  const json r = RunScheme(dir, {"--image", dir.File("img"), "--scheme", "99", "--features",
                                 dir.File("f"), "--bad", "2:3", "--bad", "3:10", "--bad", "4:12",
                                 "--dump", dir.File("dump"), "program", "verify"});
  ExpectAllPassed(r);
  for (int skt = 1; skt <= 4; ++skt) EXPECT_EQ(Socket(r, skt)["failed"], false) << skt;
  EXPECT_EQ(Socket(r, 2)["placement"]["4"], 5);
  EXPECT_EQ(Socket(r, 2)["placement"]["7"], 8);
  // Skt3: the region's first block is bad, its header goes to 11 (below)
  // and FS block 0 to 12.
  EXPECT_EQ(Socket(r, 3)["placement"]["10"], 12);
  EXPECT_EQ(Socket(r, 4)["placement"]["11"], 13);
  EXPECT_EQ(Socket(r, 1)["placement"]["29"], 30);

  const std::string root = dir.File("dump");
  // Boot header of skt2 (bad block 3): partition 1 has two blocks, so only
  // entry 1 holds a block.
  const auto boot = Page(ReadFile(BlockFile(root, 2, 0)), 0);
  for (uint32_t k = 0; k < 8; ++k) {
    EXPECT_EQ(byteorder::LoadLe16(&boot[64 * k + 50]), 1u);
    for (uint32_t u = 2; u <= 6; ++u) EXPECT_EQ(byteorder::LoadLe16(&boot[64 * k + 48 + 2 * u]), 0u);
  }
  ExpectNormalSpare(boot);
  // Partition 2's block table in page 0 of its first block: Size entries
  // from the block after its first, blocks 3 to 5 of skt2 at 4 to 6; its
  // record page in the last page.
  const std::string part2 = ReadFile(BlockFile(root, 2, 2));
  const auto table = Page(part2, 0);
  EXPECT_EQ(byteorder::LoadLe32(&table[0]), 4u);
  EXPECT_EQ(byteorder::LoadLe32(&table[4]), 5u);
  EXPECT_EQ(byteorder::LoadLe32(&table[8]), 6u);
  EXPECT_EQ(table[12], image[2 * kBlockBytes + 12]);
  ExpectNormalSpare(table);
  const auto record = Page(part2, 63);
  EXPECT_EQ(byteorder::LoadLe32(&record[8]), 2u);   // partition 2 at 2
  EXPECT_EQ(byteorder::LoadLe32(&record[24]), 6u);  // partition 3 at 6 in skt2
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&record[12]), 4), "ENFB");
  EXPECT_EQ(byteorder::LoadLe16(&record[160]), 2u);
  // Skt3's region header: one bad block, so 13 at 64, 320 and spare 4-7.
  const auto header = Page(ReadFile(BlockFile(root, 3, 11)), 0);
  EXPECT_EQ(byteorder::LoadLe32(&header[64]), 13u);
  EXPECT_EQ(byteorder::LoadLe32(&header[320]), 13u);
  EXPECT_EQ(byteorder::LoadLe32(&header[kMainBytes + 4]), 13u);
  EXPECT_EQ(std::vector<unsigned char>(&header[kMainBytes + 8], &header[kMainBytes + 12]),
            Ecc(header.data()));
  // The allocation table block is not programmed.
  FILE* f = std::fopen(BlockFile(root, 1, 31).c_str(), "rb");
  EXPECT_EQ(f, nullptr);
  if (f != nullptr) std::fclose(f);
}

// FDM 4.5 with budgets and the version-2 spare: the FOTA header, the
// partition table and the record page in partition 2's first block.
TEST(MtkRun, Fdm45FotaPagesOnFourSockets) {
  TempDir dir;
  const std::vector<unsigned char> image = TestImage(21, 157);
  nandhost_test::WriteFile(dir.File("img"), image);
  WriteFeatures(dir.File("f"),
                {{0, 2, 1, 0, 0}, {2, 3, 1, 0, 0}, {5, 3, 1, 1, 6}, {14, 2, 1, 2, 0},
                 {20, 256, 0, 0, 0}},
                {"Start", "Size", "CodeFlag", "MRFlag", "Max blocks"},
                {"Version=2", "Feature set=0"});
  const json r = RunScheme(dir, {"--image", dir.File("img"), "--scheme", "157", "--features",
                                 dir.File("f"), "--bad", "2:1", "--bad", "4:1,2", "--dump",
                                 dir.File("dump"), "program", "verify"});
  ExpectAllPassed(r);
  // Skt4 (bad 1 and 2): partition 2 at 4, partition 3 at 7 to 9, partition
  // 4 six blocks after partition 3's start, at 13.
  const std::string block = ReadFile(nandhost_test::BlockFile(dir.File("dump"), 4, 4));
  const auto fota = Page(block, 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(fota.data()), 31),
            "MTK_FOTA_SUPER_BLOCK_HEADER_V01");
  EXPECT_TRUE(std::equal(fota.begin() + 31, fota.end(), image.begin() + 2 * kBlockBytes + 31));
  const auto table = Page(block, 1);
  EXPECT_EQ(byteorder::LoadLe32(&table[4]), 2u);
  const uint32_t records[] = {7, 9, 12, 13, 14, 14};
  for (uint32_t k = 0; k < 6; ++k) EXPECT_EQ(byteorder::LoadLe32(&table[8 + 4 * k]), records[k]);
  uint32_t sum = 0;
  for (uint32_t at = 0; at < 268; at += 4) sum += byteorder::LoadLe32(&table[at]);
  EXPECT_EQ(byteorder::LoadLe32(&table[268]), sum);
  // Version 2 on 2048-word pages: four sectors, their halves' three-byte
  // codes at 16i + 8 and 16i + 11 of the spare.
  for (uint32_t i = 0; i < 4; ++i) {
    unsigned char e[3];
    make_ecc_256_ECC2(e, &table[512 * i]);
    EXPECT_TRUE(std::equal(e, e + 3, &table[kMainBytes + 16 * i + 8]));
    make_ecc_256_ECC2(e, &table[512 * i + 256]);
    EXPECT_TRUE(std::equal(e, e + 3, &table[kMainBytes + 16 * i + 11]));
  }
  const auto record = Page(block, 2);
  EXPECT_EQ(byteorder::LoadLe32(&record[8]), 7u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&record[28]), 4), "RESB");
  EXPECT_EQ(byteorder::LoadLe32(&record[160]), 2u);
}

// ---- MTK WCT ------------------------------------------------------------------

// The device byte stream of a page as the dump holds it (16-bit words high
// byte first, the stream's pairs exchanged).
std::vector<unsigned char> Stream(const std::vector<unsigned char>& page) {
  std::vector<unsigned char> out(page.size());
  for (size_t i = 0; i < page.size(); ++i) out[i] = page[i ^ 1];
  return out;
}

// A little-endian u32 of the device stream at image offset `at` (or at a
// main-area position).
void PutStreamWord(std::vector<unsigned char>& image, uint64_t at, uint32_t v, bool mainArea) {
  for (uint32_t j = 0; j < 4; ++j) {
    const uint64_t pos = at + j;
    const uint64_t o = mainArea ? pos + (pos / kMainBytes) * (kPageBytes - kMainBytes) : pos;
    image[o ^ 1] = static_cast<unsigned char>(v >> (8 * j));
  }
}

void PutRegion(std::vector<unsigned char>& image, uint32_t block, uint32_t data,
               uint32_t tableBytes, const std::vector<uint32_t>& entries) {
  const uint64_t at = uint64_t{block} * kBlockBytes;
  const uint32_t words[8] = {0, 1, static_cast<uint32_t>(entries.size()), data, 0, data, 0,
                             tableBytes};
  for (uint32_t k = 0; k < 8; ++k) PutStreamWord(image, at + 4 * k, words[k], false);
  for (size_t k = 0; k < entries.size(); ++k) PutStreamWord(image, at + 48 + 4 * k, entries[k], false);
}

// FMD 5, feature mode 2: partitions 0 (0-1), 1 (2, the FOTA block), 2 (3-4,
// block table); a disk of 20 blocks at 10 in two regions of one group
// (mapping tables at 10 and 20, nine data blocks each, three reserved
// entries); the code block list at block 30.
TEST(MtkRun, WctFmd5OnFourSockets) {
  TempDir dir;
  std::vector<unsigned char> image = TestImage(31, 178);
  const uint32_t list = 30 * kPages * kMainBytes;
  PutStreamWord(image, list, 20, true);
  for (uint32_t k = 0; k < 100; ++k) PutStreamWord(image, list + 4 + 4 * k, k, true);
  for (uint32_t r = 0; r < 2; ++r) {
    std::vector<uint32_t> entries;
    const uint32_t base = 10 + 12 * r;
    for (uint32_t i = 0; i < 9; ++i) entries.push_back((base + 1 + i) << 8);
    for (uint32_t b : {base + 10, base + 11, base}) entries.push_back(b << 8);
    PutRegion(image, 10 + 10 * r, 9, r == 0 ? 2048 : 16, entries);
  }
  nandhost_test::WriteFile(dir.File("img"), image);
  // The header spare of 4096-byte pages keeps its code in spare word 0,
  // where the engine would take it for a bad-block mark.
  WriteFeatures(dir.File("f"), {}, {},
                {"Check BB Marker In DataFile=0", "Max Partitions=3", "Feature set=2",
                 "FMD Version=0x500",
                 "FielSystem Start Block=10", "FielSystem Start Physical Block=10",
                 "Map Table Offset=" + std::to_string(list), "MTK Partition 0 Start=0",
                 "MTK Partition 0 Size=2", "MTK Partition 1 Start=2", "MTK Partition 1 Size=1",
                 "MTK Partition 2 Start=3", "MTK Partition 2 Size=2",
                 "MTK Partition 2 Attribute=1"});
  const json r = RunScheme(dir, {"--image", dir.File("img"), "--scheme", "178", "--features",
                                 dir.File("f"), "--bad", "2:12", "--bad", "3:10", "--bad", "4:1",
                                 "--dump", dir.File("dump"), "program", "verify"});
  ExpectAllPassed(r);
  for (int skt = 1; skt <= 4; ++skt) EXPECT_EQ(Socket(r, skt)["failed"], false) << skt;
  EXPECT_EQ(Socket(r, 1)["placement"]["11"], 11);
  EXPECT_EQ(Socket(r, 2)["placement"]["12"], 20);  // entry 1 bad: reserved entry 9
  EXPECT_EQ(Socket(r, 4)["placement"]["1"], 2);
  const std::string root = dir.File("dump");
  // Skt2's mapping table of region 0 (in block 10): slot 9 for data block 1
  // and next slot 10 at 2048 - 16.
  const auto table = Stream(Page(ReadFile(BlockFile(root, 2, 10)), 0));
  EXPECT_EQ(byteorder::LoadLe16(&table[2]), 9u);
  EXPECT_EQ(byteorder::LoadLe16(&table[2032]), 10u);
  // Skt3's table block 10 is bad: the next lower group-0 entry, 21.
  const auto table3 = Stream(Page(ReadFile(BlockFile(root, 3, 21)), 0));
  EXPECT_EQ(byteorder::LoadLe16(&table3[2]), byteorder::LoadLe16(&Stream(Page(
                                                   nandhost_test::ImageBlock(image, 10), 0))[2]));
  // The FOTA block of skt1: the signature in the device stream, then the
  // partition table (count 1, partition 2 at its list indices 3 and 4).
  const std::string fota = ReadFile(BlockFile(root, 1, 2));
  const auto header = Stream(Page(fota, 0));
  EXPECT_EQ(std::string(header.begin(), header.begin() + 31), "MTK_FOTA_SUPER_BLOCK_HEADER_V01");
  const auto space = Stream(Page(fota, 1));
  EXPECT_EQ(byteorder::LoadLe32(&space[4]), 1u);
  EXPECT_EQ(byteorder::LoadLe32(&space[8]), 3u);
  EXPECT_EQ(byteorder::LoadLe32(&space[12]), 4u);
}

// FMD 4, feature mode 3: partitions 0 (0-1) and 1 (2-3, the list page in
// block 2's last page); a file system of 15 blocks at 10 in one region, the
// pattern block 25, the map table at block 30 (the pattern page before it).
TEST(MtkRun, WctFmd4OnFourSockets) {
  TempDir dir;
  std::vector<unsigned char> image = TestImage(31, 4);
  const uint64_t table = 30 * kBlockBytes;
  PutStreamWord(image, table, 15, false);
  for (uint32_t k = 0; k < 15; ++k) PutStreamWord(image, table + 4 + 4 * k, k, false);
  nandhost_test::WriteFile(dir.File("img"), image);
  WriteFeatures(dir.File("f"), {}, {},
                {"Check BB Marker In DataFile=0", "Max Partitions=2", "Feature set=3",
                 "FielSystem Start Block=10",
                 "FielSystem Start Physical Block=10", "FileSystem Physical number of Blocks=256",
                 "Map Table Offset=" + std::to_string(table), "MTK Partition 0 Start=0",
                 "MTK Partition 0 Size=2", "MTK Partition 1 Start=2", "MTK Partition 1 Size=2"});
  const json r = RunScheme(dir, {"--image", dir.File("img"), "--scheme", "178", "--features",
                                 dir.File("f"), "--bad", "2:10", "--bad", "4:3", "--dump",
                                 dir.File("dump"), "program", "verify"});
  ExpectAllPassed(r);
  EXPECT_EQ(Socket(r, 2)["placement"]["10"], 12);
  EXPECT_EQ(Socket(r, 1)["placement"]["24"], 25);
  EXPECT_EQ(Socket(r, 4)["placement"]["3"], 4);
  const std::string root = dir.File("dump");
  // Skt2: the region's first block is bad, the pattern page goes to 11.
  const auto pattern = Stream(Page(ReadFile(BlockFile(root, 2, 11)), 0));
  const auto source = Stream(Page(nandhost_test::ImageBlock(image, 29), 63));
  EXPECT_EQ(byteorder::LoadLe32(&pattern[64]), 13u);
  EXPECT_EQ(byteorder::LoadLe32(&pattern[320]), 13u);
  EXPECT_EQ(pattern[100], source[100]);
  EXPECT_EQ(byteorder::LoadLe32(&pattern[kMainBytes + 12]), 13u);
  EXPECT_EQ(std::vector<unsigned char>(&pattern[kMainBytes], &pattern[kMainBytes + 4]),
            Ecc(pattern.data()));
  // Skt1's list page: partition 1 at 2, count N - 1.
  const auto listPage = Stream(Page(ReadFile(BlockFile(root, 1, 2)), 63));
  EXPECT_EQ(byteorder::LoadLe32(&listPage[8]), 2u);
  EXPECT_EQ(byteorder::LoadLe32(&listPage[160]), 1u);
}

}  // namespace
