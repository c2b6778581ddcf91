#include "bbm/ecc/xsr_ecc.h"

#include "bbm/ecc/EccGen.h"
#include "bbm/ecc/hamming.h"

namespace xsr_ecc {

void PartitionPageEcc(const uint8_t* data, uint8_t out[4]) {
  const hamming::Sums s = hamming::Sums512(data);
  const uint32_t pairs = hamming::LinePairs(s);
  const uint32_t columns = hamming::ColumnParities(s, hamming::kColumnPairMasks);
  out[0] = static_cast<uint8_t>(~pairs);
  out[1] = static_cast<uint8_t>(~(pairs >> 8));
  out[2] = static_cast<uint8_t>(~(columns | pairs >> 16));
  out[3] = hamming::Parity8(s.all) != 0 ? 0xA0 : 0xF0;
}

namespace {

// One class of data bits: by a bit of the byte offset, or by a bit of the
// bit position.
struct Term {
  bool offset;  // a_k (else j_k)
  uint8_t k;
};

// The column classes j_k = 0 and j_k = 1 as masks of a byte.
constexpr uint8_t kColumnClear[3] = {0x55, 0x33, 0x0F};

// Each output byte is four terms, each giving its =0 and =1 classes.
constexpr Term kOrder8[12] = {{true, 2}, {true, 3}, {true, 4},  {true, 5},
                              {true, 6}, {true, 7}, {true, 8},  {false, 0},
                              {false, 1}, {false, 2}, {true, 0}, {true, 1}};
constexpr Term kOrder16[12] = {{true, 3},  {true, 4},  {true, 5}, {true, 6},
                               {true, 7},  {true, 8},  {false, 0}, {false, 1},
                               {false, 2}, {true, 0},  {true, 1}, {true, 2}};

unsigned ClassParity(const hamming::Sums& s, const Term& t, bool set) {
  if (t.offset) return hamming::Parity8(hamming::Selected(s, t.k, set));
  const uint8_t mask = set ? static_cast<uint8_t>(~kColumnClear[t.k]) : kColumnClear[t.k];
  return hamming::Parity8(s.all & mask);
}

}  // namespace

void BootAreaSchemeEcc(const uint8_t* data, uint32_t wordBytes, uint8_t out[3]) {
  const hamming::Sums s = hamming::Sums512(data);
  const Term* order = wordBytes == 2 ? kOrder16 : kOrder8;
  for (uint32_t byte = 0; byte < 3; ++byte) {
    unsigned v = 0;
    for (uint32_t n = 0; n < 4; ++n) {
      const Term& t = order[4 * byte + n];
      v |= ClassParity(s, t, false) << (2 * n);
      v |= ClassParity(s, t, true) << (2 * n + 1);
    }
    out[byte] = static_cast<uint8_t>(~v);
  }
}

}  // namespace xsr_ecc
