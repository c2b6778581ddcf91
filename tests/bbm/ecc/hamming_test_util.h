// Shared pieces of the Hamming code tests: blocks, parities straight from
// their definition, and the single-bit-error check every code must pass.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <random>
#include <vector>

namespace hammingtest {

using Bytes = std::vector<uint8_t>;

// `length` bytes of `fill`, the first ones replaced by `head`.
inline Bytes Block(size_t length, uint8_t fill, std::initializer_list<uint8_t> head = {}) {
  Bytes b(length, fill);
  size_t i = 0;
  for (uint8_t v : head) b[i++] = v;
  return b;
}

inline Bytes RandomBlock(size_t length, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes b(length);
  for (auto& x : b) x = static_cast<uint8_t>(rng());
  return b;
}

// Parity of the data bits (i, j), bit j of byte i, that `select(i, j)` picks.
template <class Select>
unsigned BitParity(const Bytes& d, Select select) {
  unsigned p = 0;
  for (size_t i = 0; i < d.size(); ++i) {
    for (unsigned j = 0; j < 8; ++j) {
      if (select(static_cast<unsigned>(i), j)) p ^= (d[i] >> j) & 1u;
    }
  }
  return p;
}

struct BitPosition {
  unsigned byte;
  unsigned bit;
  bool operator==(const BitPosition& o) const { return byte == o.byte && bit == o.bit; }
};

// Flips every bit of `block` in turn: the code must change, and `locate`,
// given the code before and after, must name the flipped bit.
template <class Code, class Locate>
void ExpectLocatesEverySingleBitError(const Bytes& block, Code code, Locate locate) {
  const auto good = code(block);
  for (unsigned i = 0; i < block.size(); ++i) {
    for (unsigned j = 0; j < 8; ++j) {
      Bytes bad = block;
      bad[i] = static_cast<uint8_t>(bad[i] ^ (1u << j));
      const BitPosition found = locate(good, code(bad));
      if (!(found == BitPosition{i, j})) {
        ADD_FAILURE() << "flip of byte " << i << " bit " << j << " located at byte " << found.byte
                      << " bit " << found.bit;
        return;
      }
    }
  }
}

}  // namespace hammingtest
