// The line-and-column parity engine under every Hamming layout.
//
// A line-and-column Hamming code over a block of bytes d[0..n-1] is made of
// parities of data bits (i, j), bit j of byte i: line parities select the
// bits by a bit of the byte index i, column parities by a bit of the bit
// index j. Every such parity, and every parity of a subset of bit
// positions over the bytes a line selects, is the parity of one byte of a
// few XOR sums of the block:
//
//   all        the XOR of every byte of the block;
//   withBit[b] the XOR of the bytes whose index has bit b set.
//
// (The bytes whose index has bit b clear sum to all ^ withBit[b].) The
// layouts (EccGen.h, imx_hamming.h, monahans_ecc.h) take their terms from
// these sums with the bit masks of their own codes.
#pragma once

#include <cstdint>

namespace hamming {

// Index bits a block of at most 512 bytes has.
constexpr unsigned kIndexBits = 9;

struct Sums {
  uint8_t all;
  uint8_t withBit[kIndexBits];
};

// The sums of data[0..length-1], length at most 512. Blocks of 256 and 512
// bytes take the word-parallel pass; other lengths a byte loop. Index bits
// beyond the block's own are 0.
Sums SumsOf(const uint8_t* data, uint32_t length);

// Parity of the bits of a byte.
constexpr unsigned Parity8(unsigned v) {
  v &= 0xFFu;
  v ^= v >> 4;
  return (0x6996u >> (v & 0xFu)) & 1u;
}

// The XOR of the bytes whose index has bit b equal to `set`.
inline uint8_t Selected(const Sums& s, unsigned b, bool set) {
  return set ? s.withBit[b] : static_cast<uint8_t>(s.all ^ s.withBit[b]);
}

// Line parity: the bits under `mask` of the bytes whose index has bit b
// equal to `set`.
inline unsigned Line(const Sums& s, unsigned b, bool set, unsigned mask = 0xFFu) {
  return Parity8(Selected(s, b, set) & mask);
}

// Column parity: the bits under `mask` of every byte.
inline unsigned Column(const Sums& s, unsigned mask) { return Parity8(s.all & mask); }

}  // namespace hamming
