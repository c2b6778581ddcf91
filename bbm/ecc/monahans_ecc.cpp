#include "bbm/ecc/monahans_ecc.h"

#include <cstdint>

#include "bbm/ecc/hamming.h"

namespace {

using hamming::Sums;

// The parities of the even bits (in bit 0) and of the odd bits (bit 1) of
// a byte.
inline uint32_t EvenOddParity(unsigned v) {
  v ^= v >> 4;
  v ^= v >> 2;
  return v & 3u;
}

// EvenOddParity of every byte of v, byte k's pair in bits 2k and 2k + 1.
inline uint32_t EvenOddParities(uint64_t v) {
  v ^= v >> 4;
  v ^= v >> 2;
  v &= 0x0303030303030303ull;
  v = (v | v >> 6) & 0x000F000F000F000Full;
  v = (v | v >> 12) & 0x000000FF000000FFull;
  return static_cast<uint32_t>((v | v >> 24) & 0xFFFFu);
}

// Compute256's bytes from the sums of 256 bytes.
void Code256(const Sums& s, unsigned char* code) {
  const uint32_t pairs = hamming::LinePairs(s);  // LP0(1) LP0(0) in bits 1, 0, ...
  // CP2(1) CP2(0) CP1(1) CP1(0) CP0(1) CP0(0) in bits 7 to 2.
  const uint32_t columns = hamming::ColumnParities(s, hamming::kColumnPairMasks);
  code[0] = static_cast<unsigned char>(~(pairs >> 8));
  code[1] = static_cast<unsigned char>(~pairs);
  code[2] = static_cast<unsigned char>(~columns);
}

}  // namespace

// The even stream's bits are the even bits of the data bytes, the odd
// stream's the odd bits, so every term pair (even, odd) of the interleaved
// value is one EvenOddParity: LPn(v) of the bytes whose chunk index has
// bit n + 1 equal to v; CP0(v) and CP1(v) of the bit pairs {0, 4} and
// {2, 6} (CP0), {0, 2} and {4, 6} (CP1) of every byte, plus 0 and 1; CP2(v)
// of the words' low bytes (v = 0) or high bytes (v = 1).
void ECC_Monahans_6BYTE(const unsigned char* data, unsigned char* ecc, unsigned char word_size) {
  const Sums s = hamming::Sums512(data);
  uint64_t streamIndex = 0;  // byte n: the sum of index bit n + 1
  for (unsigned n = 0; n < 8; ++n) {
    streamIndex |= static_cast<uint64_t>(s.withBit[n + 1]) << (8 * n);
  }
  const uint32_t lines1 = EvenOddParities(streamIndex);
  const uint32_t lines0 = lines1 ^ 0x5555u * EvenOddParity(s.all);
  const uint8_t high = hamming::Selected(s, 0, word_size != 2);
  const uint64_t value = EvenOddParity(s.all & 0x33u) | EvenOddParity(s.all & 0x0Fu) << 2 |
                         EvenOddParity(s.all ^ high) << 4 | lines0 << 6 |
                         EvenOddParity(s.all & 0xCCu) << 22 | EvenOddParity(s.all & 0xF0u) << 24 |
                         EvenOddParity(high) << 26 | static_cast<uint64_t>(lines1) << 28;
  for (unsigned k = 0; k < 6; ++k) ecc[k] = static_cast<unsigned char>(value >> (8 * k));
}

void ECC_Monahans_2_3BByte(const unsigned char* data, unsigned char* ecc) {
  for (unsigned h = 0; h < 2; ++h) {
    Sums s = hamming::Sums256(data + 256 * h);
    // Exchanging the bytes of every pair flips bit 0 of every index.
    s.withBit[0] = static_cast<uint8_t>(s.all ^ s.withBit[0]);
    Code256(s, ecc + 3 * h);
  }
}

void Compute256(const unsigned char* data, unsigned char* code) {
  Code256(hamming::Sums256(data), code);
}

void MonahansSpareEccPut(unsigned char* page, uint32_t mainBytes, uint32_t spareOffset,
                         MonahansEccKind kind, unsigned char wordSize, bool exchange) {
  constexpr uint32_t kChunk = 512;
  constexpr uint32_t kBytes = 6;
  for (uint32_t c = 0; c < mainBytes / kChunk; ++c) {
    unsigned char e[kBytes];
    if (kind == MonahansEccKind::kSixByte) {
      ECC_Monahans_6BYTE(page + kChunk * c, e, wordSize);
    } else {
      ECC_Monahans_2_3BByte(page + kChunk * c, e);
    }
    unsigned char* out = page + mainBytes + spareOffset + kBytes * c;
    for (uint32_t k = 0; k < kBytes; ++k) out[k] = e[exchange ? (k ^ 1u) : k];
  }
}
