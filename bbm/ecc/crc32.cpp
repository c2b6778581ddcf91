#include "bbm/ecc/crc32.h"

#include "ByteOrder.h"
#include "bbm/ecc/crc.h"

namespace {
// The shifted-right register of the target, in the normal-form model:
// 0x84088000 and 1 bit-reversed.
constexpr Crc kHccEffs(CrcModel{32, 0x00011021u, 0x80000000u, true, true, 0});
constexpr Crc kIeee32(CrcModel{32, 0x04C11DB7u, 0xFFFFFFFFu, true, true, 0xFFFFFFFFu});
constexpr Crc kMsbFirst32(CrcModel{32, 0x04C11DB7u, 0xFFFFFFFFu, false, false, 0xFFFFFFFFu});
}  // namespace

uint32_t HccEffsCrc(const unsigned char* data, uint32_t length) {
  return kHccEffs.Compute(data, length);
}

uint32_t PalmOneMapCrc(const unsigned char* data, uint32_t length) {
  return kMsbFirst32.Compute(data, length - 4) ^ byteorder::LoadBe32(data + length - 4);
}

uint32_t Crc32Ieee(const unsigned char* data, uint32_t length) {
  return kIeee32.Compute(data, length);
}
