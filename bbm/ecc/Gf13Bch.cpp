#include "bbm/ecc/Gf13Bch.h"

namespace ecc {

namespace {

BchEncoder Build(unsigned t) { return BchEncoder(BchGenerator(GaloisField(13, kGf13Poly), t)); }

}  // namespace

const BchEncoder& Gf13Bch4() {
  static const BchEncoder code = Build(4);
  return code;
}

const BchEncoder& Gf13Bch8() {
  static const BchEncoder code = Build(8);
  return code;
}

const BchEncoder& Gf13Bch4Ext() {
  static const BchEncoder code(
      PolyMultiply(BchGenerator(GaloisField(13, kGf13Poly), 4), BinaryPoly{1, 1}));
  return code;
}

void enc_reg(const uint8_t* data, uint32_t len, uint8_t parity[kEncRegBytes]) {
  const BchEncoder& code = Gf13Bch4Ext();
  uint8_t rem[kEncRegBytes] = {};
  code.Remainder(data, len, rem);
  // rem holds x^k in bit k % 8 of byte k / 8; x^52 goes to bit 7 of byte 0.
  const unsigned top = code.Degree() - 1;
  for (unsigned i = 0; i < kEncRegBytes; ++i) parity[i] = 0;
  for (unsigned q = 0; q <= top; ++q) {
    const unsigned k = top - q;
    if ((rem[k / 8] >> (k % 8)) & 1u) parity[q / 8] |= static_cast<uint8_t>(0x80u >> (q % 8));
  }
}

}  // namespace ecc
