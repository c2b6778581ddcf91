#include "bbm/ecc/EccGen.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "tests/bbm/ecc/hamming_test_util.h"

namespace {

using Block = std::array<unsigned char, 512>;
using Ecc = std::array<unsigned char, 3>;

// Reference: each parity term straight from its definition, bit by bit.
// term(kind, b, set): parity of data bits whose byte index (kind 0) or bit
// index (kind 1) has bit b equal to `set`.
unsigned Term(const Block& d, int kind, unsigned b, bool set) {
  unsigned p = 0;
  for (unsigned i = 0; i < 512; ++i) {
    for (unsigned j = 0; j < 8; ++j) {
      const unsigned index = kind == 0 ? i : j;
      if (((index >> b) & 1u) == (set ? 1u : 0u)) p ^= (d[i] >> j) & 1u;
    }
  }
  return p;
}

unsigned Pair(const Block& d, int kind, unsigned b, bool swapped = false) {
  const unsigned hi = Term(d, kind, b, !swapped);
  const unsigned lo = Term(d, kind, b, swapped);
  return hi << 1 | lo;
}

Ecc ReferenceEccGen3(const Block& d, bool invert) {
  Ecc e{};
  e[0] = static_cast<unsigned char>(Pair(d, 0, 3) << 6 | Pair(d, 0, 2) << 4 | Pair(d, 0, 1) << 2 |
                                    Pair(d, 0, 0));
  e[1] = static_cast<unsigned char>(Pair(d, 0, 7) << 6 | Pair(d, 0, 6) << 4 | Pair(d, 0, 5) << 2 |
                                    Pair(d, 0, 4));
  e[2] = static_cast<unsigned char>(Pair(d, 1, 2) << 6 | Pair(d, 1, 1) << 4 | Pair(d, 1, 0) << 2 |
                                    Pair(d, 0, 8));
  if (invert) {
    for (auto& b : e) b = static_cast<unsigned char>(~b);
  }
  return e;
}

Ecc ReferenceMakeEcc512(const Block& d) {
  Ecc e = ReferenceEccGen3(d, false);
  e[0] = static_cast<unsigned char>(Pair(d, 0, 3) << 6 | Pair(d, 0, 2) << 4 |
                                    Pair(d, 0, 1, true) << 2 | Pair(d, 0, 0, true));
  return e;
}

Ecc RunEccGen3(const Block& d, bool invert) {
  EccGen3(d.data(), invert);
  return {ecc_gen[0], ecc_gen[1], ecc_gen[2]};
}

Ecc RunMakeEcc512(const Block& d) {
  Block copy = d;
  make_ecc_512(copy.data());
  EXPECT_EQ(copy, d) << "make_ecc_512 must not change the data";
  return {ecc_gen[0], ecc_gen[1], ecc_gen[2]};
}

Block Filled(unsigned char v) {
  Block b;
  b.fill(v);
  return b;
}

Block RandomBlock(std::mt19937& rng) {
  Block b;
  for (auto& x : b) x = static_cast<unsigned char>(rng());
  return b;
}

struct KnownAnswer {
  const char* name;
  Block data;
  Ecc plain;
  Ecc inverted;
  Ecc ecc512;
};

TEST(EccGen, KnownAnswers) {
  Block first = Filled(0);
  first[0] = 0x01;
  Block last = Filled(0);
  last[511] = 0x80;  // every line and column term of the set bit
  const KnownAnswer cases[] = {
      {"byte 0 bit 0", first, {0x55, 0x55, 0x55}, {0xAA, 0xAA, 0xAA}, {0x5A, 0x55, 0x55}},
      {"erased", Filled(0xFF), {0x00, 0x00, 0x00}, {0xFF, 0xFF, 0xFF}, {0x00, 0x00, 0x00}},
      {"zero", Filled(0x00), {0x00, 0x00, 0x00}, {0xFF, 0xFF, 0xFF}, {0x00, 0x00, 0x00}},
      {"byte 511 bit 7", last, {0xAA, 0xAA, 0xAA}, {0x55, 0x55, 0x55}, {0xA5, 0xAA, 0xAA}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RunEccGen3(c.data, false), c.plain);
    EXPECT_EQ(RunEccGen3(c.data, true), c.inverted);
    EXPECT_EQ(RunMakeEcc512(c.data), c.ecc512);
    EXPECT_EQ(ReferenceEccGen3(c.data, false), c.plain);
    EXPECT_EQ(ReferenceMakeEcc512(c.data), c.ecc512);
  }
}

TEST(EccGen, MatchesReferenceOnRandomBlocks) {
  std::mt19937 rng(0x5EED);
  for (int n = 0; n < 40; ++n) {
    const Block d = RandomBlock(rng);
    EXPECT_EQ(RunEccGen3(d, false), ReferenceEccGen3(d, false));
    EXPECT_EQ(RunEccGen3(d, true), ReferenceEccGen3(d, true));
    EXPECT_EQ(RunMakeEcc512(d), ReferenceMakeEcc512(d));
  }
}

// From the difference of two codes: one bit of each of the 12 pairs; the
// unprimed line bits spell the byte index, the unprimed column bits the
// bit index. `swapped` reads the two lowest pairs of byte 0 the other way
// round, as make_ecc_512 stores them.
hammingtest::BitPosition Locate(const Ecc& a, const Ecc& b, bool swapped) {
  const unsigned raw0 = static_cast<unsigned>(a[0] ^ b[0]);
  const unsigned x1 = static_cast<unsigned>(a[1] ^ b[1]);
  const unsigned x2 = static_cast<unsigned>(a[2] ^ b[2]);
  for (unsigned x : {raw0, x1, x2}) {
    for (int pair = 0; pair < 4; ++pair) {
      if (__builtin_popcount((x >> (2 * pair)) & 3u) != 1) return {0xFFFF, 0xFF};
    }
  }
  // With one bit of each pair set, flipping both bits of a pair swaps them.
  const unsigned x0 = raw0 ^ (swapped ? 0x0Fu : 0u);
  unsigned byteIndex = 0;
  for (int k = 0; k < 4; ++k) byteIndex |= ((x0 >> (2 * k + 1)) & 1u) << k;
  for (int k = 0; k < 4; ++k) byteIndex |= ((x1 >> (2 * k + 1)) & 1u) << (k + 4);
  byteIndex |= ((x2 >> 1) & 1u) << 8;
  const unsigned bitIndex = ((x2 >> 3) & 1u) | ((x2 >> 5) & 1u) << 1 | ((x2 >> 7) & 1u) << 2;
  return {byteIndex, bitIndex};
}

TEST(EccGen, EverySingleBitErrorIsLocated) {
  const hammingtest::Bytes block = hammingtest::RandomBlock(512, 1234);
  auto asBlock = [](const hammingtest::Bytes& d) {
    Block b;
    std::copy(d.begin(), d.end(), b.begin());
    return b;
  };
  for (bool invert : {false, true}) {
    hammingtest::ExpectLocatesEverySingleBitError(
        block, [&](const hammingtest::Bytes& d) { return RunEccGen3(asBlock(d), invert); },
        [](const Ecc& a, const Ecc& b) { return Locate(a, b, false); });
  }
  hammingtest::ExpectLocatesEverySingleBitError(
      block, [&](const hammingtest::Bytes& d) { return RunMakeEcc512(asBlock(d)); },
      [](const Ecc& a, const Ecc& b) { return Locate(a, b, true); });
}

}  // namespace
