// The FlashFX 512-byte Hamming code: known answers and the definition's
// table-and-index form on random data.
#include "bbm/ecc/dcl_ecc.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

unsigned Bit(unsigned v, unsigned n) { return (v >> n) & 1u; }

// As the definition reads: a column table per byte value, and the byte
// index folded into two words for every byte of odd parity.
uint32_t Reference(const std::vector<uint8_t>& d) {
  uint32_t cp = 0xFF;
  uint32_t lo = 0xFFFFFFFFu;
  uint32_t le = 0xFFFFFFFFu;
  for (uint32_t j = 0; j < d.size(); ++j) {
    const unsigned v = d[j];
    const unsigned parity = Bit(v, 0) ^ Bit(v, 1) ^ Bit(v, 2) ^ Bit(v, 3) ^ Bit(v, 4) ^
                            Bit(v, 5) ^ Bit(v, 6) ^ Bit(v, 7);
    const unsigned t = (Bit(v, 0) ^ Bit(v, 2) ^ Bit(v, 4) ^ Bit(v, 6)) |
                       (Bit(v, 1) ^ Bit(v, 3) ^ Bit(v, 5) ^ Bit(v, 7)) << 1 |
                       (Bit(v, 0) ^ Bit(v, 1) ^ Bit(v, 4) ^ Bit(v, 5)) << 2 |
                       (Bit(v, 2) ^ Bit(v, 3) ^ Bit(v, 6) ^ Bit(v, 7)) << 3 |
                       (Bit(v, 0) ^ Bit(v, 1) ^ Bit(v, 2) ^ Bit(v, 3)) << 4 |
                       (Bit(v, 4) ^ Bit(v, 5) ^ Bit(v, 6) ^ Bit(v, 7)) << 5 | parity << 6;
    cp ^= t;
    if (parity != 0) {
      lo ^= j;
      le ^= ~j;
    }
  }
  uint32_t r = cp & 0x3Fu;
  for (unsigned n = 0; n <= 12; ++n) r |= Bit(le, n) << (6 + 2 * n) | Bit(lo, n) << (7 + 2 * n);
  return r;
}

TEST(DclEcc, KnownAnswersAndTheDefinition) {
  std::vector<uint8_t> zero(512, 0x00);
  EXPECT_EQ(DclEccGenerate(zero.data(), 512), 0xFFFFFFFFu);
  std::vector<uint8_t> ff(512, 0xFF);
  EXPECT_EQ(DclEccGenerate(ff.data(), 512), 0xFFFFFFFFu);
  ff[0] = 'a';
  ff[1] = 'b';
  ff[2] = 'c';
  EXPECT_EQ(DclEccGenerate(ff.data(), 512), 0xFFFFFF30u);

  std::mt19937 rng(11);
  for (int round = 0; round < 20; ++round) {
    std::vector<uint8_t> d(512);
    for (auto& b : d) b = static_cast<uint8_t>(rng());
    EXPECT_EQ(DclEccGenerate(d.data(), 512), Reference(d)) << round;
  }
  unsigned char three[3];
  DclEcc3Bytes(0xFFFFFFFFu, three);
  EXPECT_EQ(three[0], 0xFF);
  EXPECT_EQ(three[1], 0xFF);
  EXPECT_EQ(three[2], 0xFF);
}

}  // namespace
