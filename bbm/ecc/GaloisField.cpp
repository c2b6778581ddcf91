#include "bbm/ecc/GaloisField.h"

namespace ecc {

int PolyDegree(uint32_t a) {
  int d = 0;
  while (a >>= 1) ++d;
  return d;
}

uint32_t PolyMulMod(uint32_t a, uint32_t b, uint32_t poly) {
  uint64_t product = 0;
  for (uint64_t x = b; a != 0; a >>= 1, x <<= 1) {
    if (a & 1u) product ^= x;
  }
  const int degree = PolyDegree(poly);
  int top = 0;
  for (uint64_t p = product; p >>= 1;) ++top;
  for (int j = top; j >= degree; --j) {
    if ((product >> j) & 1u) product ^= static_cast<uint64_t>(poly) << (j - degree);
  }
  return static_cast<uint32_t>(product);
}

void BuildFieldTables(uint32_t poly, uint16_t* alpha, uint16_t* log) {
  const uint32_t size = 1u << PolyDegree(poly);
  log[0] = 0;
  alpha[0] = 1;
  for (uint32_t i = 1; i < size; ++i) {
    alpha[i] = static_cast<uint16_t>(PolyMulMod(alpha[i - 1], 2, poly));
    log[alpha[i]] = static_cast<uint16_t>(i);
  }
}

GaloisField::GaloisField(unsigned m, uint32_t poly)
    : m_(m), poly_(poly), order_((1u << m) - 1), alpha_(1u << m), log_(1u << m) {
  BuildFieldTables(poly, alpha_.data(), log_.data());
}

}  // namespace ecc
