// The XSR control-page codes: the known answers, and each against a plain
// bit-by-bit count of its classes on varied data.
#include "bbm/ecc/xsr_ecc.h"

#include <gtest/gtest.h>

#include <vector>

#include "bbm/ecc/EccGen.h"

namespace {

std::vector<uint8_t> Block(uint8_t fill) { return std::vector<uint8_t>(512, fill); }

TEST(XsrEcc, PartitionPageKnownAnswers) {
  struct Case {
    std::vector<uint8_t> data;
    std::vector<uint8_t> ecc;
  };
  std::vector<uint8_t> one = Block(0xFF);
  one[0] = 0xFE;
  const Case cases[] = {{Block(0xFF), {0xFF, 0xFF, 0xFF, 0xF0}},
                        {Block(0x00), {0xFF, 0xFF, 0xFF, 0xF0}},
                        {one, {0xAA, 0xAA, 0xAA, 0xA0}}};
  for (const Case& c : cases) {
    uint8_t out[4];
    xsr_ecc::PartitionPageEcc(c.data.data(), out);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 4), c.ecc);
  }
  // Bytes 0-2 are EccGen3 complemented.
  std::vector<uint8_t> mixed(512);
  for (size_t i = 0; i < mixed.size(); ++i) mixed[i] = static_cast<uint8_t>(i * 37 + (i >> 3));
  uint8_t out[4];
  xsr_ecc::PartitionPageEcc(mixed.data(), out);
  EccGen3(mixed.data(), true);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 3), std::vector<uint8_t>(ecc_gen, ecc_gen + 3));
}

// Bit (a, j) by the class table, counted one data bit at a time.
std::vector<uint8_t> CountedBootAreaEcc(const std::vector<uint8_t>& d, uint32_t wordBytes) {
  // Terms in output order: offset bit (0-8) or 9 + column bit.
  const int order8[12] = {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0, 1};
  const int order16[12] = {3, 4, 5, 6, 7, 8, 9, 10, 11, 0, 1, 2};
  const int* order = wordBytes == 2 ? order16 : order8;
  std::vector<uint8_t> out(3, 0);
  for (int n = 0; n < 12; ++n) {
    for (int v = 0; v < 2; ++v) {
      unsigned parity = 0;
      for (uint32_t a = 0; a < 512; ++a) {
        for (uint32_t j = 0; j < 8; ++j) {
          const uint32_t digit = order[n] < 9 ? (a >> order[n]) & 1u : (j >> (order[n] - 9)) & 1u;
          if (digit == static_cast<uint32_t>(v)) parity ^= (d[a] >> j) & 1u;
        }
      }
      out[n / 4] |= static_cast<uint8_t>(parity << (2 * (n % 4) + v));
    }
  }
  for (uint8_t& b : out) b = static_cast<uint8_t>(~b);
  return out;
}

TEST(XsrEcc, BootAreaSchemeByBusWidth) {
  std::vector<uint8_t> one = Block(0x00);
  one[1] = 0x01;
  struct Case {
    std::vector<uint8_t> data;
    uint32_t wordBytes;
    std::vector<uint8_t> ecc;
  } const cases[] = {{Block(0x00), 1, {0xFF, 0xFF, 0xFF}}, {Block(0xFF), 2, {0xFF, 0xFF, 0xFF}},
                     {one, 1, {0xAA, 0xAA, 0x9A}},        {one, 2, {0xAA, 0xAA, 0xA6}}};
  for (const Case& c : cases) {
    uint8_t out[3];
    xsr_ecc::BootAreaSchemeEcc(c.data.data(), c.wordBytes, out);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 3), c.ecc) << c.wordBytes;
  }
  std::vector<uint8_t> mixed(512);
  for (size_t i = 0; i < mixed.size(); ++i) mixed[i] = static_cast<uint8_t>(i * 91 + 7 + (i >> 5));
  for (uint32_t w : {1u, 2u}) {
    uint8_t out[3];
    xsr_ecc::BootAreaSchemeEcc(mixed.data(), w, out);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 3), CountedBootAreaEcc(mixed, w)) << w;
  }
}

}  // namespace
