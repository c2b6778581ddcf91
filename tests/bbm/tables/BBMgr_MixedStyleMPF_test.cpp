// Scheme 156: partitions by style (in place, skipped forward, skipped
// backward, in place), the table copy with its Reed-Solomon parity in every
// block of the table partition, and the table reading at power-up.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/bbm/bbm_test_util.h"
#include "tests/bbm/partition/partition_test_util.h"
#include "tests/bbm/tables/table_read_util.h"

namespace bbmtest {
namespace {

constexpr uint32_t kId = 156;

// 8-bit pages of 2048 + 64 bytes, one page per block unless asked.
SchemeGeometry Device(uint32_t blocks = 2048, uint32_t main = 2048, uint32_t pages = 1) {
  SchemeGeometry g;
  g.dev_blocks = g.image_blocks = blocks;
  g.pages_per_blk = pages;
  g.page_size = main;
  g.spare_size = main / 32;
  g.dev_width = 8;
  return g;
}

struct MixedPart {
  uint32_t start, end, length, attribute;  // attribute 0xFFFFFFFF: not set
};

void SetMixed(SchemeHarness& h, const std::vector<MixedPart>& parts) {
  for (uint32_t p = 0; p < parts.size(); ++p) {
    const std::string prefix = "QMP Partition " + std::to_string(p + 1) + " ";
    h.SetFeature(prefix + "Start", parts[p].start);
    h.SetFeature(prefix + "End", parts[p].end);
    h.SetFeature(prefix + "Length", parts[p].length);
    if (parts[p].attribute != 0xFFFFFFFFu) h.SetFeature(prefix + "Attribute", parts[p].attribute);
  }
}

std::vector<unsigned char> Bytes(const unsigned char* p, size_t n) {
  return std::vector<unsigned char>(p, p + n);
}

const std::vector<unsigned char> kErasedParity = {0x3F, 0x27, 0x56, 0xF5, 0x29,
                                                  0xD8, 0x61, 0xD9, 0x9D, 0x14};

TEST(MixedStyle, TablePartitionPagesWithTheirParity) {
  ExpectRegistered(kId, "Mixed style Multiple Partition", "BBMgr_MixedStyleMPF");
  SchemeHarness h(Device(2048, 2048, 2));
  SetMixed(h, {{0, 2039, 100, 0xFFFFFFFFu}, {2040, 2047, 8, 0xFFFF0003}});
  BadBlockMgr& s = h.Create(kId);
  EXPECT_EQ(s.BB_QueryStyle(), BBMARK_TABLE);
  EXPECT_EQ(s.BB_TableGetNumPages(), 8);  // one page per copy, eight copies
  EXPECT_TRUE(s.BBMDisturbBlankCheck());
  ASSERT_FALSE(h.PowerUp({{{}, {0, 2046}, {}, {}}}));  // block 0 fails socket 1 at the base
  ImagePageInfo w = h.WholeImage();
  const PageData d = h.Page(2047, 0, w);
  ASSERT_EQ(d.mode, BadBlockMgr::DATA_MODE_SCHEME);
  const unsigned char* t = d.data[1];
  EXPECT_EQ(t[0], 0xFC);
  EXPECT_EQ(t[511], 0xCF);
  EXPECT_EQ(Bytes(t + 1, 510), std::vector<unsigned char>(510, 0xFF));
  EXPECT_EQ(0, std::memcmp(t + 514, "Bbt0", 4));
  EXPECT_EQ(Bytes(t + 518, 10), (std::vector<unsigned char>{0xB4, 0xAB, 0x29, 0xAC, 0xC0, 0x1A,
                                                            0xF2, 0x3A, 0x0E, 0x9A}));
  EXPECT_EQ(t[528 + 512], 0x01);
  for (uint32_t j = 1; j < 4; ++j) EXPECT_EQ(Bytes(t + j * 528 + 518, 10), kErasedParity) << j;
  for (uint32_t j = 0; j < 4; ++j) EXPECT_EQ(Bytes(d.data[0] + j * 528 + 518, 10), kErasedParity);
  // The image's bytes stay where the table leaves them.
  const size_t at = 2047u * 2 * h.Geometry().PageBytes();
  EXPECT_EQ(t[513], h.Image()[at + 513]);
  EXPECT_EQ(t[528 + 514], h.Image()[at + 528 + 514]);
  // Every other copy is the mirror; page 1 is no table page.
  EXPECT_EQ(0, std::memcmp(h.Page(2040, 0, w).data[0] + 514, "1tbB", 4));
  EXPECT_EQ(h.Page(2047, 1, w).mode, BadBlockMgr::DATA_MODE_IMAGE);
  // Style 3 leaves the bad block out in its socket.
  EXPECT_EQ(h.Page(2046, 0, w).data[1], nullptr);
}

TEST(MixedStyle, EachStylePlacesItsBlocks) {
  SchemeHarness h(Device(2048, 512));
  SetMixed(h, {{0, 99, 100, 0xFFFF0000}, {100, 199, 90, 0xFFFF0001}, {1000, 2047, 10, 0xFFFF0002}});
  // (A high half of 0xFFFF: the most bad blocks by the style's rule.)
  BadBlockMgr& s = h.Create(kId);
  EXPECT_EQ(s.BB_QueryStyle(), BBMARK_TABLE);
  ASSERT_FALSE(h.PowerUp({{{50, 101, 2047}, {50}, {}, {}}}));
  EXPECT_TRUE(h.SocketFails().empty());
  EXPECT_EQ(h.Translate(50), (Phys{50, 50, 50, 50}));   // style 0: in place
  EXPECT_EQ(h.Translate(101), (Phys{102, 101, 101, 101}));  // style 1
  EXPECT_EQ(h.Translate(2047), (Phys{2046, 2047, 2047, 2047}));  // style 2
  EXPECT_EQ(h.Translate(2038), (Phys{2037, 2038, 2038, 2038}));
  ExpectErrorCode(SchemeHarness::Raised([&] { h.Translate(2037); }), 40);  // no partition
  ImagePageInfo w = h.WholeImage();
  const PageData d = h.Page(50, 0, w);
  EXPECT_EQ(d.mode, BadBlockMgr::DATA_MODE_SCHEME);
  EXPECT_EQ(d.data[0], nullptr);
  EXPECT_EQ(d.data[1], nullptr);
  EXPECT_NE(d.data[2], nullptr);
  EXPECT_EQ(s.m_dev_blocks, 2048u);
}

TEST(MixedStyle, PartitionsStoredWithoutPaddingAndTheirFlags) {
  SchemeHarness h(Device(64, 64));
  SetMixed(h, {{0, 9, 4, 0x81}, {10, 19, 4, 0xFFFFFFFFu}});
  h.Create(kId);
  // Partition 2's data start at image block 4: its window [4, 8) lies
  // below its start, so those blocks fall into no partition.
  bool found = false;
  for (const std::string& line : h.EventLog()) {
    if (line.find("Partition#1: start = 0xA, end = 0x13, length = 0x4, (datafile start = #4)") == 0)
      found = true;
  }
  EXPECT_TRUE(found);
  const auto trace = FlagTrace(h);
  EXPECT_EQ(trace.front(), "4:0");
  EXPECT_EQ(trace[trace.size() - 2], "63:0");
}

TEST(MixedStyle, TooManyBadBlocksInAPartitionFailWithReasonSeven) {
  for (uint32_t bad : {2u, 3u}) {
    SCOPED_TRACE(bad);
    SchemeHarness h(Device(64, 64));
    SetMixed(h, {{0, 9, 4, 0x00020001}, {10, 19, 4, 0xFFFFFFFFu}});
    h.Create(kId);
    std::vector<uint32_t> list = {3, 4, 5};
    list.resize(bad);
    ASSERT_FALSE(h.PowerUp({{{}, {}, list, {}}}));
    if (bad == 2) {
      EXPECT_TRUE(h.SocketFails().empty());
    } else {
      ASSERT_EQ(h.SocketFails().size(), 1u);
      EXPECT_EQ(h.SocketFails()[0].op, 7u);
      EXPECT_EQ(h.SocketFails()[0].dutMask, 4u);
      EXPECT_TRUE(LogHasLine(
          h, "There are too many bad blocks(3) in partition#0 on DUT2, only #2 BB allowed"));
    }
  }
}

TEST(MixedStyle, HostOperationThreeExchangesBlockZeroAndTheTableBlock) {
  SchemeHarness h(Device(64, 512, 2));
  SetMixed(h, {{0, 59, 10, 1}, {60, 63, 4, 3}});
  h.Create(kId);
  h.Host().SetOperationCode(3);
  ASSERT_FALSE(h.PowerUp({}));
  EXPECT_EQ(h.Translate(0), (Phys{63, 63, 63, 63}));
  EXPECT_EQ(h.Translate(63), (Phys{0, 0, 0, 0}));
  ImagePageInfo w = h.WholeImage();
  const PageData zero = h.Page(0, 1, w);
  const uint32_t pageBytes = h.Geometry().PageBytes();
  EXPECT_EQ(zero.mode, BadBlockMgr::DATA_MODE_IMAGE);
  EXPECT_EQ(Bytes(zero.data[0], pageBytes), Bytes(&h.Image()[(63u * 2 + 1) * pageBytes], pageBytes));
  EXPECT_EQ(h.Page(0, 0, w).mode, BadBlockMgr::DATA_MODE_SCHEME);  // the table page
  const PageData top = h.Page(63, 1, w);
  EXPECT_EQ(Bytes(top.data[0], pageBytes), Bytes(&h.Image()[pageBytes], pageBytes));
}

TEST(MixedStyle, TablesReadBackOnlyWhenEveryPageOfACopyPassed) {
  // 4096 blocks on 512-byte pages: two pages a copy, one sector a page.
  SchemeHarness h(Device(4096, 512, 2));
  SetMixed(h, {{0, 4093, 10, 0xFFFF0001}, {4094, 4095, 2, 0xFFFF0002}});
  BadBlockMgr& s = h.Create(kId);
  EXPECT_EQ(s.BB_TableGetNumPages(), 4);
  ASSERT_FALSE(h.PowerUp({{{7, 3000}, {}, {}, {}}}));
  ImagePageInfo w = h.WholeImage();
  Devices devices;
  const auto words = [&](uint32_t block, uint32_t page) {
    return BusWords(h, h.Page(block, page, w).data[0]);
  };
  devices[0][{4094, 0}] = words(4094, 0);
  std::vector<uint16_t> broken = words(4094, 1);
  broken[3] ^= 0x0001;  // a body byte no longer matches its parity
  devices[0][{4094, 1}] = broken;
  h.SetActiveSockets(0x1);
  EXPECT_EQ(ReadTables(h, devices).first, 0);
  devices[0][{4095, 1}] = words(4095, 1);  // page 1 passes in the other copy
  const auto [answer, info] = ReadTables(h, devices);
  EXPECT_EQ(answer, 1);
  EXPECT_EQ(info[7], 0x01);
  EXPECT_EQ(info[3000], 0x01);
  EXPECT_EQ(info[8], 0x00);
  // A page without its signature adds nothing.
  std::vector<uint16_t> unsigned0 = words(4094, 0);
  unsigned0[514] = 0xFF00;
  Devices onlyUnsigned;
  onlyUnsigned[0][{4094, 0}] = unsigned0;
  onlyUnsigned[0][{4095, 1}] = words(4095, 1);
  const auto [none, info2] = ReadTables(h, onlyUnsigned);
  EXPECT_EQ(none, 0);
  EXPECT_EQ(info2[7], 0xAA);  // not copied
}

TEST(MixedStyle, RefusedLayouts) {
  struct Case {
    std::vector<MixedPart> parts;
    const char* text;
  } const cases[] = {
      {{{0, 2048, 4, 1}}, "Partition End Address exceeds device size."},
      {{{10, 9, 1, 1}}, "Partition Start address exceeds end address."},
      {{{0, 9, 11, 1}}, "Partition Length exceeds partition size."},
      {{{0, 9, 4, 3}}, "Bad-block table does not fit the device."},  // 130-byte pages
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    SchemeHarness h(Device(2048, 64));
    SetMixed(h, c.parts);
    ExpectError(SchemeHarness::Raised([&] { h.Create(kId); }), 553, c.text);
  }
  // A partition without length is not used: nothing to check.
  SchemeHarness h(Device(2048, 64));
  SetMixed(h, {{0, 5000, 0, 1}});
  ExpectNoError(SchemeHarness::Raised([&] { h.Create(kId); }));
  EXPECT_EQ(h.Scheme().BB_QueryStyle(), BBMARK_DEFAULT);
  EXPECT_EQ(h.DestructorOutput(), "BBMgr_MixedStyleMPF: dtor\nBadBlockMgr: dtor\n");
}

}  // namespace
}  // namespace bbmtest
