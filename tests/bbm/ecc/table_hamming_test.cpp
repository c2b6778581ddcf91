// The replacement-table schemes' Hamming codes: their known answers, and
// every bit of each code against its parity definition on random blocks.
#include "bbm/ecc/table_hamming.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "tests/bbm/ecc/hamming_test_util.h"

namespace {

using namespace hammingtest;
using Three = std::array<uint8_t, 3>;

Three Hamming3(const Bytes& d, unsigned wordSize) {
  Three e{};
  ECC_Hamming_3BYTE(d.data(), e.data(), static_cast<unsigned char>(wordSize));
  return e;
}

TEST(TableHamming, ThreeByteKnownAnswers) {
  EXPECT_EQ(Hamming3(Block(512, 0x00, {0x01}), 1), (Three{0xFF, 0x00, 0x0F}));
  EXPECT_EQ(Hamming3(Block(512, 0x00, {0x01}), 2), (Three{0xF7, 0x08, 0x0F}));
  for (unsigned ws : {1u, 2u}) {
    EXPECT_EQ(Hamming3(Block(512, 0x00, {'a', 'b', 'c'}), ws), (Three{0x0B, 0x0B, 0x00}));
    EXPECT_EQ(Hamming3(Block(512, 0xFF), ws), (Three{0, 0, 0}));
    EXPECT_EQ(Hamming3(Block(512, 0x00), ws), (Three{0, 0, 0}));
  }
}

// Word k, bit position c (0..15) of data bit (i, j) for either word order.
unsigned WordBit(unsigned i, unsigned j, unsigned wordSize) {
  const bool upper = wordSize == 2 ? (i & 1u) == 0 : (i & 1u) == 1;
  return j + (upper ? 8 : 0);
}

TEST(TableHamming, ThreeByteBitsFollowTheirDefinition) {
  for (unsigned ws : {1u, 2u}) {
    const Bytes d = RandomBlock(512, 7 + ws);
    const Three e = Hamming3(d, ws);
    auto lp = [&](unsigned n, unsigned v) {
      return BitParity(d, [&](unsigned i, unsigned) { return ((i >> 1 >> n) & 1u) == v; });
    };
    auto cp = [&](unsigned n, unsigned v) {
      return BitParity(d, [&](unsigned i, unsigned j) { return ((WordBit(i, j, ws) >> n) & 1u) == v; });
    };
    for (unsigned v = 0; v < 2; ++v) {
      for (unsigned n = 0; n < 4; ++n) {
        EXPECT_EQ((e[v] >> (4 + n)) & 1u, lp(n, v)) << "LP" << n << " ws " << ws;
        EXPECT_EQ((e[v] >> n) & 1u, cp(n, v)) << "CP" << n << " ws " << ws;
        EXPECT_EQ((e[2] >> (4 * v + n)) & 1u, lp(4 + n, v)) << "LP" << 4 + n << " ws " << ws;
      }
    }
  }
}

TEST(TableHamming, EccAndCrcOf512Bytes) {
  uint32_t ecc = 1;
  unsigned char crc = 0;
  const Bytes zero = Block(512, 0x00);
  GenerateECCandCRC_512(zero.data(), &ecc, &crc);
  EXPECT_EQ(ecc, 0u);
  EXPECT_EQ(crc, 0x68);
  const Bytes one = Block(512, 0x00, {0x01});
  GenerateECCandCRC_512(one.data(), &ecc, &crc);
  EXPECT_EQ(ecc, 0x0FFF0000u);
  EXPECT_EQ(crc, 0x7A);

  const Bytes d = RandomBlock(512, 3);
  GenerateECCandCRC_512(d.data(), &ecc, &crc);
  for (unsigned k = 0; k < 9; ++k) {
    for (unsigned v = 0; v < 2; ++v) {
      const unsigned bit = v == 1 ? 3 + k : 19 + k;
      EXPECT_EQ((ecc >> bit) & 1u,
                BitParity(d, [&](unsigned i, unsigned) { return ((i >> k) & 1u) == v; }))
          << "line " << k << " " << v;
    }
  }
  for (unsigned c = 0; c < 3; ++c) {
    for (unsigned v = 0; v < 2; ++v) {
      const unsigned bit = v == 1 ? c : 16 + c;
      EXPECT_EQ((ecc >> bit) & 1u,
                BitParity(d, [&](unsigned, unsigned j) { return ((j >> c) & 1u) == v; }))
          << "column " << c << " " << v;
    }
  }
  EXPECT_EQ(ecc & 0xF000F000u, 0u);
}

TEST(TableHamming, ChunkParitiesByBitAddress) {
  const Bytes d = RandomBlock(256, 11);
  const uint16_t odd = calculate_ecc1(d.data());
  const uint16_t even = calculate_ecc2(d.data());
  for (unsigned k = 0; k < 11; ++k) {
    auto parity = [&](unsigned v) {
      return BitParity(d, [&](unsigned i, unsigned j) { return (((8 * i + j) >> k) & 1u) == v; });
    };
    EXPECT_EQ((odd >> k) & 1u, parity(1)) << k;
    EXPECT_EQ((even >> k) & 1u, parity(0)) << k;
  }
  EXPECT_EQ(odd >> 11, 0);
  EXPECT_EQ(even >> 11, 0);
  const Bytes first = Block(256, 0x00, {0x01});
  EXPECT_EQ(calculate_ecc1(first.data()), 0);
  EXPECT_EQ(calculate_ecc2(first.data()), 0x7FF);
}

}  // namespace
