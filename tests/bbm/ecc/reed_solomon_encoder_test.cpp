#include "bbm/ecc/ReedSolomonEncoder.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <vector>

#include "bbm/ecc/BinaryGaloisField.h"
#include "bbm/ecc/ReedSolomon.h"
#include "code_word_check.h"
#include "tests/support/host_fixture.h"

namespace {

using Block = std::array<unsigned char, 512>;
using Parity = std::array<unsigned char, 10>;

Parity Encode(const ReedSolomonEncoder& rs, const Block& d) {
  Parity p{};
  rs.Encode(d.data(), p.data());
  return p;
}

Block Filled(unsigned char v, int at = -1, unsigned char there = 0) {
  Block b;
  b.fill(v);
  if (at >= 0) b[at] = there;
  return b;
}

TEST(ReedSolomonEncoder, KnownAnswers) {
  const ReedSolomonEncoder rs;
  const struct {
    std::string name;
    Block data;
    Parity parity;
  } cases[] = {
      {"zeros", Filled(0x00), {}},
      {"ones", Filled(0xFF), {0x3F, 0x27, 0x56, 0xF5, 0x29, 0xD8, 0x61, 0xD9, 0x9D, 0x14}},
      {"block 0 bad", Filled(0xFF, 0, 0xFC),
       {0xDB, 0xE7, 0xBD, 0x62, 0x62, 0x64, 0x6D, 0xAA, 0x1B, 0x80}},
  };
  for (const auto& c : cases) EXPECT_EQ(Encode(rs, c.data), c.parity) << c.name;
}

TEST(ReedSolomonEncoder, CodeParameters) {
  const ReedSolomonEncoder rs;
  EXPECT_EQ(520, rs.n);
  EXPECT_EQ(512, rs.k);
  EXPECT_EQ(4, rs.t);
  const uint32_t g[9] = {836, 587, 58, 928, 663, 323, 51, 510, 1};
  for (int j = 0; j < 9; ++j) EXPECT_EQ(g[j], rs.g[j]) << j;
  EXPECT_EQ(0x409u, rs.field.Poly());
}

// Data followed by p7 .. p0 has the roots alpha^1 .. alpha^8.
TEST(ReedSolomonEncoder, DataAndParityFormCodeWord) {
  const ReedSolomonEncoder rs;
  std::mt19937 rng(102);
  for (int round = 0; round < 8; ++round) {
    Block d;
    for (auto& b : d) b = static_cast<unsigned char>(rng());
    const Parity p = Encode(rs, d);
    uint16_t sym[8];
    ASSERT_EQ(8u, ecc::UnpackSymbolsLsbFirst(p.data(), p.size(), 10, sym));
    std::vector<uint32_t> word(d.begin(), d.end());
    for (int j = 7; j >= 0; --j) word.push_back(sym[j]);
    EXPECT_TRUE(ecctest::NonRoots(word, 1, 8, 0x409).empty()) << round;
  }
}

TEST(BinaryGaloisField, Order) {
  const BinaryGaloisField f(10);
  const struct {
    uint32_t a;
    int order;
  } cases[] = {{0, 0}, {1, 0}, {2, 1}, {0x409, 10}, {0x80000000u, 31}, {0xFFFFFFFFu, 31}};
  for (const auto& c : cases) EXPECT_EQ(c.order, f.Order(c.a)) << std::hex << c.a;
}

// For every m the built-in polynomial is primitive: alpha's powers run
// through every non-zero element once, and the tables invert each other.
TEST(BinaryGaloisField, TablesForEveryFieldSize) {
  for (int m = 2; m <= 10; ++m) {
    const BinaryGaloisField f(m);
    const uint32_t size = 1u << m;
    ASSERT_EQ(size, f.Size()) << m;
    EXPECT_EQ(2u, f.Generator());
    EXPECT_EQ(m, f.Order(f.Poly()));
    std::vector<bool> seen(size, false);
    for (uint32_t i = 0; i + 1 < size; ++i) {
      const uint16_t a = f.AlphaTo(i);
      ASSERT_TRUE(a != 0 && a < size && !seen[a]) << "m " << m << " i " << i;
      seen[a] = true;
      EXPECT_EQ(i == 0 ? size - 1 : i, f.IndexOf(a));
    }
    EXPECT_EQ(1, f.AlphaTo(size - 1));
    EXPECT_EQ(0, f.IndexOf(0));
    EXPECT_EQ(size - 1, f.Element(size - 1));
  }
}

TEST(BinaryGaloisField, MultiplyAndAlphaFromIndex) {
  const BinaryGaloisField f(10);
  EXPECT_EQ(0x9u, f.Multiply(0x200, 2));  // x^10 = x^3 + 1
  EXPECT_EQ(f.Multiply(0x10200, 3), f.Multiply(0x200, 3));  // only a's low 16 bits count
  std::mt19937 rng(10);
  for (int round = 0; round < 200; ++round) {
    const int i = static_cast<int>(rng() % 1023), j = static_cast<int>(rng() % 1023);
    EXPECT_EQ(f.AlphaFromIndex(i + j), f.Multiply(f.AlphaFromIndex(i), f.AlphaFromIndex(j)));
  }
  EXPECT_EQ(f.AlphaTo(5), f.AlphaFromIndex(1023 + 5));
  EXPECT_EQ(f.AlphaTo(1022), f.AlphaFromIndex(-1));
}

TEST(BinaryGaloisField, CopyCarriesTheTables) {
  const BinaryGaloisField f(9);
  const BinaryGaloisField copy(f);
  EXPECT_EQ(f.Poly(), copy.Poly());
  EXPECT_EQ(f.Size(), copy.Size());
  for (uint32_t i = 0; i < BinaryGaloisField::kTableSize; ++i) {
    ASSERT_EQ(f.AlphaTo(i), copy.AlphaTo(i));
    ASSERT_EQ(f.IndexOf(i), copy.IndexOf(i));
    ASSERT_EQ(f.Element(i), copy.Element(i));
  }
}

class BinaryGaloisFieldRange : public testsupport::HostFixture {};

TEST_F(BinaryGaloisFieldRange, SizesBeyondTheTablesAreRefused) {
  for (int m : {0, 1, 11, 16}) {
    const testsupport::Raised r = testsupport::CatchRaise([m] { BinaryGaloisField f(m); });
    EXPECT_TRUE(r.raised) << m;
    EXPECT_EQ(32u, r.code) << m;
  }
}

}  // namespace
