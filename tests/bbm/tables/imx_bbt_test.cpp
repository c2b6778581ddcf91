// Schemes 173 and 220: partitions skipped around bad blocks but for the
// last, the table block on the highest good block of the last partition,
// the table page each builds, and the table reading at power-up.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

#include "tests/bbm/bbm_test_util.h"
#include "tests/bbm/partition/partition_test_util.h"
#include "tests/bbm/tables/table_read_util.h"

namespace bbmtest {
namespace {

constexpr uint32_t kEcc = 173;
constexpr uint32_t kImx35 = 220;

// One page per block of 2048 + 64 bytes (8-bit) or words (16-bit).
SchemeGeometry Device(uint8_t width = 8, uint32_t blocks = 2048, uint32_t mainUnits = 2048) {
  SchemeGeometry g;
  g.dev_blocks = g.image_blocks = blocks;
  g.pages_per_blk = 1;
  g.page_size = mainUnits;
  g.spare_size = mainUnits / 32;
  g.dev_width = width;
  return g;
}

std::vector<unsigned char> Bytes(const unsigned char* p, size_t n) {
  return std::vector<unsigned char>(p, p + n);
}

// The image's page 0 of the table block begins with the signature the
// scheme demands.
void MarkImageTable(SchemeHarness& h) {
  std::vector<unsigned char>& image = h.Image();
  const size_t at = static_cast<size_t>(h.Geometry().dev_blocks - 1) * h.Geometry().PageBytes();
  std::memcpy(&image[at], "Bbt0\x01\xFF", 6);
}

// Page 0 of the table block in each socket, as programmed.
std::vector<std::vector<unsigned char>> TablePages(SchemeHarness& h, uint32_t logical) {
  ImagePageInfo w = h.WholeImage();
  const PageData d = h.Page(logical, 0, w);
  EXPECT_EQ(d.mode, BadBlockMgr::DATA_MODE_SCHEME);
  std::vector<std::vector<unsigned char>> out;
  for (unsigned char* p : d.data) out.push_back(Bytes(p, h.Geometry().PageBytes()));
  return out;
}

TEST(ImxTable, EccTablePageOfAnEightBitDevice) {
  ExpectRegistered(kEcc, "Generic MPF NFC_IMX_ECC & BBT", "BBMgr_GMPF_NFC_IMX_ECC_BBT");
  SchemeHarness h(Device());
  SetPartitions(h, {{0, 1023, 100}, {2040, 2047, 2}});
  BadBlockMgr& s = h.Create(kEcc);
  EXPECT_EQ(FlagTrace(h), (std::vector<std::string>{"0-2047:0", "0-99:1", "2040-2041:1", "2047:1", "|"}));
  EXPECT_EQ(RecordOf(s, 64), Record(64, {{0, 3}}));
  EXPECT_EQ(s.GetNumBlocksPreProg(), 1);
  MarkImageTable(h);
  ASSERT_FALSE(h.PowerUp({{{0x10}, {}, {}, {}}}));
  uint32_t phys[4];
  EXPECT_EQ(s.GetPreProgBlock(0, phys), 2047);
  EXPECT_TRUE(LogHasLine(h, "GMPF_NFC_IMX_ECC- PreProgram (BB-table) Block # 2047 "));
  const auto pages = TablePages(h, 2047);
  // Socket 1: no bad block; the codes of an erased body and of "Bbt".
  const std::vector<unsigned char>& t = pages[1];
  EXPECT_EQ(Bytes(t.data(), 512), std::vector<unsigned char>(512, 0xFF));
  EXPECT_EQ(0, std::memcmp(&t[512], "Bbt0\x01\xFF", 6));
  EXPECT_EQ(Bytes(&t[518], 5), (std::vector<unsigned char>{0xFF, 0xFF, 0xFF, 0xAA, 0x01}));
  // The rest of the page is the image's.
  const std::vector<unsigned char>& image = h.Image();
  const size_t at = 2047u * h.Geometry().PageBytes();
  EXPECT_EQ(Bytes(&t[523], 100), Bytes(&image[at + 523], 100));
  // Socket 0: block 0x10 bad, byte 4 = FC; the 512-byte code changes with
  // it, the 3-byte code of the signature does not.
  EXPECT_EQ(pages[0][4], 0xFC);
  EXPECT_NE(Bytes(&pages[0][518], 3), Bytes(&t[518], 3));
  EXPECT_EQ(Bytes(&pages[0][521], 2), Bytes(&t[521], 2));
}

TEST(ImxTable, EccSixteenBitPageIsExchangedBeforeItsCodes) {
  SchemeHarness h(Device(16, 2048, 2048));
  SetPartitions(h, {{0, 1023, 100}, {2040, 2047, 2}});
  BadBlockMgr& s = h.Create(kEcc);
  EXPECT_EQ(RecordOf(s, 64), Record(64, {{0, 1}}));
  MarkImageTable(h);
  ASSERT_FALSE(h.PowerUp({}));
  const auto t = TablePages(h, 2047)[0];
  // len = 512: the signature pairs exchanged, the 3-byte code of 62 42 30.
  EXPECT_EQ(Bytes(&t[512], 6), (std::vector<unsigned char>{0x62, 0x42, 0x30, 0x74, 0xFF, 0x01}));
  EXPECT_EQ(Bytes(&t[518], 5), (std::vector<unsigned char>{0xFF, 0xFF, 0xFF, 0x6A, 0x02}));
}

TEST(ImxTable, EccImageWithoutTheSignatureStopsTheProgram) {
  SchemeHarness h(Device());
  SetPartitions(h, {{0, 1023, 100}, {2040, 2047, 2}});
  h.Create(kEcc);
  ASSERT_FALSE(h.PowerUp({}));
  ImagePageInfo w = h.WholeImage();
  ExpectError(SchemeHarness::Raised([&] { h.Page(2047, 0, w); }), 552,
              "Bbt0 Signature not found in image.bin");
  EXPECT_TRUE(LogHasLine(h, "BB-TABLE not found in image.bin - 0"));
}

// Last partition 2040-2047: blocks 2047 and 2046 bad in socket 2 put its
// table on 2045; the block 2045 had is the table's former 2047.
TEST(ImxTable, TheTableBlockGoesToTheHighestGoodBlockOfTheLastPartition) {
  for (uint32_t id : {kEcc, kImx35}) {
    SCOPED_TRACE(id);
    SchemeHarness h(Device());
    SetPartitions(h, {{0, 1023, 100}, {2040, 2047, 2}});
    h.Create(id);
    ASSERT_FALSE(h.PowerUp({{{5}, {}, {2046, 2047}, {}}}));
    EXPECT_EQ(h.Translate(2047), (Phys{2047, 2047, 2045, 2047}));
    EXPECT_EQ(h.Translate(2045), (Phys{2045, 2045, 2047, 2045}));
    EXPECT_EQ(h.Translate(2046), (Phys{2046, 2046, 2046, 2046}));  // identity, not skipped
    EXPECT_EQ(h.Translate(5), (Phys{6, 5, 5, 5}));
    EXPECT_TRUE(LogHasLine(h, "Mapped socket: 2  BB/PP-table blocks to: 2045 "));
    EXPECT_TRUE(h.SocketFails().empty());
    ExpectError(SchemeHarness::Raised([&] { h.Translate(2048); }), 552, "Wrong Block # Passed In");
  }
}

TEST(ImxTable, ALastPartitionOfOneBlockFailsTheSocket) {
  SchemeHarness h(Device());
  SetPartitions(h, {{0, 1023, 100}, {2047, 2047, 0}});
  h.Create(kEcc);
  // Every socket fails; the last fail leaves none, and power-up stops.
  EXPECT_TRUE(h.PowerUp({{{}, {2047}, {}, {}}}));
  ASSERT_EQ(h.SocketFails().size(), 4u);
  EXPECT_EQ(h.SocketFails()[1].dutMask, 2u);
  EXPECT_EQ(h.SocketFails()[1].address, 1u);
  EXPECT_EQ(h.SocketFails()[1].value, 0x4444u);
  EXPECT_TRUE(LogHasLine(h, "Too many bad (1) blocks in partition 1 on DUT3"));
}

// Programmed tables read back: socket 0's lists its bad blocks (a pair 01
// a target wrote reads bad too); socket 1 holds a fresh device and fails.
TEST(ImxTable, TablesReadBackAndAFreshDeviceAmongThemFails) {
  for (uint32_t id : {kEcc, kImx35}) {
    SCOPED_TRACE(id);
    SchemeHarness h(Device());
    SetPartitions(h, {{0, 1023, 100}, {2040, 2047, 2}});
    h.Create(id);
    MarkImageTable(h);
    ASSERT_FALSE(h.PowerUp({{{3, 2047}, {}, {}, {}}}));
    std::vector<unsigned char> page = TablePages(h, 2047)[0];
    page[0] = static_cast<unsigned char>(page[0] & 0xF7);  // block 1: 01
    Devices devices;
    devices[0][{2046, 0}] = BusWords(h, page.data());  // socket 0's table went to 2046
    h.SetActiveSockets(0x3);
    const auto [answer, info] = ReadTables(h, devices);
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(info[1], 0x01);
    EXPECT_EQ(info[3], 0x01);
    EXPECT_EQ(info[2047], 0x01);
    EXPECT_EQ(info[5], 0x00);
    ASSERT_EQ(h.SocketFails().size(), 1u);
    EXPECT_EQ(h.SocketFails()[0].dutMask, 2u);
    EXPECT_EQ(h.SocketFails()[0].address, 0x4242u);
    EXPECT_TRUE(LogHasLine(h, "Fresh and Reprogram devices are mixed 2"));
  }
}

TEST(ImxTable, NoTableOnAnyDeviceLeavesTheScanToTheEngine) {
  SchemeHarness h(Device());
  SetPartitions(h, {{0, 1023, 100}, {2040, 2047, 2}});
  h.Create(kEcc);
  EXPECT_EQ(ReadTables(h, {}).first, 0);
  EXPECT_TRUE(h.SocketFails().empty());
}

// A table that lists its own block: the debug level decides the table
// block's erase and program flags (173); 220 only ever enables them.
TEST(ImxTable, TheOwnTableBlockListedBadSetsItsFlagsByDebugLevel) {
  struct Case {
    uint32_t id, level;
    const char* line;  // null: nothing
    uint32_t flag;
  } const cases[] = {
      {kEcc, 0, nullptr, 0},
      {kEcc, 1, "BBmark found: s:4 b:2047 i:3, Disabling Erase & Program for BBTABLE block.", 0},
      {kEcc, 2, "BBmark found: s:4 b:2047 i:3, Enabling Erase & Program for BBTABLE block.", 1},
      {kImx35, 0, nullptr, 0},
      {kImx35, 1, "BBmark found: s:4 b:2047 i:3, Enabling Erase & Program for BBTABLE block.", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.id << " level " << c.level);
    SchemeHarness h(Device());
    SetPartitions(h, {{0, 1023, 100}, {2040, 2047, 2}});
    h.SetFeature("Debug Messages in Eventlog", c.level);
    h.Create(c.id);
    MarkImageTable(h);
    ASSERT_FALSE(h.PowerUp({{{2047}, {}, {}, {}}}));
    std::vector<unsigned char> page = TablePages(h, 2047)[0];
    Devices devices;
    devices[0][{2047, 0}] = BusWords(h, page.data());  // the table read from its own block
    h.SetActiveSockets(0x1);
    h.Host().ClearRecords();
    const auto [answer, info] = ReadTables(h, devices);
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(info[2047], 0x00);  // the scheme's own, not a bad block
    std::vector<std::string> flags;
    for (const sim::HostCall& call : h.Host().Calls()) {
      if (call.service == "BlockFlagSet") {
        flags.push_back(std::to_string(call.args[0]) + ":" + std::to_string(call.args[1]) + ":" +
                        std::to_string(call.args[2]));
      }
    }
    if (c.line == nullptr) {
      EXPECT_TRUE(flags.empty());
    } else {
      EXPECT_TRUE(LogHasLine(h, c.line));
      const std::string f = std::to_string(c.flag);
      EXPECT_EQ(flags, (std::vector<std::string>{"0:2047:" + f, "1:2047:" + f}));
    }
  }
}

TEST(ImxTable, Imx35TwoSectorsAndTheMirrorTable) {
  ExpectRegistered(kImx35, "Generic MPF NFC_IMX35_ECC & BBT", "BBMgr_GMPF_NFC_IMX35_BBT");
  SchemeHarness h(Device(8, 4096));
  SetPartitions(h, {{0, 1023, 100}, {4088, 4095, 4}});
  h.Create(kImx35);
  ASSERT_FALSE(h.PowerUp({{{}, {2049, 4095}, {}, {}}}));
  const std::vector<unsigned char> main = {0xC8, 0x7C, 0xA1, 0xAC, 0xF5, 0xD9, 0x62, 0xB7, 0xEB};
  const std::vector<unsigned char> mirror = {0xC8, 0x2B, 0x8B, 0xC6, 0x30, 0x9A, 0xEB, 0x9B, 0x35};
  for (uint32_t logical : {4095u, 4094u}) {
    SCOPED_TRACE(logical);
    const auto pages = TablePages(h, logical);
    const std::vector<unsigned char>& empty = pages[0];
    EXPECT_EQ(0, std::memcmp(&empty[512], logical == 4095 ? "Bbt0\x01\xFF\xFF" : "1tbB\x01\xFF\xFF", 7));
    EXPECT_EQ(Bytes(&empty[519], 9), logical == 4095 ? main : mirror);
    EXPECT_EQ(Bytes(&empty[1040], 7), std::vector<unsigned char>(7, 0xFF));
    EXPECT_EQ(Bytes(&empty[1047], 9), std::vector<unsigned char>(9, 0xFF));  // erased sector
    EXPECT_EQ(Bytes(&empty[1056], 100), std::vector<unsigned char>(100, 0xFF));
    // Socket 1: 2049 in sector 1 (byte 528), 4095 at its end (byte 1039).
    EXPECT_EQ(pages[1][528], 0xF3);
    EXPECT_EQ(pages[1][1039], 0x3F);
    EXPECT_EQ(Bytes(&pages[1][0], 512), std::vector<unsigned char>(512, 0xFF));
    EXPECT_NE(Bytes(&pages[1][1047], 9), std::vector<unsigned char>(9, 0xFF));
  }
  // Read back, blocks past 2047 come from the second sector.
  Devices devices;
  devices[1][{4094, 0}] = BusWords(h, TablePages(h, 4095)[1].data());
  devices[0][{4095, 0}] = BusWords(h, TablePages(h, 4095)[0].data());
  h.SetActiveSockets(0x3);
  const auto [answer, info] = ReadTables(h, devices);
  EXPECT_EQ(answer, 1);
  EXPECT_EQ(info[2049], 0x02);
  EXPECT_EQ(info[4095], 0x02);
}

TEST(ImxTable, Imx35WithTheImagesTablePartition) {
  SchemeHarness h(Device());
  h.SetFeature("BB-Table Partition Added", 1);
  SetPartitions(h, {{0, 1023, 100}, {2040, 2047, 4}});
  h.Create(kImx35);
  ASSERT_FALSE(h.PowerUp({{{2041}, {}, {}, {}}}));
  ImagePageInfo w = h.WholeImage();
  EXPECT_EQ(h.Page(2047, 0, w).mode, BadBlockMgr::DATA_MODE_IMAGE);
  EXPECT_EQ(h.Translate(2041), (Phys{2042, 2041, 2041, 2041}));  // skip-mapped
  EXPECT_TRUE(LogHasLine(h, "PageDataGet Blk:2047 P:0 S:2112 BBT-Partition? 1"));
}

TEST(ImxTable, RefusedLayoutsAndMarkRecords) {
  struct Case {
    uint32_t id;
    SchemeGeometry g;
    std::vector<Part> parts;
    const char* text;
  } const cases[] = {
      {kEcc, Device(), {{0, 2048, 4}}, "Partition End Address exceeds device size."},
      {kEcc, Device(), {{10, 9, 0}}, "Partition Start address exceeds end address."},
      {kEcc, Device(), {{0, 9, 11}}, "Partition Length exceeds partition size."},
      {kEcc, Device(), {{0, 9, 4}, {9, 20, 4}}, "Partition overlap."},
      {kEcc, Device(8, 4096), {{0, 9, 4}}, "Bad-block table does not fit the device."},
      {kImx35, Device(8, 8192), {{0, 9, 4}}, "Bad-block table does not fit the device."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    SchemeHarness h(c.g);
    SetPartitions(h, c.parts);
    ExpectError(SchemeHarness::Raised([&] { h.Create(c.id); }), 553, c.text);
  }
  // An 8-bit small page marks entry 5 alone; an offset is checked.
  SchemeGeometry small = Device(8, 512, 512);
  {
    SchemeHarness h(small);
    SetPartitions(h, {{0, 9, 4}});
    EXPECT_EQ(RecordOf(h.Create(kEcc), 64), Record(64, {{5, 3}}));
  }
  SchemeHarness h(small);
  SetPartitions(h, {{0, 9, 4}});
  h.SetFeature("Special BB Mark Valid", 1);
  h.SetFeature("Bad Block Marker Offset", 16);
  ExpectError(SchemeHarness::Raised([&] { h.Create(kEcc); }), 553,
              "Bad Block Marker Offset is out of range.");
}

}  // namespace
}  // namespace bbmtest
