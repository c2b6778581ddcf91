/*
 * Takes one set of byte sums and packs its column and line parities into a single word.
 */
#include "bbm/ecc/nand_sw_ecc.h"

#include "bbm/ecc/hamming.h"

namespace {

// Column masks of result bits 0, 1, 2, 12, 13, 14, one byte each.
constexpr uint64_t kColumnMasks = 0x0F3355F0CCAAull;

}  // namespace

uint32_t NANDCalcSwEcc(const unsigned char* data, uint32_t count) {
  const hamming::Sums s = hamming::SumsOf(data, count > 512 ? 512 : count);
  const uint32_t columns = hamming::ColumnParities(s, kColumnMasks);
  const uint32_t lineSet = hamming::LineParities(s);
  // Each index bit's set and clear parities XOR to the whole chunk's parity, so odd chunks flip
  // all nine.
  const uint32_t lineClear = lineSet ^ (0x1FFu * hamming::Parity8(s.all));
  return (columns & 0x7u) | lineSet << 3 | ((columns >> 3) & 0x7u) << 12 | lineClear << 15;
}
