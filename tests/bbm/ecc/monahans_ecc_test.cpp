#include "bbm/ecc/monahans_ecc.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "tests/bbm/ecc/hamming_test_util.h"

namespace {

using namespace hammingtest;
using Six = std::array<uint8_t, 6>;
using Three = std::array<uint8_t, 3>;

const BitPosition kNotLocated{0xFFFF, 0xFF};

Six Ecc6(const Bytes& d, unsigned wordSize) {
  Six e{};
  const Bytes copy = d;
  ECC_Monahans_6BYTE(copy.data(), e.data(), static_cast<unsigned char>(wordSize));
  EXPECT_EQ(copy, d);
  return e;
}

Six Ecc2x3(const Bytes& d) {
  Six e{};
  const Bytes copy = d;
  ECC_Monahans_2_3BByte(copy.data(), e.data());
  EXPECT_EQ(copy, d) << "the pair exchange must not touch the data";
  return e;
}

Three Code256(const Bytes& d) {
  Three c{};
  Compute256(d.data(), c.data());
  return c;
}

// The 22 terms of one stream, bit q = term q, from their definition.
uint32_t ReferenceStreamTerms(const Bytes& stream) {
  uint32_t terms = 0;
  for (unsigned v = 0; v < 2; ++v) {
    for (unsigned n = 0; n < 3; ++n) {
      terms |= BitParity(stream, [&](unsigned, unsigned c) { return ((c >> n) & 1u) == v; })
               << (11 * v + n);
    }
    for (unsigned n = 0; n < 8; ++n) {
      terms |= BitParity(stream, [&](unsigned i, unsigned) { return ((i >> n) & 1u) == v; })
               << (11 * v + 3 + n);
    }
  }
  return terms;
}

// The six-byte code from its definition: words, streams split bit by bit.
Six Reference6(const Bytes& d, unsigned wordSize) {
  Bytes stream[2] = {Bytes(256, 0), Bytes(256, 0)};
  for (unsigned k = 0; k < 256; ++k) {
    const unsigned w = wordSize == 2 ? d[2 * k] << 8 | d[2 * k + 1] : d[2 * k] | d[2 * k + 1] << 8;
    for (unsigned m = 0; m < 8; ++m) {
      stream[0][k] = static_cast<uint8_t>(stream[0][k] | ((w >> (2 * m)) & 1u) << m);
      stream[1][k] = static_cast<uint8_t>(stream[1][k] | ((w >> (2 * m + 1)) & 1u) << m);
    }
  }
  const uint32_t even = ReferenceStreamTerms(stream[0]);
  const uint32_t odd = ReferenceStreamTerms(stream[1]);
  uint64_t value = 0;
  for (unsigned q = 0; q < 22; ++q) {
    value |= uint64_t{(even >> q) & 1u} << (2 * q) | uint64_t{(odd >> q) & 1u} << (2 * q + 1);
  }
  Six e{};
  for (unsigned k = 0; k < 6; ++k) e[k] = static_cast<uint8_t>(value >> (8 * k));
  return e;
}

// Compute256 from its definition.
Three Reference256(const Bytes& d) {
  auto line = [&](unsigned n, unsigned v) {
    return BitParity(d, [&](unsigned i, unsigned) { return ((i >> n) & 1u) == v; });
  };
  auto column = [&](unsigned n, unsigned v) {
    return BitParity(d, [&](unsigned, unsigned c) { return ((c >> n) & 1u) == v; });
  };
  unsigned c0 = 0, c1 = 0, c2 = 0;
  for (unsigned n = 0; n < 4; ++n) {
    c0 |= (line(n + 4, 1) << 1 | line(n + 4, 0)) << (2 * n);
    c1 |= (line(n, 1) << 1 | line(n, 0)) << (2 * n);
  }
  for (unsigned n = 0; n < 3; ++n) c2 |= (column(n, 1) << 1 | column(n, 0)) << (2 * n + 2);
  return {static_cast<uint8_t>(~c0), static_cast<uint8_t>(~c1), static_cast<uint8_t>(~c2)};
}

Bytes PairsExchanged(Bytes d) {
  for (size_t i = 0; i + 1 < d.size(); i += 2) std::swap(d[i], d[i + 1]);
  return d;
}

TEST(MonahansEcc, SixByteKnownAnswers) {
  struct Case {
    const char* name;
    Bytes chunk;
    unsigned wordSize;
    Six ecc;
  };
  const Case cases[] = {
      {"byte 0 = 01", Block(512, 0, {0x01}), 1, {0x55, 0x55, 0x15, 0x00, 0x00, 0x00}},
      {"abc, 8-bit", Block(512, 0, {'a', 'b', 'c'}), 1, {0xE2, 0xFF, 0x7F, 0x07, 0x00, 0x00}},
      {"abc, 16-bit", Block(512, 0, {'a', 'b', 'c'}), 2, {0xD2, 0xFF, 0x7F, 0x0B, 0x00, 0x00}},
      {"erased, 8-bit", Block(512, 0xFF), 1, {}},
      {"erased, 16-bit", Block(512, 0xFF), 2, {}},
      {"zero", Block(512, 0), 1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Ecc6(c.chunk, c.wordSize), c.ecc);
    EXPECT_EQ(Reference6(c.chunk, c.wordSize), c.ecc);
  }
}

TEST(MonahansEcc, TwoTimesThreeByteKnownAnswers) {
  struct Case {
    const char* name;
    Bytes chunk;
    Six ecc;
  };
  const Case cases[] = {
      {"byte 0 = 01", Block(512, 0, {0x01}), {0xAA, 0xA9, 0xAB, 0xFF, 0xFF, 0xFF}},
      {"abc", Block(512, 0, {'a', 'b', 'c'}), {0xFF, 0xFC, 0xC3, 0xFF, 0xFF, 0xFF}},
      {"erased", Block(512, 0xFF), {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
      {"zero", Block(512, 0), {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Ecc2x3(c.chunk), c.ecc);
    const Bytes swapped = PairsExchanged(c.chunk);
    const Three first = Reference256(Bytes(swapped.begin(), swapped.begin() + 256));
    const Three second = Reference256(Bytes(swapped.begin() + 256, swapped.end()));
    EXPECT_EQ((Six{first[0], first[1], first[2], second[0], second[1], second[2]}), c.ecc);
  }
  EXPECT_EQ(Code256(Block(256, 0xFF)), (Three{0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(Code256(Block(256, 0)), (Three{0xFF, 0xFF, 0xFF}));
}

TEST(MonahansEcc, MatchDefinitionOnRandomChunks) {
  for (uint32_t seed = 1; seed <= 8; ++seed) {
    const Bytes chunk = RandomBlock(512, seed);
    EXPECT_EQ(Ecc6(chunk, 1), Reference6(chunk, 1));
    EXPECT_EQ(Ecc6(chunk, 2), Reference6(chunk, 2));
    const Bytes half(chunk.begin(), chunk.begin() + 256);
    EXPECT_EQ(Code256(half), Reference256(half));
    const Three swapped = Reference256(PairsExchanged(half));
    EXPECT_TRUE(std::equal(swapped.begin(), swapped.end(), Ecc2x3(chunk).begin()));
  }
}

// From the difference of two six-byte codes: the one stream that changed,
// one term of each of its pairs; its LPn(1) bits name the word and its
// CPn(1) bits the stream bit.
BitPosition Locate6(const Six& a, const Six& b, unsigned wordSize) {
  uint64_t diff = 0;
  for (unsigned k = 0; k < 6; ++k) diff |= uint64_t{static_cast<uint8_t>(a[k] ^ b[k])} << (8 * k);
  uint32_t stream[2] = {0, 0};
  for (unsigned q = 0; q < 22; ++q) {
    stream[0] |= static_cast<uint32_t>((diff >> (2 * q)) & 1u) << q;
    stream[1] |= static_cast<uint32_t>((diff >> (2 * q + 1)) & 1u) << q;
  }
  if ((stream[0] == 0) == (stream[1] == 0)) return kNotLocated;
  const unsigned s = stream[0] != 0 ? 0 : 1;
  const uint32_t d = stream[s];
  if (((d ^ (d >> 11)) & 0x7FFu) != 0x7FFu) return kNotLocated;  // one of each pair
  const unsigned m = (d >> 11) & 7u;
  const unsigned k = (d >> 14) & 0xFFu;
  const unsigned wordBit = 2 * m + s;
  const unsigned high = wordBit >> 3;
  return {2 * k + (wordSize == 2 ? 1 - high : high), wordBit & 7u};
}

// From the difference of two Compute256 codes.
BitPosition Locate256(const uint8_t* a, const uint8_t* b) {
  const unsigned lines = static_cast<uint8_t>(a[0] ^ b[0]) << 8 | static_cast<uint8_t>(a[1] ^ b[1]);
  const unsigned columns = static_cast<uint8_t>(a[2] ^ b[2]) >> 2;
  const bool onePerPair = ((lines ^ (lines >> 1)) & 0x5555u) == 0x5555u &&
                          ((columns ^ (columns >> 1)) & 0x15u) == 0x15u && ((a[2] ^ b[2]) & 3u) == 0;
  if (!onePerPair) return kNotLocated;
  unsigned byte = 0, bit = 0;
  for (unsigned n = 0; n < 8; ++n) byte |= ((lines >> (2 * n + 1)) & 1u) << n;
  for (unsigned n = 0; n < 3; ++n) bit |= ((columns >> (2 * n + 1)) & 1u) << n;
  return {byte, bit};
}

TEST(MonahansEcc, EverySingleBitErrorIsLocated) {
  const Bytes chunk = RandomBlock(512, 0x6C);
  for (unsigned wordSize : {1u, 2u}) {
    SCOPED_TRACE(wordSize);
    hammingtest::ExpectLocatesEverySingleBitError(
        chunk, [&](const Bytes& d) { return Ecc6(d, wordSize); },
        [&](const Six& a, const Six& b) { return Locate6(a, b, wordSize); });
  }
  hammingtest::ExpectLocatesEverySingleBitError(chunk, Ecc2x3, [](const Six& a, const Six& b) {
    const bool first = a[0] != b[0] || a[1] != b[1] || a[2] != b[2];
    const bool second = a[3] != b[3] || a[4] != b[4] || a[5] != b[5];
    if (first == second) return kNotLocated;
    const unsigned h = first ? 0 : 1;
    const BitPosition p = Locate256(a.data() + 3 * h, b.data() + 3 * h);
    return p == kNotLocated ? p : BitPosition{256 * h + (p.byte ^ 1u), p.bit};
  });
  hammingtest::ExpectLocatesEverySingleBitError(
      Bytes(chunk.begin(), chunk.begin() + 256), Code256,
      [](const Three& a, const Three& b) { return Locate256(a.data(), b.data()); });
}

}  // namespace
