#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <vector>

#include "bbm/ecc/BchEncoder.h"
#include "bbm/ecc/Ecc13BBch.h"
#include "bbm/ecc/Gf13Bch.h"
#include "bbm/ecc/Mx51Bch.h"
#include "code_word_check.h"

namespace {

using Bytes = std::vector<unsigned char>;

Bytes Filled(size_t n, unsigned char v) { return Bytes(n, v); }

Bytes Counting515() {
  Bytes d(515, 0);
  for (int i = 0; i < 512; ++i) d[i] = static_cast<unsigned char>(i);
  return d;
}

Bytes ZerosThen123() {
  Bytes d(515, 0);
  d[512] = 1;
  d[513] = 2;
  d[514] = 3;
  return d;
}

Bytes Random(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  Bytes d(n);
  for (auto& b : d) b = static_cast<unsigned char>(rng());
  return d;
}

Bytes Ecc13(const Bytes& d) {
  Bytes e(13, 0x5A);
  Ecc_13B_BCH(d.data(), e.data(), static_cast<int>(d.size()));
  return e;
}
Bytes Mx51(const Bytes& d) {
  Bytes e(14, 0x5A);
  ECC_Skip_MX51_14BYTE(d.data(), e.data());
  return e;
}
Bytes IMx51(const Bytes& d) {
  Bytes e(8, 0x5A);
  ECC_Skip_iMX51_8BYTE(d.data(), e.data());
  return e;
}

struct KnownAnswer {
  std::string name;
  Bytes (*code)(const Bytes&);
  Bytes data;
  Bytes ecc;
};

TEST(Bch, KnownAnswers) {
  const KnownAnswer cases[] = {
      {"13B zeros", Ecc13, Filled(515, 0), Bytes(13, 0)},
      {"13B ones", Ecc13, Filled(515, 0xFF),
       {0xC5, 0x27, 0xB4, 0xB1, 0xFF, 0xF9, 0xD5, 0xAA, 0x7B, 0xF6, 0xF9, 0x83, 0x43}},
      {"13B counting", Ecc13, Counting515(),
       {0x33, 0xBE, 0x7C, 0x9D, 0x5C, 0xE6, 0x65, 0x94, 0x2A, 0xC2, 0x12, 0x22, 0x0A}},
      {"13B spare 01 02 03", Ecc13, ZerosThen123(),
       {0xC4, 0x6F, 0xB9, 0xAF, 0x00, 0x58, 0xDF, 0x83, 0x11, 0x2F, 0x5B, 0x4D, 0x7D}},
      {"MX51 erased", Mx51, Filled(524, 0xFF), Bytes(14, 0xFF)},
      {"MX51 zeros", Mx51, Filled(524, 0),
       {0x34, 0xC6, 0x10, 0xDA, 0x92, 0x29, 0xEC, 0x4C, 0x8F, 0xFE, 0xA0, 0xEC, 0xFF, 0x1D}},
      {"iMX51 erased", IMx51, Filled(520, 0xFF), Bytes(8, 0xFF)},
      {"iMX51 zeros", IMx51, Filled(520, 0), {0xFB, 0x9B, 0x27, 0xE6, 0x89, 0x1E, 0xFF, 0xCF}},
  };
  for (const auto& c : cases) EXPECT_EQ(c.code(c.data), c.ecc) << c.name;
}

// The generators as the formats document them (character k: x^k) are the
// ones built from the field's minimal polynomials.
TEST(Bch, GeneratorsFromTheField) {
  const ecc::GaloisField field(13, ecc::kGf13Poly);
  const ecc::BinaryPoly g8 = ecc::PolyFromText(
      "110001001101111100100011101000111000001011100001110010000011000011011110000001110010100010"
      "011111101010001");
  const ecc::BinaryPoly g4 = ecc::PolyFromText("11010101011000011101010111000010000011000100101000101");
  EXPECT_EQ(g8, ecc::BchGenerator(field, 8));
  EXPECT_EQ(g4, ecc::BchGenerator(field, 4));
  EXPECT_EQ(104u, ecc::Gf13Bch8().Degree());
  EXPECT_EQ(52u, ecc::Gf13Bch4().Degree());

  // 0x115F914E07B0C138741C5C4FB23, bit k = x^k.
  const std::string hex = "115F914E07B0C138741C5C4FB23";
  ecc::BinaryPoly fromHex(4 * hex.size(), 0);
  for (size_t i = 0; i < hex.size(); ++i) {
    const unsigned v = std::stoul(hex.substr(hex.size() - 1 - i, 1), nullptr, 16);
    for (unsigned b = 0; b < 4; ++b) fromHex[4 * i + b] = (v >> b) & 1u;
  }
  while (fromHex.back() == 0) fromHex.pop_back();
  EXPECT_EQ(g8, fromHex);
}

std::vector<size_t> PairsSwapped(size_t n) {
  std::vector<size_t> order;
  for (size_t i = 0; i < n; ++i) order.push_back(i ^ 1);
  return order;
}

// Message bits (highest coefficient first) of bytes taken in `order`, each
// byte's bits msb- or lsb-first, complemented when asked.
std::vector<uint32_t> MessageBits(const Bytes& d, const std::vector<size_t>& order, bool msbFirst,
                                  bool complement) {
  std::vector<uint32_t> bits;
  for (size_t i : order) {
    for (int k = 0; k < 8; ++k) {
      const unsigned bit = (d[i] >> (msbFirst ? 7 - k : k)) & 1u;
      bits.push_back(complement ? bit ^ 1u : bit);
    }
  }
  return bits;
}

constexpr int kOnes = 1000;  // an ecc byte of fixed ones

// A format's parity layout: ecc byte i bit t holds parity bit offsets[i] + t
// (complemented when `inverted`); bits below x^0 and kOnes bytes are ones.
struct Format {
  std::string name;
  Bytes (*code)(const Bytes&);
  std::vector<size_t> order;
  bool msbFirst;
  bool complement;
  unsigned degree;
  unsigned roots;  // alpha^1 .. alpha^roots
  std::vector<int> offsets;
  bool inverted;
};

// Each format's input and output, read back through its documented
// layout, give a code word with the generator's roots.
TEST(Bch, OutputsFormCodeWords) {
  std::vector<size_t> order13 = PairsSwapped(512);
  for (size_t i : {514, 513, 512}) order13.push_back(i);
  const Format formats[] = {
      {"13B", Ecc13, order13, false, false, 104, 16, {0, 8, 16, 24, 32, 40, 48, 56, 64, 72, 80, 88, 96},
       false},
      {"MX51", Mx51, PairsSwapped(524), true, true, 104, 16,
       {88, 96, 72, 80, 56, 64, 40, 48, 24, 32, 8, 16, kOnes, 0}, true},
      {"iMX51", IMx51, PairsSwapped(520), true, true, 52, 8, {36, 44, 20, 28, 4, 12, kOnes, -4}, true},
  };
  for (const auto& f : formats) {
    for (unsigned seed = 1; seed <= 2; ++seed) {
      const Bytes d = Random(f.order.size(), seed);
      const Bytes e = f.code(d);
      std::vector<int> parity(f.degree, -1);
      for (size_t i = 0; i < e.size(); ++i) {
        for (int t = 0; t < 8; ++t) {
          const unsigned bit = ((e[i] >> t) & 1u) ^ (f.inverted ? 1u : 0u);
          const int a = f.offsets[i] + t;
          if (f.offsets[i] == kOnes || a < 0) {
            EXPECT_EQ(1u, (e[i] >> t) & 1u) << f.name << " byte " << i << " bit " << t;
          } else {
            parity[a] = static_cast<int>(bit);
          }
        }
      }
      std::vector<uint32_t> word = MessageBits(d, f.order, f.msbFirst, f.complement);
      for (unsigned k = f.degree; k-- > 0;) {
        ASSERT_NE(-1, parity[k]) << f.name << " x^" << k << " not in the layout";
        word.push_back(static_cast<uint32_t>(parity[k]));
      }
      EXPECT_TRUE(ecctest::NonRoots(word, 1, f.roots, ecc::kGf13Poly).empty())
          << f.name << " " << seed;
    }
  }
}

// In every input mode the remainder does not depend on how the message is
// cut into Update calls (eight-byte steps, byte steps and their seams; with
// pairs exchanged the cuts fall between pairs).
TEST(Bch, UpdateInPiecesGivesTheSameRemainder) {
  const Bytes d = Random(524, 9);
  for (const ecc::BchEncoder* code : {&ecc::Gf13Bch4(), &ecc::Gf13Bch8()}) {
    for (unsigned mode = 0; mode < 8; ++mode) {
      ecc::BchInput input;
      input.swapPairs = (mode & 1) != 0;
      input.lsbFirst = (mode & 2) != 0;
      input.complement = (mode & 4) != 0;
      Bytes whole(code->RemainderBytes());
      code->Remainder(d.data(), d.size(), whole.data(), input);
      for (size_t cut : {2u, 6u, 130u, 522u, 1u, 3u, 5u}) {
        if (input.swapPairs && cut % 2 != 0) continue;
        ecc::BchEncoder::State s;
        code->Begin(s);
        code->Update(s, d.data(), cut, input);
        code->Update(s, d.data() + cut, d.size() - cut, input);
        Bytes pieces(code->RemainderBytes());
        code->Finish(s, pieces.data());
        EXPECT_EQ(whole, pieces) << code->Degree() << " mode " << mode << " cut " << cut;
      }
    }
  }
}

TEST(Bch, Ecc13OtherLengthsReadOnlyTheirBytes) {
  // An odd length below a sector keeps its last byte in place and reads
  // nothing past the end (the sanitizers watch the copy).
  Bytes d = Random(7, 3);
  const Bytes e = Ecc13(d);
  d.push_back(0xAA);
  EXPECT_NE(e, Ecc13(d));
  EXPECT_EQ(Bytes(13, 0), Ecc13(Bytes(0)));
}

}  // namespace

