#include "bbm/ecc/ReedSolomon.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "bbm/ecc/GaloisField.h"
#include "code_word_check.h"

namespace {

// Every field, first root, parity count (odd and even, up to the register's
// 16 lanes) and message length (odd and even, down to one symbol) gives
// code words: message then parity, highest coefficient first, zero at the
// generator's roots.
TEST(ReedSolomon, CodeWordsForEveryShape) {
  const struct {
    unsigned m;
    uint32_t poly;
    unsigned first;
    unsigned nparity;
    size_t count;
  } cases[] = {
      {9, 0x211, 1, 8, 462}, {10, 0x409, 1, 8, 513}, {8, 0x11D, 0, 16, 239},
      {8, 0x11D, 0, 3, 1},   {4, 0x13, 2, 5, 7},     {13, 0x201B, 1, 2, 40},
  };
  std::mt19937 rng(7);
  for (const auto& c : cases) {
    const ecc::GaloisField field(c.m, c.poly);
    const ecc::ReedSolomon code(field, c.first, c.nparity);
    std::vector<uint16_t> message(c.count);
    for (auto& s : message) s = static_cast<uint16_t>(rng() & field.Order());
    std::vector<uint16_t> parity(c.nparity);
    code.Encode(message.data(), message.size(), parity.data());

    std::vector<uint32_t> word(message.begin(), message.end());
    for (unsigned j = c.nparity; j-- > 0;) word.push_back(parity[j]);
    EXPECT_TRUE(ecctest::NonRoots(word, c.first, c.nparity, c.poly).empty())
        << "m " << c.m << " parity " << c.nparity << " count " << c.count;

    // One symbol per byte gives the same parity where symbols fit a byte.
    if (c.m <= 8) {
      const std::vector<uint8_t> bytes(message.begin(), message.end());
      std::vector<uint16_t> again(c.nparity);
      code.EncodeBytes(bytes.data(), bytes.size(), again.data());
      EXPECT_EQ(parity, again) << "m " << c.m;
    }
  }
}

TEST(ReedSolomon, SymbolStreamsRoundTrip) {
  const uint16_t symbols[5] = {0x1FF, 0x001, 0x155, 0x0AA, 0x123};
  uint8_t bytes[6] = {};
  ecc::PackSymbolsLsbFirst(symbols, 5, 9, bytes);  // 45 bits
  EXPECT_EQ(0xFF, bytes[0]);
  EXPECT_EQ(0x03, bytes[1]);  // symbol 0 bit 8, symbol 1 bit 0
  uint16_t back[6] = {};
  EXPECT_EQ(6u, ecc::UnpackSymbolsLsbFirst(bytes, 6, 9, back));  // 48 bits: a 3-bit tail symbol
  for (int k = 0; k < 5; ++k) EXPECT_EQ(symbols[k], back[k]) << k;
  EXPECT_EQ(0, back[5]);
}

}  // namespace
