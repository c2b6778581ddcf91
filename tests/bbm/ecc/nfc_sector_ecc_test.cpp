#include "bbm/ecc/NfcSectorEcc.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bbm/ecc/GaloisField.h"
#include "bbm/ecc/ReedSolomon.h"
#include "code_word_check.h"

namespace {

using Sector = std::array<unsigned char, 528>;
using Parity = std::array<unsigned char, 9>;

Parity ParityOf(const Sector& s) {
  Parity p{};
  NfcSectorParity(s.data(), p.data());
  return p;
}

Sector TableSector(const char* signature) {
  Sector s;
  s.fill(0xFF);
  std::memcpy(&s[512], signature, 4);
  s[516] = 0x01;
  return s;
}

Sector Filled(unsigned char v) {
  Sector s;
  s.fill(v);
  return s;
}

struct KnownAnswer {
  std::string name;
  Sector sector;
  Parity parity;
};

TEST(NfcSectorEcc, KnownAnswers) {
  const KnownAnswer cases[] = {
      {"erased", Filled(0xFF), {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
      {"zeros", Filled(0x00), {0x0F, 0xBD, 0xB0, 0x78, 0xC0, 0x40, 0x41, 0xB5, 0x28}},
      {"Bbt0", TableSector("Bbt0"), {0xC8, 0x7C, 0xA1, 0xAC, 0xF5, 0xD9, 0x62, 0xB7, 0xEB}},
      {"1tbB", TableSector("1tbB"), {0xC8, 0x2B, 0x8B, 0xC6, 0x30, 0x9A, 0xEB, 0x9B, 0x35}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParityOf(c.sector), c.parity) << c.name;

    // calc_ecc writes the same bytes at out[7..15] and nothing before.
    std::array<unsigned char, 16> out;
    out.fill(0x5A);
    calc_ecc(c.sector.data(), out.data());
    EXPECT_EQ(0, std::memcmp(out.data() + 7, c.parity.data(), 9)) << c.name;
    for (int i = 0; i < 7; ++i) EXPECT_EQ(0x5A, out[i]) << c.name;
  }
}

TEST(NfcSectorEcc, OldParityBytesDoNotMatter) {
  Sector a = TableSector("Bbt0");
  Sector b = a;
  for (int i = 519; i < 528; ++i) b[i] = static_cast<unsigned char>(i * 37);
  EXPECT_EQ(ParityOf(a), ParityOf(b));
}

TEST(NfcSectorEcc, GeneratorCoefficientLogs) {
  const ecc::GaloisField field(9, 0x211);
  const ecc::ReedSolomon code(field, 1, 8);
  const uint16_t logs[8] = {36, 427, 227, 130, 112, 121, 209, 400};
  for (int j = 0; j < 8; ++j) EXPECT_EQ(field.Alpha(logs[j]), code.Generator()[j]) << j;
  EXPECT_EQ(1, code.Generator()[8]);
}

// The sector as stored, inverted, reads as 462 data symbols and the 8
// parity symbols b7 .. b0: a code word with the roots alpha^1 .. alpha^8.
TEST(NfcSectorEcc, StoredSectorIsCodeWord) {
  std::mt19937 rng(104);
  for (int round = 0; round < 8; ++round) {
    Sector s;
    for (auto& b : s) b = static_cast<unsigned char>(rng());
    NfcSectorParity(s.data(), &s[519]);

    std::vector<uint16_t> symbols(470);
    const size_t data = ecc::UnpackSymbolsLsbFirst(s.data(), 519, 9, symbols.data(), 0xFF);
    ASSERT_EQ(462u, data);
    ASSERT_EQ(8u, ecc::UnpackSymbolsLsbFirst(&s[519], 9, 9, &symbols[data], 0xFF));
    const std::vector<uint32_t> word(symbols.begin(), symbols.end());
    EXPECT_TRUE(ecctest::NonRoots(word, 1, 8, 0x211).empty()) << round;
  }
}

}  // namespace
