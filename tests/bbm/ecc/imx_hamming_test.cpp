#include "bbm/ecc/imx_hamming.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "tests/bbm/ecc/hamming_test_util.h"

namespace {

using namespace hammingtest;

int Code(const Bytes& d) {
  return d.size() == 3 ? make_ecc_3byte(d.data()) : make_ecc_512byte(d.data());
}

unsigned IndexBits(const Bytes& d) { return d.size() == 3 ? 2 : 9; }

// The code from its definition: every parity inverted.
int Reference(const Bytes& d) {
  static const unsigned kColumnBits[6] = {0x55, 0xAA, 0x33, 0xCC, 0x0F, 0xF0};
  const unsigned k = IndexBits(d);
  uint32_t lines = 0;
  for (unsigned b = 0; b < k; ++b) {
    for (unsigned v = 0; v < 2; ++v) {
      const unsigned p = BitParity(d, [&](unsigned i, unsigned) { return ((i >> b) & 1u) == v; });
      lines |= (p ^ 1u) << (2 * b + v);
    }
  }
  uint32_t columns = 0;
  for (unsigned n = 0; n < 6; ++n) {
    const unsigned p =
        BitParity(d, [&](unsigned, unsigned j) { return (kColumnBits[n] >> j) & 1u; });
    columns |= (p ^ 1u) << n;
  }
  return static_cast<int>(lines >> 2 | columns << (2 * k - 2) | (lines & 3u) << (2 * k + 4));
}

TEST(ImxHamming, KnownAnswers) {
  struct Case {
    const char* name;
    Bytes data;
    int code;
  };
  const Case cases[] = {
      {"512 erased", Block(512, 0xFF), 0xFFFFFF},
      {"512 zero", Block(512, 0x00), 0xFFFFFF},
      {"512 erased, byte 0 = FC", Block(512, 0xFF, {0xFC}), 0xFCFFFF},
      {"abc then zeros", Block(512, 0x00, {'a', 'b', 'c'}), 0x30FFFF},
      {"3 erased", Block(3, 0xFF), 0x3FF},
      {"abc", {'a', 'b', 'c'}, 0x0C3},
      {"Bbt", {0x42, 0x62, 0x74}, 0x1AA},
      {"bB0", {0x62, 0x42, 0x30}, 0x26A},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Code(c.data), c.code);
    EXPECT_EQ(Reference(c.data), c.code);
  }
}

TEST(ImxHamming, MatchesDefinitionOnRandomData) {
  for (uint32_t seed = 1; seed <= 8; ++seed) {
    for (size_t length : {3u, 512u}) {
      const Bytes d = RandomBlock(length, seed);
      EXPECT_EQ(Code(d), Reference(d));
    }
  }
}

TEST(ImxHamming, ParityCodeSplitsTheByte) {
  int bits[9];
  parity_code(static_cast<char>(0xB1), bits);
  const int expected[9] = {1, 0, 0, 0, 1, 1, 0, 1, 0};
  for (int n = 0; n < 9; ++n) EXPECT_EQ(bits[n], expected[n]) << n;
  parity_code('B', bits);
  EXPECT_EQ(bits[8], 0);
  parity_code('b', bits);
  EXPECT_EQ(bits[8], 1);
}

TEST(ImxHamming, EverySingleBitErrorIsLocated) {
  for (size_t length : {3u, 512u}) {
    SCOPED_TRACE(length);
    const Bytes block = RandomBlock(length, 0x51);
    const unsigned k = IndexBits(block);
    hammingtest::ExpectLocatesEverySingleBitError(block, Code, [&](int a, int b) {
      const uint32_t d = static_cast<uint32_t>(a ^ b);
      const uint32_t upper = 2 * k - 2;
      const uint32_t lines = (d & ((1u << upper) - 1)) << 2 | ((d >> (upper + 6)) & 3u);
      const uint32_t columns = (d >> upper) & 0x3Fu;
      const uint32_t pairs = (1u << (2 * k)) / 3;  // bits 0, 2, 4, ...
      const bool onePerPair = ((lines ^ (lines >> 1)) & pairs) == pairs &&
                              ((columns ^ (columns >> 1)) & 0x15u) == 0x15u;
      if (!onePerPair) return BitPosition{0xFFFF, 0xFF};
      BitPosition p{0, 0};
      for (unsigned b = 0; b < k; ++b) p.byte |= ((lines >> (2 * b + 1)) & 1u) << b;
      for (unsigned n = 0; n < 3; ++n) p.bit |= ((columns >> (2 * n + 1)) & 1u) << n;
      return p;
    });
  }
}

}  // namespace
