// Debian's libfec as an outside reference for the Reed-Solomon parity.
// libfec takes its data highest coefficient first in a code shortened by
// `pad` symbols and returns the parity highest coefficient first; with the
// same field polynomial, first root 1 and primitive element alpha it is
// the same code. Built in where the library is (native builds).
#include <gtest/gtest.h>

#include <array>
#include <random>

#include "bbm/ecc/NfcSectorEcc.h"
#include "bbm/ecc/ReedSolomon.h"
#include "bbm/ecc/ReedSolomonEncoder.h"

#ifdef NANDALG_HAVE_LIBFEC
extern "C" {
#include <fec.h>
}
#endif

namespace {

#ifdef NANDALG_HAVE_LIBFEC

struct LibfecCode {
  void* rs;
  LibfecCode(int bits, int poly, int dataSymbols)
      : rs(init_rs_int(bits, poly, 1, 1, 8, (1 << bits) - 1 - 8 - dataSymbols)) {}
  ~LibfecCode() { free_rs_int(rs); }
  // parity[0] is the coefficient of x^7.
  std::array<unsigned, 8> Parity(const unsigned* data) const {
    std::array<unsigned, 8> p{};
    encode_rs_int(rs, const_cast<unsigned*>(data), p.data());
    return p;
  }
};

TEST(ReedSolomonAgainstLibfec, TableSectorCodeOverGf1024) {
  const LibfecCode reference(10, 0x409, 512);
  ASSERT_NE(nullptr, reference.rs);
  const ReedSolomonEncoder rs;
  std::mt19937 rng(1024);
  for (int round = 0; round < 16; ++round) {
    std::array<unsigned char, 512> d;
    for (auto& b : d) b = static_cast<unsigned char>(rng());
    if (round == 0) d.fill(0xFF);
    std::array<unsigned, 512> symbols;
    for (int i = 0; i < 512; ++i) symbols[i] = d[i];
    const std::array<unsigned, 8> p = reference.Parity(symbols.data());
    uint16_t lowFirst[8];
    for (int j = 0; j < 8; ++j) lowFirst[j] = static_cast<uint16_t>(p[7 - j]);
    std::array<unsigned char, 10> expected{}, actual{};
    ecc::PackSymbolsLsbFirst(lowFirst, 8, 10, expected.data());
    rs.Encode(d.data(), actual.data());
    EXPECT_EQ(expected, actual) << round;
  }
}

TEST(ReedSolomonAgainstLibfec, NfcSectorCodeOverGf512) {
  const LibfecCode reference(9, 0x211, 462);
  ASSERT_NE(nullptr, reference.rs);
  std::mt19937 rng(512);
  for (int round = 0; round < 16; ++round) {
    std::array<unsigned char, 519> d;
    for (auto& b : d) b = static_cast<unsigned char>(rng());
    if (round == 0) d.fill(0x00);
    uint16_t symbols[462];
    ecc::UnpackSymbolsLsbFirst(d.data(), d.size(), 9, symbols, 0xFF);
    std::array<unsigned, 462> wide;
    for (int i = 0; i < 462; ++i) wide[i] = symbols[i];
    const std::array<unsigned, 8> p = reference.Parity(wide.data());
    uint16_t highFirst[8];
    for (int j = 0; j < 8; ++j) highFirst[j] = static_cast<uint16_t>(p[j]);
    std::array<unsigned char, 9> expected{}, actual{};
    ecc::PackSymbolsLsbFirst(highFirst, 8, 9, expected.data());
    for (auto& b : expected) b = static_cast<unsigned char>(~b);
    NfcSectorParity(d.data(), actual.data());
    EXPECT_EQ(expected, actual) << round;
  }
}

#else

TEST(ReedSolomonAgainstLibfec, NotBuiltIn) { GTEST_SKIP() << "libfec is not linked into this build"; }

#endif

}  // namespace
