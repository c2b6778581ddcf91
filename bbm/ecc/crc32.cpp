#include "bbm/ecc/crc32.h"

#include "bbm/ecc/crc.h"

namespace {
// The shifted-right register of the target, in the normal-form model:
// 0x84088000 and 1 bit-reversed.
constexpr Crc kHccEffs(CrcModel{32, 0x00011021u, 0x80000000u, true, true, 0});
}  // namespace

uint32_t HccEffsCrc(const unsigned char* data, uint32_t length) {
  return kHccEffs.Compute(data, length);
}
