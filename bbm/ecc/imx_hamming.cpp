#include "bbm/ecc/imx_hamming.h"

#include <cstdint>

#include "bbm/ecc/hamming.h"

namespace {

// The code of a block whose index has `indexBits` bits (see the header).
uint32_t Code(const hamming::Sums& s, unsigned indexBits) {
  const uint32_t width = 2 * indexBits;
  // Bit n = LPn, inverted: pair k is (LP(2k+1), LP(2k)).
  const uint32_t lines = ~hamming::LinePairs(s) & ((1u << width) - 1u);
  // CP0 .. CP5, inverted.
  const uint32_t columns = ~hamming::ColumnParities(s, 0xF00FCC33AA55ull) & 0x3Fu;
  return lines >> 2 | columns << (width - 2) | (lines & 3u) << (width + 4);
}

}  // namespace

void parity_code(char c, int* bits) {
  const unsigned v = static_cast<unsigned char>(c);
  for (unsigned j = 0; j < 8; ++j) bits[j] = static_cast<int>((v >> j) & 1u);
  bits[8] = static_cast<int>(hamming::Parity8(v));
}

int make_ecc_512byte(const unsigned char* data) {
  return static_cast<int>(Code(hamming::Sums512(data), 9));
}

int make_ecc_3byte(const unsigned char* data) {
  return static_cast<int>(Code(hamming::SumsOf(data, 3), 2));
}
