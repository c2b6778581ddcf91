// The 24-bit software Hamming code of 512-byte chunks: its known answers
// and the bit-by-bit definition on random data.
#include "bbm/ecc/nand_sw_ecc.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

unsigned Bit(unsigned v, unsigned n) { return (v >> n) & 1u; }

// The code as its definition reads, byte by byte.
uint32_t Reference(const std::vector<uint8_t>& d) {
  uint32_t r = 0;
  for (uint32_t j = 0; j < d.size(); ++j) {
    const unsigned v = d[j];
    r ^= (Bit(v, 1) ^ Bit(v, 3) ^ Bit(v, 5) ^ Bit(v, 7)) << 0;
    r ^= (Bit(v, 2) ^ Bit(v, 3) ^ Bit(v, 6) ^ Bit(v, 7)) << 1;
    r ^= (Bit(v, 4) ^ Bit(v, 5) ^ Bit(v, 6) ^ Bit(v, 7)) << 2;
    r ^= (Bit(v, 0) ^ Bit(v, 2) ^ Bit(v, 4) ^ Bit(v, 6)) << 12;
    r ^= (Bit(v, 0) ^ Bit(v, 1) ^ Bit(v, 4) ^ Bit(v, 5)) << 13;
    r ^= (Bit(v, 0) ^ Bit(v, 1) ^ Bit(v, 2) ^ Bit(v, 3)) << 14;
    unsigned ones = 0;
    for (unsigned b = 0; b < 8; ++b) ones += Bit(v, b);
    if (ones % 2 == 0) continue;
    for (unsigned n = 0; n <= 8; ++n) r ^= Bit(j, n) != 0 ? 1u << (3 + n) : 1u << (15 + n);
  }
  return r;
}

TEST(NandSwEcc, KnownAnswersAndTheDefinition) {
  std::vector<uint8_t> ff(512, 0xFF);
  EXPECT_EQ(NANDCalcSwEcc(ff.data(), 512), 0u);
  std::vector<uint8_t> zero(512, 0x00);
  EXPECT_EQ(NANDCalcSwEcc(zero.data(), 512), 0u);
  ff[0] = 0xFE;
  EXPECT_EQ(NANDCalcSwEcc(ff.data(), 512), 0xFFF000u);

  std::mt19937 rng(5);
  for (int round = 0; round < 20; ++round) {
    std::vector<uint8_t> d(512);
    for (auto& b : d) b = static_cast<uint8_t>(rng());
    EXPECT_EQ(NANDCalcSwEcc(d.data(), 512), Reference(d)) << round;
  }
}

}  // namespace
