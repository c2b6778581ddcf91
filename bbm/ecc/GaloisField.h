// Arithmetic in a binary extension field GF(2^m), 2 <= m <= 16.
//
// An element is a polynomial over GF(2) of degree below m, held as the
// number whose bit k is the coefficient of x^k. The field is given by m and
// a primitive polynomial of degree m (with its top bit, 0x211 for
// x^9 + x^4 + 1); the primitive element alpha is x.
//
// The log and antilog tables follow one convention throughout the codes:
// Alpha(i) = alpha^i for any i (taken mod 2^m - 1); Log(x) is the i in
// 1 .. 2^m - 1 with alpha^i = x, so the logarithm of 1 is 2^m - 1 and the
// value 0 is left to mark the zero element, whose Log is 0.
#pragma once

#include <cstdint>
#include <vector>

namespace ecc {

// Degree of a as a polynomial over GF(2): the index of its highest set bit,
// 0 for a = 0 and a = 1.
int PolyDegree(uint32_t a);

// Carry-less product of a and b reduced modulo poly (shift and add, no
// tables). Exact for factors below 2^16.
uint32_t PolyMulMod(uint32_t a, uint32_t b, uint32_t poly);

// Fills alpha[0 .. size-1] with alpha^i (alpha[size-1] = alpha^0 = 1) and
// log[0 .. size-1] with the logarithms (log[0] = 0, log[1] = size - 1),
// size = 2^deg(poly), by repeated multiplication by x.
void BuildFieldTables(uint32_t poly, uint16_t* alpha, uint16_t* log);

class GaloisField {
 public:
  // m from 2 to 16; poly primitive of degree m.
  GaloisField(unsigned m, uint32_t poly);

  unsigned M() const { return m_; }
  uint32_t Poly() const { return poly_; }
  // 2^m - 1: the multiplicative order of alpha, the full code length.
  uint32_t Order() const { return order_; }

  uint16_t Alpha(uint32_t i) const { return alpha_[i % order_]; }
  uint16_t Log(uint16_t x) const { return log_[x]; }
  uint16_t Mul(uint16_t a, uint16_t b) const {
    if (a == 0 || b == 0) return 0;
    return Alpha(static_cast<uint32_t>(log_[a]) + log_[b]);
  }

 private:
  unsigned m_;
  uint32_t poly_;
  uint32_t order_;
  std::vector<uint16_t> alpha_;
  std::vector<uint16_t> log_;
};

}  // namespace ecc