namespace {

// The 53-bit code of the flash-translation image scheme: its generator
// and the known answers of its format.
TEST(Bch, FiftyThreeBitSpareParity) {
  const ecc::BinaryPoly g = ecc::PolyMultiply(ecc::BchGenerator(ecc::GaloisField(13, ecc::kGf13Poly), 4),
                                               ecc::BinaryPoly{1, 1});
  uint64_t packed = 0;
  for (size_t k = 0; k < g.size(); ++k) packed |= static_cast<uint64_t>(g[k]) << k;
  EXPECT_EQ(packed, 0x3CF650C4FC8BFDull);
  EXPECT_EQ(53u, ecc::Gf13Bch4Ext().Degree());

  struct Case {
    const char* name;
    std::vector<uint8_t> data;
    std::vector<uint8_t> parity;
  } const cases[] = {
      {"abc", {'a', 'b', 'c'}, {0x86, 0x94, 0x10, 0x26, 0x25, 0x40, 0xC0}},
      {"512 x FF", std::vector<uint8_t>(512, 0xFF), {0xD7, 0xEC, 0x33, 0xC6, 0x69, 0x53, 0x80}},
      {"512 x 00", std::vector<uint8_t>(512, 0x00), std::vector<uint8_t>(7, 0)},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> parity(ecc::kEncRegBytes);
    ecc::enc_reg(c.data.data(), static_cast<uint32_t>(c.data.size()), parity.data());
    EXPECT_EQ(parity, c.parity) << c.name;
  }
}

}  // namespace
