#include "bbm/ecc/voicemate_ecc.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "tests/bbm/ecc/hamming_test_util.h"

namespace {

using namespace hammingtest;

// tools_calculate_ecc from its definition.
uint32_t ToolsReference(const Bytes& d) {
  static const unsigned kColumnBits[6] = {0x55, 0xAA, 0x33, 0xCC, 0x0F, 0xF0};
  unsigned k = 0;
  while ((1u << k) < d.size()) ++k;
  if (k < 2) k = 2;
  uint32_t v = 0;
  for (unsigned b = 0; b < k; ++b) {
    for (unsigned set = 0; set < 2; ++set) {
      v |= BitParity(d, [&](unsigned i, unsigned) { return ((i >> b) & 1u) == set; }) << (2 * b + set);
    }
  }
  for (unsigned n = 0; n < 6; ++n) {
    v |= BitParity(d, [&](unsigned, unsigned j) { return (kColumnBits[n] >> j) & 1u; }) << (16 + n);
  }
  return v;
}

// mphalnand_ECCCalculate from its definition.
uint32_t FragmentReference(const Bytes& d) {
  uint32_t r = 0;
  uint8_t x = 0;
  for (size_t i = 0; i < d.size(); ++i) {
    if (__builtin_popcount(d[i]) & 1) r ^= static_cast<uint32_t>(i);
    x = static_cast<uint8_t>(x ^ d[i]);
  }
  auto bit = [&](unsigned n) { return (x >> n) & 1u; };
  const uint32_t c = (bit(0) ^ bit(1) ^ bit(5) ^ bit(6) ^ bit(7)) |
                     (bit(1) ^ bit(3) ^ bit(4) ^ bit(7)) << 1 |
                     (bit(0) ^ bit(1) ^ bit(2) ^ bit(4) ^ bit(6)) << 2 |
                     (bit(0) ^ bit(2) ^ bit(3) ^ bit(5)) << 3;
  return c | r << 4;
}

TEST(VoicemateEcc, KnownAnswers) {
  EXPECT_EQ(tools_calculate_ecc(Block(4, 0, {0x00, 0x04}).data(), 4), 0x00190006u);
  EXPECT_EQ(tools_calculate_ecc(Block(4, 0).data(), 4), 0u);
  Bytes fragment = Block(528, 0);
  EXPECT_EQ(mphalnand_ECCCalculate(fragment.data(), 528), 0u);
  EXPECT_EQ(mphalnand_ECCCalculate(Block(528, 0xFF).data(), 528), 0u);
  fragment[5] = 0x01;
  EXPECT_EQ(mphalnand_ECCCalculate(fragment.data(), 528), 0x5Du);
  // A byte past 512 reaches the tenth index bit.
  fragment[5] = 0;
  fragment[520] = 0x01;
  EXPECT_EQ(mphalnand_ECCCalculate(fragment.data(), 528), 520u << 4 | 0xDu);
}

TEST(VoicemateEcc, MatchDefinitionsOnRandomData) {
  for (uint32_t seed = 1; seed <= 6; ++seed) {
    for (size_t len : {4u, 128u}) {
      const Bytes d = RandomBlock(len, seed);
      EXPECT_EQ(tools_calculate_ecc(d.data(), static_cast<unsigned char>(len)), ToolsReference(d)) << len;
    }
    const Bytes f = RandomBlock(528, seed);
    EXPECT_EQ(mphalnand_ECCCalculate(f.data(), 528), FragmentReference(f));
  }
}

}  // namespace
