// Independent checks of code words: polynomials over GF(2^m) evaluated by
// shift-and-add multiplication, without the codes' tables.
#pragma once

#include <cstdint>
#include <vector>

#include "bbm/ecc/GaloisField.h"

namespace ecctest {

// alpha^i in the field of poly, by repeated multiplication by x.
inline uint32_t AlphaPower(uint32_t i, uint32_t poly) {
  uint32_t v = 1;
  for (uint32_t k = 0; k < i; ++k) v = ecc::PolyMulMod(v, 2, poly);
  return v;
}

// c(x) at x, coefficients highest first (Horner).
inline uint32_t Evaluate(const std::vector<uint32_t>& highestFirst, uint32_t x, uint32_t poly) {
  uint32_t acc = 0;
  for (uint32_t c : highestFirst) acc = ecc::PolyMulMod(acc, x, poly) ^ c;
  return acc;
}

// The exponents i in first .. first + count - 1 at which c(alpha^i) is not 0.
inline std::vector<uint32_t> NonRoots(const std::vector<uint32_t>& highestFirst, uint32_t first,
                                      uint32_t count, uint32_t poly) {
  std::vector<uint32_t> bad;
  for (uint32_t i = first; i < first + count; ++i) {
    if (Evaluate(highestFirst, AlphaPower(i, poly), poly) != 0) bad.push_back(i);
  }
  return bad;
}

}  // namespace ecctest
