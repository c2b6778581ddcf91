#include "bbm/ecc/dcl_ecc.h"

#include "bbm/ecc/hamming.h"

namespace {

// Column masks of result bits 0 to 5, one byte each.
constexpr uint64_t kColumnMasks = 0xF00FCC33AA55ull;

}  // namespace

uint32_t DclEccGenerate(const unsigned char* data, uint32_t count) {
  const hamming::Sums s = hamming::SumsOf(data, count > 512 ? 512 : count);
  const uint32_t columns = hamming::ColumnParities(s, kColumnMasks) & 0x3Fu;
  const uint32_t all = hamming::Parity8(s.all);
  const uint32_t lineSet = hamming::LineParities(s);            // index bits 0 to 8
  const uint32_t lineClear = (lineSet ^ (0x1FFu * all)) | (all != 0 ? 0x1E00u : 0u);
  uint32_t parities = 0;  // bit 2n: index bit n clear, bit 2n + 1: set (n = 0 to 12)
  for (unsigned n = 0; n <= 12; ++n) {
    parities |= ((lineClear >> n) & 1u) << (2 * n);
    parities |= ((lineSet >> n) & 1u) << (2 * n + 1);
  }
  return ~(columns | parities << 6);
}

void DclEcc3Bytes(uint32_t ecc, unsigned char out[3]) {
  out[0] = static_cast<unsigned char>(ecc >> 14);
  out[1] = static_cast<unsigned char>(ecc >> 6);
  out[2] = static_cast<unsigned char>((ecc & 0x3Fu) << 2 | 3u);
}
