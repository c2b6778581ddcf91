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

}  // namespace ecc
