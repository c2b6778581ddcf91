// Scheme 183: block pairs skipped around bad blocks, the free pairs at the
// device end, and the pair map written into the table blocks' image pages
// with the 13-byte BCH code of every sector changed.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bbm/ecc/Ecc13BBch.h"
#include "tests/bbm/bbm_test_util.h"
#include "tests/bbm/partition/partition_test_util.h"

namespace bbmtest {
namespace {

constexpr uint32_t kId = 183;

// 4096 blocks of 128 pages of 4096 + 128 bytes (8-bit), the image up to the
// last table block.
SchemeGeometry Device() {
  SchemeGeometry g;
  g.dev_blocks = 4096;
  g.image_blocks = 72;
  g.pages_per_blk = 128;
  g.page_size = 4096;
  g.spare_size = 128;
  g.dev_width = 8;
  return g;
}

std::string Hex(const unsigned char* p, size_t n) {
  static const char* const kDigits = "0123456789abcdef";
  std::string out;
  for (size_t k = 0; k < n; ++k) {
    out += kDigits[p[k] >> 4];
    out += kDigits[p[k] & 0xF];
  }
  return out;
}

// The sector's code as stored after its 3 covered spare bytes.
std::vector<unsigned char> StoredCode(const unsigned char* page, uint32_t k) {
  return std::vector<unsigned char>(page + 4096 + 16 * k + 3, page + 4096 + 16 * k + 16);
}

std::vector<unsigned char> Code(const unsigned char* page, uint32_t k) {
  unsigned char in[515], ecc[13];
  std::memcpy(in, page + 512 * k, 512);
  std::memcpy(in + 512, page + 4096 + 16 * k, 3);
  Ecc_13B_BCH(in, ecc, 515);
  return std::vector<unsigned char>(ecc, ecc + 13);
}

TEST(SkipPartitionTable, PairsAndTheTablePagesOfTheWorkedExample) {
  ExpectRegistered(kId, "Skip in Partitions with Table", "BBMgr_Skip_Partition_Table");
  SchemeHarness h(Device());
  BadBlockMgr& s = h.Create(kId);
  std::string log;
  for (const std::string& line : h.EventLog()) log += line;
  EXPECT_NE(log.find("Partition 1 nStart Block = 0x40, Length = 0xec0, Free Block Num = 0xD0, "
                     "Data Start block = 0x70"),
            std::string::npos);
  EXPECT_EQ(FlagTrace(h), (std::vector<std::string>{"0-63:0", "|"}));
  EXPECT_EQ(s.NumBlocksProgGet(), 72u);
  ASSERT_FALSE(h.PowerUp({{{70, 200, 3000}, {}, {}, {}}}));
  EXPECT_TRUE(h.SocketFails().empty());
  EXPECT_EQ(h.Translate(68), (Phys{68, 68, 68, 68}));
  EXPECT_EQ(h.Translate(70), (Phys{72, 70, 70, 70}));
  EXPECT_EQ(h.Translate(71), (Phys{73, 71, 71, 71}));
  ImagePageInfo w = h.WholeImage();
  const PageData even = h.Page(64, 0, w);
  ASSERT_EQ(even.mode, BadBlockMgr::DATA_MODE_SCHEME);
  const unsigned char* p = even.data[0];
  EXPECT_EQ(Hex(p + 12, 4), "40000000");
  EXPECT_EQ(Hex(p + 1208, 4), "72000000");  // logical 112 in physical 114
  EXPECT_EQ(Hex(p + 1804, 4), "40000000");
  EXPECT_EQ(Hex(p + 3284, 4), "ba0f0000");  // 4026 good
  EXPECT_EQ(Hex(p + 3288, 4), "06000000");
  EXPECT_EQ(Hex(even.data[1] + 3284, 8), "c00f000000000000");  // 4032, none bad
  for (uint32_t k : {0u, 2u, 3u, 6u}) EXPECT_EQ(StoredCode(p, k), Code(p, k)) << k;
  // Untouched bytes are the image's, the code of sector 1 too.
  const size_t at = static_cast<size_t>(64) * 128 * h.Geometry().PageBytes();
  EXPECT_EQ(p[600], h.Image()[at + 600]);
  EXPECT_EQ(StoredCode(p, 1), std::vector<unsigned char>(&h.Image()[at + 4096 + 19],
                                                         &h.Image()[at + 4096 + 32]));
  const PageData odd = h.Page(64, 1, w);
  EXPECT_EQ(Hex(odd.data[0] + 16, 4), "72000000");
  EXPECT_EQ(StoredCode(odd.data[0], 0), Code(odd.data[0], 0));
  // The free-list page: 101 pairs (104 without bad blocks), every sector coded.
  const PageData list = h.Page(70, 86, w);
  EXPECT_EQ(Hex(list.data[0] + 2256, 4), "65000000");
  EXPECT_EQ(Hex(list.data[1] + 2256, 4), "68000000");
  for (uint32_t k = 0; k < 8; ++k) EXPECT_EQ(StoredCode(list.data[0], k), Code(list.data[0], k));
  EXPECT_EQ(h.Page(71, 88, w).mode, BadBlockMgr::DATA_MODE_IMAGE);
  EXPECT_EQ(h.Page(63, 0, w).mode, BadBlockMgr::DATA_MODE_IMAGE);
}

TEST(SkipPartitionTable, PairCountsOfTheBadList) {
  struct Case {
    std::vector<uint32_t> bad;
    uint32_t badCount;
  } const cases[] = {{{70}, 2}, {{64, 65}, 2}, {{65, 66}, 4}, {{10, 66}, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.badCount);
    SchemeHarness h(Device());
    h.Create(kId);
    ASSERT_FALSE(h.PowerUp({{c.bad, {}, {}, {}}}));
    ImagePageInfo w = h.WholeImage();
    const PageData d = h.Page(64, 0, w);
    const uint32_t good = 4096 - 64 - c.badCount;
    const unsigned char want[8] = {static_cast<unsigned char>(good & 0xFF),
                                   static_cast<unsigned char>(good >> 8), 0, 0,
                                   static_cast<unsigned char>(c.badCount), 0, 0, 0};
    EXPECT_EQ(Hex(d.data[0] + 3284, 8), Hex(want, 8));
  }
}

TEST(SkipPartitionTable, APartitionThatCannotFitFailsEverySocket) {
  SchemeHarness h(Device());
  h.SetFeature("SPWT:Table Partition Block Number", 3826);  // 64 + 3826 > 4096 - 208
  h.Create(kId);
  EXPECT_TRUE(h.PowerUp({}));  // the last fail leaves no socket
  ASSERT_EQ(h.SocketFails().size(), 4u);
  for (int skt = 4; skt >= 1; --skt) {
    EXPECT_TRUE(LogHasLine(h, "Not enough blocks in partition 1 on DUT" + std::to_string(skt) + " "));
  }
}

// On the module's device (2048 blocks of 64 pages) the table reaches past
// the device: such fields read FF FF 00 00.
TEST(SkipPartitionTable, FieldsPastTheDeviceAndRefusedLayouts) {
  SchemeGeometry g;
  g.dev_blocks = 2048;
  g.image_blocks = 72;
  {
    SchemeHarness h(g);
    h.SetFeature("SPWT:Table Partition Block Number", 100);
    h.Create(kId);
    ASSERT_FALSE(h.PowerUp({}));
    ImagePageInfo w = h.WholeImage();
    // Block 71, page pair 31: n = 127, logical 112 + 2032 and up.
    const PageData d = h.Page(71, 62, w);
    EXPECT_EQ(Hex(d.data[0] + 1208, 8), "ffff0000ffff0000");
  }
  struct Case {
    const char* name;
    uint32_t value;
  } const refused[] = {{"SPWT:Table Partition Start Block", 65},
                       {"SPWT:Free Block Numer", 207},
                       {"SPWT:Free Block Numer", 514},
                       {"SPWT:Table Partition Block Number", 0}};
  for (const Case& c : refused) {
    SCOPED_TRACE(c.name);
    SchemeHarness r(g);
    r.SetFeature(c.name, c.value);
    ExpectError(SchemeHarness::Raised([&] { r.Create(kId); }), 553,
                "Partition table layout does not fit the device.");
  }
}

}  // namespace
}  // namespace bbmtest
