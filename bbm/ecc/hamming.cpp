// The word-parallel pass reads a block as 64-bit words in machine order,
// eight words (64 bytes) to a group. The XOR of a group's words and the
// XORs of its words whose in-group index has bit 0, 1 or 2 set come out of
// one tree of eleven XORs; the group totals go through the same tree once
// more for the group-index bits. So a 512-byte block costs 64 loads and
// about 130 XORs, with no table and no branch. The byte positions inside a
// word (index bits 0 to 2) come from the final total, written back to
// memory: its bytes are then in the block's byte order on either
// endianness, and the sums of index bits 3 and up are byte folds, which
// do not depend on the order.
#include "bbm/ecc/hamming.h"

#include <cstring>

namespace hamming {
namespace {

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
Sums WordPass(const uint8_t* data) {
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

Sums BytePass(const uint8_t* data, uint32_t length) {
  Sums s{};
  for (uint32_t i = 0; i < length; ++i) {
    s.all = static_cast<uint8_t>(s.all ^ data[i]);
    for (unsigned b = 0; b < kIndexBits; ++b) {
      if ((i >> b) & 1u) s.withBit[b] = static_cast<uint8_t>(s.withBit[b] ^ data[i]);
    }
  }
  return s;
}

}  // namespace

Sums SumsOf(const uint8_t* data, uint32_t length) {
  if (length == 512) return WordPass<8>(data);
  if (length == 256) return WordPass<4>(data);
  return BytePass(data, length);
}

}  // namespace hamming
