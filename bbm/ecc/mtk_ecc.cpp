#include "bbm/ecc/mtk_ecc.h"

#include <array>

#include "bbm/ecc/hamming.h"

namespace {

// Bits 0-2: Ce0, Ce1, Ce2; bits 3-5: Co0, Co1, Co2 (masks by byte).
constexpr uint64_t kColumnMasks = 0x0000F0CCAA0F3355ull;

struct Terms {
  uint32_t le;  // bit k = Le(k)
  uint32_t lo;  // bit k = Lo(k)
  uint32_t ce;  // bits 0-2 = Ce0..Ce2
  uint32_t co;  // bits 0-2 = Co0..Co2
};

// The terms of a block with `indexBits` index bits.
Terms TermsOf(const hamming::Sums& s, unsigned indexBits) {
  const uint32_t mask = (1u << indexBits) - 1u;
  const uint32_t lo = hamming::LineParities(s) & mask;
  const uint32_t le = (lo ^ (mask * hamming::Parity8(s.all))) & mask;
  const uint32_t columns = hamming::ColumnParities(s, kColumnMasks);
  return Terms{le, lo, columns & 7u, (columns >> 3) & 7u};
}

Terms Inverted(Terms t, unsigned indexBits) {
  const uint32_t mask = (1u << indexBits) - 1u;
  return Terms{~t.le & mask, ~t.lo & mask, ~t.ce & 7u, ~t.co & 7u};
}

constexpr unsigned char Byte(uint32_t v) { return static_cast<unsigned char>(v & 0xFFu); }

}  // namespace

const std::array<unsigned char, 256> XORTable = [] {
  std::array<unsigned char, 256> t{};
  for (unsigned i = 0; i < 256; ++i) t[i] = static_cast<unsigned char>(hamming::Parity8(i));
  return t;
}();

void GetECCVal(const unsigned char* data, unsigned char* ecc) {
  const Terms t = TermsOf(hamming::Sums512(data), 9);
  ecc[0] = Byte(t.ce | (t.le & 0x1Fu) << 3);
  ecc[1] = Byte(t.le >> 5);
  ecc[2] = Byte(t.co | (t.lo & 0x1Fu) << 3);
  ecc[3] = Byte(t.lo >> 5);
}

void make_ecc_256_ECC2(unsigned char* ecc, const unsigned char* data) {
  const Terms t = Inverted(TermsOf(hamming::Sums256(data), 8), 8);
  ecc[0] = Byte(t.le >> 1);
  ecc[1] = Byte(t.lo >> 5 | t.ce << 4 | (t.le & 1u) << 7);
  ecc[2] = Byte(t.co | (t.lo & 0x1Fu) << 3);
}

void make_ecc_8_ECC2(unsigned char* ecc, const unsigned char* data) {
  // Four index bits: the byte pass leaves bit 3's sum 0, so Lo(3) is 0.
  const Terms t = Inverted(TermsOf(hamming::SumsOf(data, 8), 4), 4);
  ecc[0] = Byte(t.ce | t.le << 3);
  ecc[1] = Byte(t.co | t.lo << 3);
}
