// "Skip_MX51" (ID 177) and "Skip_MX31" (ID 134): the DPS copies on the
// four highest good blocks, their patched fields and codes, the BADT page,
// the host flags, the mark record and the refusals.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "ByteOrder.h"
#include "bbm/ecc/Mx51Bch.h"
#include "bbm/ecc/imx_hamming.h"
#include "tests/bbm/partition/partition_test_util.h"
#include "tests/bbm/tables/table_scheme_util.h"

namespace bbmtest {
namespace {

// Builds a test image that carries a DPS structure and a BADT page, creates scheme 177 or 134 on
// it and compares what the scheme hands out with bytes worked out here. The usual path is
// PrepareImage, Create, PowerUp with one bad block list per socket, then ProgramDevices, whose
// result is compared with the image and with an expected copy of the structure. Expected copies
// start from the image and reuse the scheme's own translation, while the physical places of the
// copies are fixed constants. The image has to be prepared before Create, which already refuses a
// bad structure.
constexpr uint32_t kMx51 = 177;
constexpr uint32_t kMx31 = 134;
constexpr uint32_t D = 32;
constexpr uint32_t N = 4;
constexpr uint32_t kBadt = 20;  // named by entry 9, followed by an entry of block 0

// What differs between the two layouts when a test builds or compares a structure. Both page
// counts stay below the pages of a block, 4 of 6 for MX51 and 8 of 9 for MX31, so a copy's block
// also holds pages that belong to the image.
struct Variant {
  uint32_t id;
  uint32_t pages;  // of the structure
  uint32_t shift;  // of entries 9 to 15
};
const Variant kMx51Layout = {kMx51, 4, 26};
const Variant kMx31Layout = {kMx31, 8, 16};

// Page and spare sizes count device words, so a 16-bit part gets half the numbers but the same
// bytes per page: 2048 + 112 words are 4320 bytes, as are 4096 + 224 bytes. The byte offsets used
// in the tests therefore hold on both widths.
SchemeGeometry Geometry(uint32_t id, uint8_t width) {
  SchemeGeometry g;
  g.dev_blocks = D;
  g.image_blocks = D;
  // This allowance also fixes the last data block the tests expect: D - N - 4 = 24 for MX51 and D
  // - N - 5 = 23 for MX31.
  g.blk_bad_max = N;
  g.dev_width = width;
  const bool mx51 = id == kMx51;
  g.pages_per_blk = mx51 ? 6 : 9;
  const uint32_t main = mx51 ? 4096 : 2048;
  const uint32_t spare = mx51 ? 224 : 64;
  g.page_size = width == 8 ? main : main / 2;
  g.spare_size = width == 8 ? spare : spare / 2;
  return g;
}

// Entries lie 48 bytes apart from byte 96, and the shift carries entry 9 and later into the next
// coded section. MX51 entry 9 is at 96 + 432 + 26 = 554, in the section that starts at 538; MX31
// entry 9 is at 96 + 432 + 16 = 544, in the one that starts at 528.
uint32_t EntryOffset(const Variant& v, uint32_t l) { return 96 + 48 * l + (l >= 9 ? v.shift : 0); }

// A tag of 0xFF means an empty entry, whose block number is expected to pass through untranslated.
struct Entry {
  uint32_t tag, block;
};
// Entry 0 and 1 tagged, 9 tagged (the BADT block), 15 empty with a block.
Entry EntryOf(uint32_t l) {
  // Entry 15 is empty but holds block 9, so a translation of empty entries would show up. The
  // zeros of the default case could not reveal it, because no list in kBad moves block 0.
  switch (l) {
    case 0: return {1, 2};
    case 1: return {7, 3};
    case 9: return {2, kBadt};
    case 15: return {0xFF, 9};
    default: return {0xFF, 0};
  }
}

// Byte offset of logical block 28 in the image, spare areas included: 28 * 6 * 4320 = 725760 for
// MX51.
size_t StructureAt(SchemeHarness& h) {
  return static_cast<size_t>(D - 4) * h.Geometry().pages_per_blk * h.Geometry().PageBytes();
}

// The image with a DPS structure at block D - 4 and "BADT" at block 20.
void PrepareImage(SchemeHarness& h, const Variant& v, bool signature = true) {
  std::vector<unsigned char>& img = h.Image();
  unsigned char* dps = img.data() + StructureAt(h);
  const unsigned char sig[4] = {0xB1, 0xB1, 0x0D, 0x40};
  // Without the signature these four bytes keep the image's own content, which the refusal test
  // needs.
  if (signature) std::memcpy(dps, sig, 4);
  // The empty entries are written too, so that no tag is left to whatever the image held before.
  for (uint32_t l = 0; l < 16; ++l) {
    byteorder::StoreLe32(dps + EntryOffset(v, l) + 4, EntryOf(l).tag);
    byteorder::StoreLe32(dps + EntryOffset(v, l) + 8, EntryOf(l).block);
  }
  const size_t badt = static_cast<size_t>(kBadt) * h.Geometry().pages_per_blk * h.Geometry().PageBytes();
  std::memcpy(img.data() + badt, "BADT", 4);
}

// One list per socket, each a different situation: no bad block; the top block, which pushes all
// four copies down by one; block 5 together with block 20, so the BADT block itself has to move;
// and blocks 1 and 2, which shift nearly all data.
const BadBlocks kBad = {{{}, {31}, {5, 20}, {1, 2}}};
// Where the last four logical blocks go, D - 4 first.
const std::vector<Phys> kTop = {{28, 27, 28, 28}, {29, 28, 29, 29}, {30, 29, 30, 30}, {31, 30, 31, 31}};

// The copy socket s should hold: the image's structure with the common
// fields and translated entries.
std::vector<uint8_t> CommonCopy(SchemeHarness& h, const Variant& v, uint32_t s) {
  const uint32_t bytes = v.pages * h.Geometry().PageBytes();
  std::vector<uint8_t> c(h.Image().begin() + StructureAt(h), h.Image().begin() + StructureAt(h) + bytes);
  // These two words differ per socket: where logical block 24 went and how many blocks are bad.
  // Socket 2, which skips blocks 5 and 20, gets 26 and 2.
  byteorder::StoreLe32(&c[52], h.Translate(D - N - 4)[s]);
  byteorder::StoreLe32(&c[68], static_cast<uint32_t>(kBad[s].size()));
  for (uint32_t l = 0; l < 16; ++l) {
    if (EntryOf(l).tag != 0xFF) byteorder::StoreLe32(&c[EntryOffset(v, l) + 8], h.Translate(EntryOf(l).block)[s]);
  }
  return c;
}

// The copy's pages as programmed in block `block` of a device.
std::vector<uint8_t> CopyIn(const Device& dev, uint32_t block, uint32_t pages) {
  std::vector<uint8_t> out;
  const auto it = dev.find(block);
  // An unprogrammed block yields an empty vector, so the caller's comparison fails with a message
  // instead of the lookup throwing.
  if (it == dev.end()) return out;
  for (uint32_t p = 0; p < pages; ++p) out.insert(out.end(), it->second[p].begin(), it->second[p].end());
  return out;
}

// Data blocks hold the image; blocks no logical block reaches stay erased.
void ExpectDataBlocks(SchemeHarness& h, const std::array<Device, 4>& dev, uint32_t lastData,
                      uint32_t structurePages) {
  for (uint32_t s = 0; s < 4; ++s) {
    SCOPED_TRACE(testing::Message() << "socket " << s);
    uint32_t blocks = 0;
    for (uint32_t L = 0; L <= lastData; ++L) {
      const uint32_t phys = h.Translate(L)[s];
      // The assertion leaves this helper, not the calling test, and keeps the lookup below from
      // throwing on a missing block.
      ASSERT_TRUE(dev[s].count(phys)) << "logical " << L;
      // Page 0 of the BADT block is rewritten for MX51, recognised here by its four structure
      // pages, and is checked separately. For MX31 that page has to equal the image like the
      // others.
      for (uint32_t p = (L == kBadt && structurePages == 4) ? 1 : 0; p < h.Geometry().pages_per_blk; ++p) {
        EXPECT_EQ(dev[s].at(phys)[p], ImagePage(h, L, p)) << "logical " << L << " page " << p;
      }
      ++blocks;
    }
    // MX51 gives 25 + 4 = 29 blocks and MX31 24 + 4 = 28. A data block that shared a block with
    // another one or with a copy would make the map smaller, so this also shows that the places
    // are distinct.
    EXPECT_EQ(dev[s].size(), blocks + 4) << "only data blocks and the four copies are written";
  }
}

TEST(SkipMx51, CopiesOnTheHighestGoodBlocksWithFieldsAndCodes) {
  for (uint8_t width : {8, 16}) {
    SCOPED_TRACE(testing::Message() << int(width) << "-bit");
    SchemeHarness h(Geometry(kMx51, width));
    PrepareImage(h, kMx51Layout);
    h.Create(kMx51);
    // False means the operation goes on; a true result would mean that it was ended.
    ASSERT_FALSE(h.PowerUp(kBad));
    for (uint32_t k = 0; k < 4; ++k) EXPECT_EQ(h.Translate(D - 4 + k), kTop[k]);
    for (uint32_t L = D - N; L < D - 4; ++L) EXPECT_EQ(h.Translate(L), (Phys{~0u, ~0u, ~0u, ~0u}));

    const auto dev = ProgramDevices(h);
    ExpectDataBlocks(h, dev, D - N - 4, 4);
    const uint32_t pb = h.Geometry().PageBytes();
    for (uint32_t s = 0; s < 4; ++s) {
      SCOPED_TRACE(testing::Message() << "socket " << s);
      std::vector<uint8_t> want = CommonCopy(h, kMx51Layout, s);
      // The words at 40, 56 and 60 are expected for MX51 alone; the MX31 test compares its copies
      // without them.
      const uint8_t f40[4] = {0x02, 0x00, 0x00, 0xCB};
      std::memcpy(&want[40], f40, 4);
      byteorder::StoreLe32(&want[56], 1);
      byteorder::StoreLe32(&want[60], 1);
      // The codes come last because they cover the patched bytes: the words up to byte 68 and
      // entries 0 and 1 lie in the first section, entry 9 in the second. Each code takes 14 bytes,
      // so the first fills 524 to 537 and the next section starts at 538.
      ECC_Skip_MX51_14BYTE(&want[0], &want[524]);
      ECC_Skip_MX51_14BYTE(&want[538], &want[1062]);
      for (uint32_t k = 0; k < 4; ++k) {
        EXPECT_EQ(CopyIn(dev[s], kTop[k][s], 4), want) << "copy " << k;
        // Pages past the structure are the image's.
        EXPECT_EQ(dev[s].at(kTop[k][s])[4], ImagePage(h, D - 4 + k, 4));
      }
      // Guards the expectation itself: the empty entry keeps 9 on every socket, although skipping
      // blocks 1 and 2 would turn it into 11 on socket 3.
      EXPECT_EQ(byteorder::LoadLe32(&want[EntryOffset(kMx51Layout, 15) + 8]), 9u);
    }

    // The BADT page: the list and its code where a socket lists blocks.
    const std::vector<uint8_t> image = ImagePage(h, kBadt, 0);
    for (uint32_t s = 0; s < 4; ++s) {
      const std::vector<uint8_t>& page = dev[s].at(h.Translate(kBadt)[s])[0];
      std::vector<uint8_t> want = image;
      // Socket 0 lists nothing and must receive the image page untouched, without a new code.
      // Socket 2 gets the count 2 at byte 4, then 5 at byte 8 and 20 at byte 12, and the code is
      // computed after that.
      if (!kBad[s].empty()) {
        byteorder::StoreLe32(&want[4], static_cast<uint32_t>(kBad[s].size()));
        for (size_t e = 0; e < kBad[s].size(); ++e) byteorder::StoreLe32(&want[8 + 4 * e], kBad[s][e]);
        ECC_Skip_MX51_14BYTE(&want[0], &want[524]);
      }
      EXPECT_EQ(page.size(), pb);
      EXPECT_EQ(page, want) << "socket " << s;
    }
  }
}

TEST(SkipMx31, CopiesCarryTheSectionCodes) {
  for (uint8_t width : {8, 16}) {
    SCOPED_TRACE(testing::Message() << int(width) << "-bit");
    SchemeHarness h(Geometry(kMx31, width));
    // Section 5 (page 1) erased in the image.
    std::memset(h.Image().data() + StructureAt(h) + 5 * 528, 0xFF, 528);
    // This writes no further than byte 844 of the structure, so section 5, bytes 2640 to 3167,
    // stays erased.
    PrepareImage(h, kMx31Layout);
    h.Create(kMx31);
    ASSERT_FALSE(h.PowerUp(kBad));
    for (uint32_t k = 0; k < 4; ++k) EXPECT_EQ(h.Translate(D - 4 + k), kTop[k]);

    const auto dev = ProgramDevices(h);
    // Passing 8 structure pages makes the helper compare page 0 of the BADT block with the image
    // as well.
    ExpectDataBlocks(h, dev, D - N - 5, 8);
    for (uint32_t s = 0; s < 4; ++s) {
      SCOPED_TRACE(testing::Message() << "socket " << s);
      std::vector<uint8_t> want = CommonCopy(h, kMx31Layout, s);
      // Twelve sections of 528 bytes are 6336 bytes, exactly the first three pages. The other five
      // pages of the copy are expected to equal the image.
      for (uint32_t k = 0; k < 12; ++k) {
        uint8_t* section = &want[528 * k];
        const uint32_t data = static_cast<uint32_t>(make_ecc_512byte(section));
        const uint32_t spare = static_cast<uint32_t>(make_ecc_3byte(section + 512));
        // Three bytes of data code and two of spare code, low byte first, go to bytes 518 to 522
        // of the section; the bytes around them keep their content.
        const uint8_t code[5] = {uint8_t(data), uint8_t(data >> 8), uint8_t(data >> 16), uint8_t(spare),
                                 uint8_t(spare >> 8)};
        std::memcpy(section + 518, code, 5);
      }
      // A fixed value that does not depend on the scheme: an erased section must yield 0xFFFFFF
      // for the data and 0x03FF for the spare bytes.
      const uint8_t erased[5] = {0xFF, 0xFF, 0xFF, 0xFF, 0x03};
      EXPECT_EQ(std::memcmp(&want[5 * 528 + 518], erased, 5), 0);
      for (uint32_t k = 0; k < 4; ++k) EXPECT_EQ(CopyIn(dev[s], kTop[k][s], 8), want) << "copy " << k;
    }
  }
}

TEST(ImxDps, HostFlags) {
  struct Case {
    uint32_t id;
    std::vector<std::string> trace;
  } const cases[] = {
      {kMx51, {"25-27:0", "29-31:1", "|"}},
      {kMx31, {"0-23:1", "24-27:0", "28-31:1", "|"}},
  };
  // The zero ranges are the gap between the last data block and the copies at 28 to 31: it starts
  // at 25 for MX51 and at 24 for MX31, which programs one block less. The whole trace is compared,
  // so an extra or missing flag call fails too.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    SchemeHarness h(Geometry(c.id, 8));
    PrepareImage(h, c.id == kMx51 ? kMx51Layout : kMx31Layout);
    h.Create(c.id);
    EXPECT_EQ(FlagTrace(h), c.trace);
  }
}

// With exactly N bad blocks Skip_MX51's last data block would fall on its
// lowest copy; Skip_MX31 programs one block less and fits.
TEST(ImxDps, TheLastDataBlockNeverSharesACopysBlock) {
  for (uint32_t id : {kMx51, kMx31}) {
    SCOPED_TRACE(id);
    SchemeHarness h(Geometry(id, 8));
    PrepareImage(h, id == kMx51 ? kMx51Layout : kMx31Layout);
    h.Create(id);
    // Blocks 1 to 4 of socket 2 shift logical block 24 to 28, which is the lowest copy's block,
    // and logical block 23 to 27, just below it.
    ASSERT_FALSE(h.PowerUp({{{}, {}, {1, 2, 3, 4}, {}}}));
    if (id == kMx51) {
      EXPECT_TRUE(LogHasLine(h, "Not enough good blocks for the DPS copies on Skt2"));
      ASSERT_EQ(h.SocketFails().size(), 1u);
      // The mask has one bit per socket: 4 is bit 2, so the other three sockets are not failed.
      EXPECT_EQ(h.SocketFails()[0].dutMask, 4u);
    } else {
      EXPECT_TRUE(h.SocketFails().empty());
      ProgramDevices(h);
    }
  }
}

TEST(SkipMx51, BadtPageWithoutItsSignatureFailsTheSocket) {
  for (int answer : {1, 0}) {
    SCOPED_TRACE(answer);
    SchemeHarness h(Geometry(kMx51, 8));
    PrepareImage(h, kMx51Layout);
    // Turns the D of "BADT" into an X; the 6 is the number of pages per block for MX51.
    h.Image()[static_cast<size_t>(kBadt) * 6 * h.Geometry().PageBytes() + 2] = 'X';
    h.Create(kMx51);
    // Sockets 0 and 2 have a list to write and so need the signature. If the answer lets the
    // operation go on, both fail; with answer 0 it ends at socket 0 and one failure is recorded.
    ASSERT_FALSE(h.PowerUp({{{7}, {}, {9}, {}}}));
    h.SetSocketFailAnswer(answer);
    ImagePageInfo w = h.WholeImage();
    const PageData p = h.Page(kBadt, 0, w);
    EXPECT_TRUE(LogHasLine(h, "BBT Signature is not correct in SKT4"));
    ASSERT_EQ(h.SocketFails().size(), answer == 0 ? 1u : 2u);
    // With the operation ended, the sockets after the first keep the image.
    const bool inImage = p.data[2] >= h.Image().data() && p.data[2] < h.Image().data() + h.Image().size();
    EXPECT_EQ(inImage, answer == 0);
  }
}

// The record has 200 words, with 15 in the last one. With "Special BB Mark Valid" at 0 the offset
// feature has no effect and word 0 alone carries a code; with 1, offset 9 adds the same code at
// word 9. The code is 3 on an 8-bit and 1 on a 16-bit device.
TEST(SkipMx51, MarkRecordIgnoresTheMaskFeature) {
  struct Case {
    uint8_t width;
    uint32_t valid, offset;
    std::vector<std::pair<uint32_t, uint16_t>> codes;
  } const cases[] = {
      {8, 0, 9, {{0, 3}}},
      {8, 1, 9, {{0, 3}, {9, 3}}},
      {16, 1, 9, {{0, 1}, {9, 1}}},
  };
  for (const Case& c : cases) {
    SchemeHarness h(Geometry(kMx51, c.width));
    PrepareImage(h, kMx51Layout);
    h.SetFeature("Special BB Mark Valid", c.valid);
    h.SetFeature("Bad Block Mark Masks", 1);
    h.SetFeature("Bad Block Marker Offset", c.offset);
    BadBlockMgr& s = h.Create(kMx51);
    ASSERT_TRUE(s.HasSpecialBBmark());
    std::vector<uint16_t> want(200, 0);
    want[199] = 15;
    for (const auto& [at, code] : c.codes) want[at] = code;
    EXPECT_EQ(std::vector<uint16_t>(s.GetSpecialBBmark(), s.GetSpecialBBmark() + 200), want);
  }
}

// Each case gets a fresh harness, runs its optional setup before Create, and expects Create to
// raise the given code and text. A null logLine means that the log is not checked.
TEST(ImxDps, Refusals) {
  struct Case {
    const char* name;
    uint32_t id;
    SchemeGeometry geometry;
    std::function<void(SchemeHarness&)> setup;
    uint32_t code;
    const char* text;
    const char* logLine;
  };
  const auto noSignature = [](SchemeHarness& h) {
    PrepareImage(h, kMx51Layout, false);
  };
  const auto entryBeyond = [](SchemeHarness& h) {
    PrepareImage(h, kMx31Layout);
    // Entry 1 is tagged, so its block has to exist; D = 32 is the first number past the valid 0 to
    // 31.
    byteorder::StoreLe32(&h.Image()[StructureAt(h) + EntryOffset(kMx31Layout, 1) + 8], D);
  };
  const auto shortImage = [](SchemeHarness& h) {
    PrepareImage(h, kMx51Layout);
    // The signature stays intact in the first four bytes, but the structure is cut off after 100,
    // and that is expected to log the same line as a wrong signature.
    h.Image().resize(StructureAt(h) + 100);
  };
  const auto offset = [](uint32_t v) {
    // The value is captured by copy because the returned function runs after this call has ended.
    return [v](SchemeHarness& h) { h.SetFeature("Bad Block Marker Offset", v); };
  };
  SchemeGeometry small = Geometry(kMx31, 8);
  // Eight blocks minus N and the four copies leave no block for data.
  small.dev_blocks = N + 4;
  const Case cases[] = {
      {"MX51 on the module's device", kMx51, SchemeGeometry(), nullptr, 40, "", nullptr},
      {"MX31 on the module's device", kMx31, SchemeGeometry(), nullptr, 40, "", nullptr},
      {"MX31 on 4096-byte pages", kMx31, Geometry(kMx51, 8), nullptr, 40, "", nullptr},
      {"no signature, logged", kMx51, Geometry(kMx51, 8), noSignature, 40, "",
       "Wrong DPS Signature in data file"},
      {"image ends in the structure", kMx51, Geometry(kMx51, 8), shortImage, 40, "",
       "Wrong DPS Signature in data file"},
      {"tagged entry beyond the device", kMx31, Geometry(kMx31, 8), entryBeyond, 40, "", nullptr},
      {"MX51 offset 2 on 2048-word pages", kMx51, Geometry(kMx51, 16), offset(2), 553,
       "Invalid setting for \"BB Marker Offset\"", nullptr},
      {"MX31 offset 1 on 1024-word pages", kMx31, Geometry(kMx31, 16), offset(1), 553,
       "Invalid setting for \"BB Marker Offset\"", nullptr},
      {"device too small", kMx31, small, nullptr, 553, "Device too small for the DPS layout.",
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SchemeHarness h(c.geometry);
    if (c.setup) c.setup(h);
    ExpectError(SchemeHarness::Raised([&] { h.Create(c.id); }), c.code, c.text);
    if (c.logLine != nullptr) {
      EXPECT_TRUE(LogHasLine(h, c.logLine));
    }
  }
}

// The same setting depends on the page: value 1 gives 48 on MX31's 2048-byte pages and 0 on MX51's
// 4096-byte pages. Value 2 for MX51 and value 1 for MX31 are accepted here on 8-bit parts, while
// the 16-bit parts in the refusal test reject them.
TEST(ImxDps, MarkOffsetsOnTheirPages) {
  struct Case {
    uint32_t id;
    uint32_t value, offset;
  } const cases[] = {{kMx51, 0, 0}, {kMx51, 2, 96}, {kMx51, 3, 183}, {kMx51, 1, 0},
                     {kMx31, 1, 48}, {kMx31, 2, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.id << " " << c.value);
    SchemeHarness h(Geometry(c.id, 8));
    PrepareImage(h, c.id == kMx51 ? kMx51Layout : kMx31Layout);
    h.SetFeature("Bad Block Marker Offset", c.value);
    h.Create(c.id);
    EXPECT_EQ(h.MarkOffset(), c.offset);
  }
}

}  // namespace
}  // namespace bbmtest
