// Byte layouts the host sees, on every build.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

#include "AlgSignals.h"
#include "ByteOrder.h"
#include "DevParms.h"
#include "ImagePageInfo.h"
#include "LM_Phapi.h"

namespace {

TEST(Records, DevparmsIsBigEndianAtItsOffsets) {
  DEVPARMS p{};
  p.m_devCount = 1;
  p.m_algoNumber = 0x885;
  const uint8_t id[4] = {0x64, 0x00, 0x00, 0xEC};
  std::memcpy(p.m_mfgId, id, 4);
  p.m_deviceId = 0x00BC;
  p.m_DataWidth = 16;
  p.m_devSize = 0x10800000;
  p.m_numSectors = 2048;
  p.m_pinCount = 153;
  p.m_vccSetting[0] = 180;
  p.m_vccSetting[1] = 800;
  p.m_vccSetting[2] = 160;
  p.m_eraseTimeout = 3000;
  p.m_progTimeout = 5000;
  p.m_value2C = 3;
  p.m_bbMarkSpec = 0x8000;
  p.m_apiFlags = 1;
  p.m_algFlags = 0x00000F00;
  p.m_devOptions = 0x80000001u;
  p.m_reserved40[4] = 0xA1B2C3D4u;

  uint8_t b[sizeof p];
  std::memcpy(b, &p, sizeof p);
  ASSERT_EQ(sizeof p, 84u);
  struct Word {
    size_t offset;
    unsigned width;
    uint32_t value;
  } words[] = {{0x00, 4, 1},      {0x04, 4, 0x885},      {0x08, 4, 0x640000EC}, {0x0C, 2, 0x00BC},
               {0x10, 4, 0x10800000}, {0x14, 4, 2048}, {0x18, 2, 153},        {0x1A, 2, 180},
               {0x1C, 2, 800},    {0x1E, 2, 160},        {0x20, 4, 0},          {0x24, 4, 3000},
               {0x28, 4, 5000},   {0x2C, 4, 3},          {0x30, 4, 0x8000},     {0x34, 4, 1},
               {0x38, 4, 0xF00},  {0x3C, 4, 0x80000001u}, {0x40, 4, 0},         {0x50, 4, 0xA1B2C3D4u}};
  for (const Word& w : words) {
    const uint32_t got = w.width == 4 ? byteorder::LoadBe32(&b[w.offset]) : byteorder::LoadBe16(&b[w.offset]);
    EXPECT_EQ(got, w.value) << "offset 0x" << std::hex << w.offset;
  }
  EXPECT_EQ(b[0x0E], 16);
  EXPECT_EQ(b[0x0F], 0);
  // Fields read back as numbers.
  EXPECT_EQ(uint32_t{p.m_devOptions}, 0x80000001u);
  EXPECT_EQ(uint16_t{p.m_vccSetting[1]}, 800);
}

TEST(Records, EndianHelpersStoreAndLoadBothOrders) {
  uint8_t b[4] = {};
  byteorder::StoreBe32(b, 0x11223344u);
  EXPECT_EQ(b[0], 0x11);
  EXPECT_EQ(b[3], 0x44);
  EXPECT_EQ(byteorder::LoadLe32(b), 0x44332211u);
  byteorder::StoreLe16(b, 0xA1B2);
  EXPECT_EQ(b[0], 0xB2);
  EXPECT_EQ(byteorder::LoadBe16(b), 0xB2A1);
  byteorder::LeU32 le = 0x01020304u;
  std::memcpy(b, &le, 4);
  EXPECT_EQ(b[0], 0x04);
  EXPECT_EQ(byteorder::Swap16(0x1234), 0x3412);
}

TEST(Records, ImagePageInfoIsFiveWordsOnTheTarget) {
  EXPECT_EQ(offsetof(ImagePageInfo, pBufferLast), sizeof(uintptr_t));
  EXPECT_EQ(offsetof(ImagePageInfo, imageOffset), 2 * sizeof(uintptr_t));
  EXPECT_EQ(sizeof(ImagePageInfo) >= 2 * sizeof(uintptr_t) + 12, true);
#if __SIZEOF_POINTER__ == 4
  // The target's word size: five 32-bit fields in order.
  static_assert(sizeof(ImagePageInfo) == 20, "ImagePageInfo is five 32-bit fields");
  EXPECT_EQ(sizeof(ImagePageInfo), 20u);
  EXPECT_EQ(offsetof(ImagePageInfo, startBlock), 12u);
  EXPECT_EQ(offsetof(ImagePageInfo, numBlocks), 16u);
#endif
}

#if defined(__powerpc__)
// The reference build has the target's word size and byte order, so the
// sizes the host and the loader rely on hold here as on the target.
TEST(Records, TargetSizesOnTheReferenceBuild) {
  static_assert(sizeof(void*) == 4 && sizeof(uintptr_t) == 4, "32-bit addresses");
  static_assert(__BYTE_ORDER__ == __ORDER_BIG_ENDIAN__, "big-endian");
  EXPECT_EQ(sizeof(ImagePageInfo), 20u);
  EXPECT_EQ(kAlgApiSignalSize, 8u);
  EXPECT_EQ(kAlgDestroySignalSize, 4u);
  EXPECT_EQ(LM_Phapi::kQbAlign, 4u);
  // A pointer stored in a signal lies big-endian at +4.
  union SIGNAL* sig = alloc(kAlgApiSignalSize, ALG_API_SIGNAL);
  AlgApiPointerSet(sig, reinterpret_cast<void*>(uintptr_t{0x12345678}));
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(sig);
  EXPECT_EQ(byteorder::LoadBe32(bytes), 3u);
  EXPECT_EQ(byteorder::LoadBe32(bytes + 4), 0x12345678u);
  free_buf(&sig);
}
#endif

}  // namespace
