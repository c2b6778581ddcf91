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
#include <cstring>

namespace hamming {

// Index bits a block of at most 1024 bytes has.
constexpr unsigned kIndexBits = 10;

struct Sums {
  uint8_t all;
  uint8_t withBit[kIndexBits];
};

// The sums of data[0..length-1], length at most 1024. Blocks of 256 and
// 512 bytes take the word-parallel pass; other lengths a byte loop. Index
// bits beyond the block's own are 0.
Sums SumsOf(const uint8_t* data, uint32_t length);

namespace detail {
// The word-parallel pass reads a block as 64-bit words in machine order,
// eight words (64 bytes) to a group (it is inline, so that each layout is
// one function the compiler schedules as a whole). The XOR of a group's words and the
// XORs of its words whose in-group index has bit 0, 1 or 2 set come out of
// one tree of eleven XORs; the group totals go through the same tree once
// more for the group-index bits. So a 512-byte block costs 64 loads and
// about 130 XORs, with no table and no branch. The byte positions inside a
// word (index bits 0 to 2) come from the final total, written back to
// memory: its bytes are then in the block's byte order on either
// endianness, and the sums of index bits 3 and up are byte folds, which
// do not depend on the order.
inline uint64_t Load64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// The XOR of eight values and of those whose index has bit 0, 1, 2 set.
struct Tree {
  uint64_t total;
  uint64_t bit[3];
};

inline Tree Tree8(uint64_t w0, uint64_t w1, uint64_t w2, uint64_t w3, uint64_t w4, uint64_t w5,
                  uint64_t w6, uint64_t w7) {
  const uint64_t p01 = w0 ^ w1;
  const uint64_t p23 = w2 ^ w3;
  const uint64_t p45 = w4 ^ w5;
  const uint64_t p67 = w6 ^ w7;
  const uint64_t upper = p45 ^ p67;
  return Tree{p01 ^ p23 ^ upper, {w1 ^ w3 ^ w5 ^ w7, p23 ^ p67, upper}};
}

inline Tree Group(const uint8_t* p) {
  return Tree8(Load64(p), Load64(p + 8), Load64(p + 16), Load64(p + 24), Load64(p + 32),
               Load64(p + 40), Load64(p + 48), Load64(p + 56));
}

inline uint8_t Fold(uint64_t v) {
  v ^= v >> 32;
  v ^= v >> 16;
  v ^= v >> 8;
  return static_cast<uint8_t>(v);
}

// Blocks of `groups` groups, 4 or 8 (256 or 512 bytes).
template <unsigned groups>
inline Sums WordPass(const uint8_t* data) {
  uint64_t total[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  uint64_t inGroup[3] = {0, 0, 0};
  for (unsigned g = 0; g < groups; ++g) {
    const Tree t = Group(data + 64 * g);
    total[g] = t.total;
    inGroup[0] ^= t.bit[0];
    inGroup[1] ^= t.bit[1];
    inGroup[2] ^= t.bit[2];
  }
  const Tree across =
      Tree8(total[0], total[1], total[2], total[3], total[4], total[5], total[6], total[7]);

  uint8_t b[8];
  std::memcpy(b, &across.total, sizeof b);
  Sums s{};
  s.all = static_cast<uint8_t>(b[0] ^ b[1] ^ b[2] ^ b[3] ^ b[4] ^ b[5] ^ b[6] ^ b[7]);
  s.withBit[0] = static_cast<uint8_t>(b[1] ^ b[3] ^ b[5] ^ b[7]);
  s.withBit[1] = static_cast<uint8_t>(b[2] ^ b[3] ^ b[6] ^ b[7]);
  s.withBit[2] = static_cast<uint8_t>(b[4] ^ b[5] ^ b[6] ^ b[7]);
  for (unsigned k = 0; k < 3; ++k) {
    s.withBit[3 + k] = Fold(inGroup[k]);
    s.withBit[6 + k] = Fold(across.bit[k]);
  }
  return s;
}

}  // namespace detail

// The word-parallel pass of SumsOf for 512 and 256 bytes.
inline Sums Sums512(const uint8_t* data) { return detail::WordPass<8>(data); }
inline Sums Sums256(const uint8_t* data) { return detail::WordPass<4>(data); }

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

// The eight byte parities of v, bit k = parity of byte k (bits 8k to 8k+7).
constexpr uint32_t ByteParities(uint64_t v) {
  v ^= v >> 4;
  v ^= v >> 2;
  v ^= v >> 1;
  v &= 0x0101010101010101ull;
  // Bit 8k moves to bit 56 + k; no two partial products meet.
  return static_cast<uint32_t>((v * 0x0102040810204080ull) >> 56);
}

// Every line parity at once: bit b = the parity of the bytes whose index
// has bit b set, b = 0 to 9 (bit 9 is 0 for blocks of up to 512 bytes).
// (With bit b clear: the same XOR the parity of the whole block.)
inline uint32_t LineParities(const Sums& s) {
  uint64_t packed = 0;
  for (unsigned b = 0; b < 8; ++b) packed |= static_cast<uint64_t>(s.withBit[b]) << (8 * b);
  return ByteParities(packed) | Parity8(s.withBit[8]) << 8 | Parity8(s.withBit[9]) << 9;
}

// Up to eight column parities at once: bit n = the parity of the bits
// under byte n of `masks` of every byte.
inline uint32_t ColumnParities(const Sums& s, uint64_t masks) {
  return ByteParities(0x0101010101010101ull * s.all & masks);
}

// Masks of the column pairs (bit index bit 2 set, clear, bit 1 set, clear,
// bit 0 set, clear) for ColumnParities bits 7 to 2, as the three-byte
// layouts store them.
constexpr uint64_t kColumnPairMasks = 0xF00FCC33AA550000ull;

// Bits 0 to 31 of v moved to the even bit positions 0 to 62.
constexpr uint64_t SpreadEven(uint64_t v) {
  v = (v | v << 16) & 0x0000FFFF0000FFFFull;
  v = (v | v << 8) & 0x00FF00FF00FF00FFull;
  v = (v | v << 4) & 0x0F0F0F0F0F0F0F0Full;
  v = (v | v << 2) & 0x3333333333333333ull;
  return (v | v << 1) & 0x5555555555555555ull;
}

// The line parities as bit pairs: pair b (bits 2b + 1, 2b) holds
// (index bit b set, clear), b = 0 to 8 (the layouts of 512-byte blocks
// read the bits above the pairs as 0).
inline uint32_t LinePairs(const Sums& s) {
  const uint32_t v = static_cast<uint32_t>(SpreadEven(LineParities(s) & 0x1FFu));
  return v << 1 | (v ^ 0x15555u * Parity8(s.all));
}

// A block read as 16-bit words, two bytes each (`highFirst`: the word's
// upper byte, bits 8 to 15, comes first). Both fields hold bit pairs,
// bits 2n + 1 and 2n = (bit n set, clear):
//
//   line    pair n, n = 0 to 7: the parity of the words whose index has
//           bit n set / clear (word index bit n is byte index bit n + 1);
//   column  pair n, n = 0 to 3: the parity, over every word, of the bit
//           positions 0 to 15 whose bit n is set / clear (bit 3 tells the
//           upper byte from the lower one).
struct WordPairs {
  uint32_t line;
  uint32_t column;
};

inline WordPairs WordPairsOf(const Sums& s, bool highFirst) {
  // Positions 1, 3, 5, 7 / 0, 2, 4, 6, then 2, 3, 6, 7 / ..., 4 to 7 / 0 to 3.
  const uint32_t low = ColumnParities(s, 0xF00FCC33AA55ull);
  const uint32_t upperOdd = Parity8(s.withBit[0]);  // the bytes at odd indices
  const uint32_t upperEven = Parity8(s.all ^ s.withBit[0]);
  const uint32_t upper = highFirst ? upperEven : upperOdd;
  const uint32_t lower = highFirst ? upperOdd : upperEven;
  return WordPairs{(LinePairs(s) >> 2) & 0xFFFFu, low | upper << 7 | lower << 6};
}

}  // namespace hamming
