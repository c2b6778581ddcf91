// Binary BCH (and any binary cyclic) code encoder, table-driven.
//
// A binary polynomial is held as one entry per coefficient (0 or 1), entry
// k the coefficient of x^k. The generator g(x) of degree r is given as text
// or built from the field: for a t-error narrow-sense BCH code it is the
// least common multiple of the minimal polynomials of alpha^1 .. alpha^2t.
//
// The parity of a message m(x) is r(x) = m(x) * x^r mod g(x). Messages are
// bytes fed most significant bit first, the first bit the highest
// coefficient; codes that read their bytes otherwise reorder them first.
//
// The register holds r(x) left-justified in 32-bit words (x^(r-1) in bit 31
// of word 0), so the next 32 message bits meet the register's top word.
// Four tables of 256 remainders (T_k[b] = b(x) * x^(r + 8k) mod g(x)) fold
// those 32 bits back in one step ("slicing by four"); single bytes use T_0.
// Only shifts, XORs and table loads: no wider-than-32-bit arithmetic.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "bbm/ecc/GaloisField.h"

namespace ecc {

using BinaryPoly = std::vector<uint8_t>;

// The polynomial whose coefficient of x^k is character k of text ('1' set,
// anything else clear).
BinaryPoly PolyFromText(const char* text);

// The generator of the narrow-sense t-error BCH code over field: the least
// common multiple of the minimal polynomials of alpha^1 .. alpha^2t.
BinaryPoly BchGenerator(const GaloisField& field, unsigned t);

class BchEncoder {
 public:
  static constexpr unsigned kMaxWords = 8;

  // generator of degree 32 to 256 with constant term 1.
  explicit BchEncoder(const BinaryPoly& generator);

  unsigned Degree() const { return degree_; }
  // Bytes of a remainder: (degree + 7) / 8.
  unsigned RemainderBytes() const { return (degree_ + 7) / 8; }

  struct State {
    uint32_t reg[kMaxWords];
  };
  void Begin(State& s) const;
  // Feeds len message bytes, each most significant bit first.
  void Update(State& s, const uint8_t* msg, size_t len) const;
  // remainder[i] bit j = coefficient of x^(8i + j) of r(x); bits above the
  // degree are 0.
  void Finish(const State& s, uint8_t* remainder) const;

  // Begin, Update and Finish of one message.
  void Remainder(const uint8_t* msg, size_t len, uint8_t* remainder) const;

 private:
  template <unsigned W>
  void Run(State& s, const uint8_t* msg, size_t len) const;

  unsigned degree_;
  unsigned words_;
  std::vector<uint32_t> tables_;  // 4 tables of 256 entries of words_ words
};

// Bits a .. a + 7 of the little-endian bit array bits (nbytes long) as one
// byte, bit a in bit 0; bits past the array read as 0.
uint8_t BitsAt(const uint8_t* bits, unsigned nbytes, unsigned a);

}  // namespace ecc
