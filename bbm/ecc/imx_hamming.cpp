#include "bbm/ecc/imx_hamming.h"

#include <cstdint>

#include "bbm/ecc/hamming.h"

namespace {

// The code of a block whose index has `indexBits` bits (see the header).
uint32_t Code(const hamming::Sums& s, unsigned indexBits) {
  static const unsigned kColumnMasks[6] = {0x55, 0xAA, 0x33, 0xCC, 0x0F, 0xF0};
  uint32_t lines = 0;  // bit n = LPn, inverted
  for (unsigned k = 0; k < indexBits; ++k) {
    lines |= (hamming::Line(s, k, false) ^ 1u) << (2 * k);
    lines |= (hamming::Line(s, k, true) ^ 1u) << (2 * k + 1);
  }
  uint32_t columns = 0;
  for (unsigned n = 0; n < 6; ++n) columns |= (hamming::Column(s, kColumnMasks[n]) ^ 1u) << n;
  const unsigned upper = 2 * indexBits - 2;  // LP2 and up
  return lines >> 2 | columns << upper | (lines & 3u) << (upper + 6);
}

}  // namespace

void parity_code(char c, int* bits) {
  const unsigned v = static_cast<unsigned char>(c);
  for (unsigned j = 0; j < 8; ++j) bits[j] = static_cast<int>((v >> j) & 1u);
  bits[8] = static_cast<int>(hamming::Parity8(v));
}

int make_ecc_512byte(const unsigned char* data) {
  return static_cast<int>(Code(hamming::SumsOf(data, 512), 9));
}

int make_ecc_3byte(const unsigned char* data) {
  return static_cast<int>(Code(hamming::SumsOf(data, 3), 2));
}
