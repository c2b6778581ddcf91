#include "bbm/ecc/voicemate_ecc.h"

#include "bbm/ecc/hamming.h"

namespace {

// Index bits of a block of `length` bytes.
unsigned IndexBits(uint32_t length) {
  unsigned bits = 0;
  while (bits < hamming::kIndexBits && (1u << bits) < length) ++bits;
  return bits;
}

// CP0 .. CP5: bits 0,2,4,6 / 1,3,5,7 / 0,1,4,5 / 2,3,6,7 / 0-3 / 4-7.
constexpr uint64_t kColumnMasks = 0xF00FCC33AA55ull;
// c0 .. c3 of mphalnand_ECCCalculate.
constexpr uint64_t kFragmentColumnMasks = 0x2D579AE3ull;

}  // namespace

uint32_t tools_calculate_ecc(const unsigned char* data, unsigned char len) {
  const hamming::Sums s = hamming::SumsOf(data, len);
  // Blocks of up to four bytes form LP0 .. LP3.
  const unsigned width = len <= 4 ? 4 : 2 * IndexBits(len);
  const uint32_t lines = hamming::LinePairs(s) & ((1u << width) - 1u);
  return lines | hamming::ColumnParities(s, kColumnMasks) << 16;
}

uint32_t mphalnand_ECCCalculate(const unsigned char* data, uint32_t len) {
  const hamming::Sums s = hamming::SumsOf(data, len);
  const uint32_t indexMask = (1u << IndexBits(len)) - 1u;
  const uint32_t r = hamming::LineParities(s) & indexMask;
  return (hamming::ColumnParities(s, kFragmentColumnMasks) & 0xFu) | r << 4;
}
