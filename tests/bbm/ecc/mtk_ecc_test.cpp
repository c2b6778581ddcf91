#include "bbm/ecc/mtk_ecc.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/bbm/ecc/hamming_test_util.h"

namespace {

using namespace hammingtest;

// The terms straight from their definition: t[0..2] ce, t[3..5] co, then
// le(k), lo(k) by index bit; `invert` flips every one.
struct RefTerms {
  unsigned ce[3], co[3], le[9], lo[9];
};

RefTerms Reference(const Bytes& d, unsigned indexBits, bool invert) {
  static const unsigned kEven[3] = {0x55, 0x33, 0x0F};
  static const unsigned kOdd[3] = {0xAA, 0xCC, 0xF0};
  RefTerms t{};
  const unsigned x = invert ? 1u : 0u;
  for (unsigned n = 0; n < 3; ++n) {
    t.ce[n] = x ^ BitParity(d, [&](unsigned, unsigned j) { return (kEven[n] >> j) & 1u; });
    t.co[n] = x ^ BitParity(d, [&](unsigned, unsigned j) { return (kOdd[n] >> j) & 1u; });
  }
  for (unsigned k = 0; k < indexBits; ++k) {
    t.le[k] = x ^ BitParity(d, [&](unsigned i, unsigned) { return ((i >> k) & 1u) == 0; });
    t.lo[k] = x ^ BitParity(d, [&](unsigned i, unsigned) { return ((i >> k) & 1u) == 1; });
  }
  return t;
}

using Bits = std::vector<unsigned>;  // bit 0 first

unsigned char Pack(const Bits& bits) {
  unsigned v = 0;
  for (unsigned b = 0; b < bits.size(); ++b) v |= (bits[b] & 1u) << b;
  return static_cast<unsigned char>(v);
}

Bytes RefVal(const Bytes& d) {
  const RefTerms t = Reference(d, 9, false);
  return {Pack({t.ce[0], t.ce[1], t.ce[2], t.le[0], t.le[1], t.le[2], t.le[3], t.le[4]}),
          Pack({t.le[5], t.le[6], t.le[7], t.le[8]}),
          Pack({t.co[0], t.co[1], t.co[2], t.lo[0], t.lo[1], t.lo[2], t.lo[3], t.lo[4]}),
          Pack({t.lo[5], t.lo[6], t.lo[7], t.lo[8]})};
}

Bytes Ref256(const Bytes& d) {
  const RefTerms t = Reference(d, 8, true);
  return {Pack({t.le[1], t.le[2], t.le[3], t.le[4], t.le[5], t.le[6], t.le[7], 0}),
          Pack({t.lo[5], t.lo[6], t.lo[7], 0, t.ce[0], t.ce[1], t.ce[2], t.le[0]}),
          Pack({t.co[0], t.co[1], t.co[2], t.lo[0], t.lo[1], t.lo[2], t.lo[3], t.lo[4]})};
}

Bytes Ref8(const Bytes& d) {
  const RefTerms t = Reference(d, 4, true);
  return {Pack({t.ce[0], t.ce[1], t.ce[2], t.le[0], t.le[1], t.le[2], t.le[3], 0}),
          Pack({t.co[0], t.co[1], t.co[2], t.lo[0], t.lo[1], t.lo[2], t.lo[3], 0})};
}

Bytes Code(const Bytes& d) {
  Bytes e;
  if (d.size() == 512) {
    e.assign(4, 0xAA);
    GetECCVal(d.data(), e.data());
  } else if (d.size() == 256) {
    e.assign(3, 0xAA);
    make_ecc_256_ECC2(e.data(), d.data());
  } else {
    e.assign(2, 0xAA);
    make_ecc_8_ECC2(e.data(), d.data());
  }
  return e;
}

Bytes Ref(const Bytes& d) {
  return d.size() == 512 ? RefVal(d) : d.size() == 256 ? Ref256(d) : Ref8(d);
}

TEST(MtkEcc, KnownAnswers) {
  struct Case {
    const char* name;
    Bytes data;
    Bytes code;
  };
  const Case cases[] = {
      {"512 zero", Block(512, 0x00), {0x00, 0x00, 0x00, 0x00}},
      {"512 erased", Block(512, 0xFF), {0x00, 0x00, 0x00, 0x00}},
      {"512, byte 0 = 01", Block(512, 0x00, {0x01}), {0xFF, 0x0F, 0x00, 0x00}},
      // Bit 7 of the last byte: every Lo, the odd columns.
      {"512, byte 511 = 80", [] { Bytes b(512, 0); b[511] = 0x80; return b; }(),
       {0x00, 0x00, 0xFF, 0x0F}},
      {"256 zero", Block(256, 0x00), {0x7F, 0xF7, 0xFF}},
      {"256 erased", Block(256, 0xFF), {0x7F, 0xF7, 0xFF}},
      {"256, byte 0 = 01", Block(256, 0x00, {0x01}), {0x00, 0x07, 0xFF}},
      {"8 zero", Block(8, 0x00), {0x7F, 0x7F}},
      {"8 erased", Block(8, 0xFF), {0x7F, 0x7F}},
      {"8, byte 0 = 01", Block(8, 0x00, {0x01}), {0x00, 0x7F}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Code(c.data), c.code);
    EXPECT_EQ(Ref(c.data), c.code);
  }
}

TEST(MtkEcc, MatchesDefinitionOnRandomData) {
  for (uint32_t seed = 1; seed <= 8; ++seed) {
    for (size_t length : {8u, 256u, 512u}) {
      SCOPED_TRACE(testing::Message() << length << " bytes, seed " << seed);
      const Bytes d = RandomBlock(length, seed);
      EXPECT_EQ(Code(d), Ref(d));
    }
  }
}

TEST(MtkEcc, XorTableIsByteParity) {
  for (unsigned v = 0; v < 256; ++v) {
    unsigned p = 0;
    for (unsigned b = 0; b < 8; ++b) p ^= (v >> b) & 1u;
    EXPECT_EQ(XORTable[v], p) << v;
  }
}

// A flipped data bit shows as one bit of each line pair and each column
// pair changed: the changed Lo bits spell the byte, the changed Co bits the bit.
TEST(MtkEcc, GetEccValLocatesEverySingleBitError) {
  const Bytes block = RandomBlock(512, 0x28);
  ExpectLocatesEverySingleBitError(block, Code, [](const Bytes& a, const Bytes& b) {
    const uint32_t le = ((a[0] ^ b[0]) >> 3) | ((a[1] ^ b[1]) & 0xFu) << 5;
    const uint32_t lo = ((a[2] ^ b[2]) >> 3) | ((a[3] ^ b[3]) & 0xFu) << 5;
    const uint32_t ce = (a[0] ^ b[0]) & 7u;
    const uint32_t co = (a[2] ^ b[2]) & 7u;
    if ((le ^ lo) != 0x1FFu || (ce ^ co) != 7u) return BitPosition{0xFFFF, 0xFF};
    return BitPosition{lo, co};
  });
}

}  // namespace
