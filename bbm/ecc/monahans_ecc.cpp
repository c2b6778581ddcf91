#include "bbm/ecc/monahans_ecc.h"

#include <cstdint>

#include "bbm/ecc/hamming.h"

namespace {

using hamming::Column;
using hamming::Line;
using hamming::Sums;

// The 22 parities of one stream of the six-byte code, bit q = term q.
// The stream's bit m is word bit 2m + shift; its bits 0 to 3 come from the
// word's low byte, the byte whose chunk index has bit 0 equal to `lowOdd`.
uint32_t StreamTerms(const Sums& s, unsigned shift, bool lowOdd) {
  const unsigned even = 0x55u << shift;  // the stream's bits in each byte
  uint32_t terms = 0;
  for (unsigned v = 0; v < 2; ++v) {
    const bool set = v != 0;
    const unsigned at = 11 * v;
    terms |= Column(s, (set ? 0x44u : 0x11u) << shift) << at;  // CP0(v)
    terms |= Column(s, (set ? 0x50u : 0x05u) << shift) << (at + 1);  // CP1(v)
    terms |= Line(s, 0, set != lowOdd, even) << (at + 2);  // CP2(v): high or low byte
    for (unsigned n = 0; n < 8; ++n) terms |= Line(s, n + 1, set, even) << (at + 3 + n);
  }
  return terms;
}

inline unsigned Pair(const Sums& s, unsigned n) {
  return Line(s, n, true) << 1 | Line(s, n, false);
}

void Code256(const Sums& s, unsigned char* code) {
  const unsigned c0 = Pair(s, 7) << 6 | Pair(s, 6) << 4 | Pair(s, 5) << 2 | Pair(s, 4);
  const unsigned c1 = Pair(s, 3) << 6 | Pair(s, 2) << 4 | Pair(s, 1) << 2 | Pair(s, 0);
  const unsigned c2 = Column(s, 0xF0) << 7 | Column(s, 0x0F) << 6 | Column(s, 0xCC) << 5 |
                      Column(s, 0x33) << 4 | Column(s, 0xAA) << 3 | Column(s, 0x55) << 2;
  code[0] = static_cast<unsigned char>(~c0);
  code[1] = static_cast<unsigned char>(~c1);
  code[2] = static_cast<unsigned char>(~c2);
}

}  // namespace

void ECC_Monahans_6BYTE(const unsigned char* data, unsigned char* ecc, unsigned char word_size) {
  const Sums s = hamming::SumsOf(data, 512);
  const bool lowOdd = word_size == 2;
  const uint32_t even = StreamTerms(s, 0, lowOdd);
  const uint32_t odd = StreamTerms(s, 1, lowOdd);
  uint64_t value = 0;
  for (unsigned q = 0; q < 22; ++q) {
    value |= static_cast<uint64_t>((even >> q) & 1u) << (2 * q);
    value |= static_cast<uint64_t>((odd >> q) & 1u) << (2 * q + 1);
  }
  for (unsigned k = 0; k < 6; ++k) ecc[k] = static_cast<unsigned char>(value >> (8 * k));
}

void ECC_Monahans_2_3BByte(const unsigned char* data, unsigned char* ecc) {
  for (unsigned h = 0; h < 2; ++h) {
    Sums s = hamming::SumsOf(data + 256 * h, 256);
    // Exchanging the bytes of every pair flips bit 0 of every index.
    s.withBit[0] = static_cast<uint8_t>(s.all ^ s.withBit[0]);
    Code256(s, ecc + 3 * h);
  }
}

void Compute256(const unsigned char* data, unsigned char* code) {
  Code256(hamming::SumsOf(data, 256), code);
}
