// The binary BCH codes over GF(2^13), field polynomial x^13 + x^4 + x^3 +
// x + 1, that several on-flash formats share: one encoder per error count,
// built once from the field's minimal polynomials.
//
//   t = 4: g(x) of degree 52, roots alpha^1 .. alpha^8
//   t = 8: g(x) of degree 104, roots alpha^1 .. alpha^16
//          (0x115F914E07B0C138741C5C4FB23, bit k the coefficient of x^k)
//   t = 4, times (x + 1): g(x) of degree 53 (0x3CF650C4FC8BFD), the
//          4-error code with an overall parity bit
//
// Each format decides how its bytes enter the message and how the
// remainder is laid out; see its own file.
#pragma once

#include "bbm/ecc/BchEncoder.h"

namespace ecc {

constexpr uint32_t kGf13Poly = 0x201B;

// The 4-error code (52 parity bits).
const BchEncoder& Gf13Bch4();
// The 8-error code (104 parity bits).
const BchEncoder& Gf13Bch8();
// The 4-error code times (x + 1) (53 parity bits).
const BchEncoder& Gf13Bch4Ext();

// The spare-area parity of the flash-translation image scheme: the 53
// parity bits of Gf13Bch4Ext over len bytes (each byte from bit 7 down),
// stored highest first in 7 bytes; the low three bits of the seventh byte
// are 0.
constexpr uint32_t kEncRegBytes = 7;
void enc_reg(const uint8_t* data, uint32_t len, uint8_t parity[kEncRegBytes]);

}  // namespace ecc
