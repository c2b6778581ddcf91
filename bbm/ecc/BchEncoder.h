// Binary BCH (and any binary cyclic) code encoder, table-driven.
//
// A binary polynomial is held as one entry per coefficient (0 or 1), entry
// k the coefficient of x^k. The generator g(x) of degree r is given as text
// or built from the field: for a t-error narrow-sense BCH code it is the
// least common multiple of the minimal polynomials of alpha^1 .. alpha^2t.
//
// The parity of a message m(x) is r(x) = m(x) * x^r mod g(x). The message
// is a run of bytes, the first bit the highest coefficient; BchInput says
// how the bytes are read (in order or with every pair exchanged, each from
// its top or its bottom bit, complemented or not), so that a format's
// reordering costs nothing extra.
//
// The register holds r(x) left-justified in 64-bit words (x^(r-1) in bit
// 63 of word 0), so the next 64 message bits meet the register's top word.
// Eight tables of 256 remainders (T_k[b] = b(x) * x^(r + 8k) mod g(x))
// fold those 64 bits back in one step ("slicing by eight"); single bytes
// use T_0. Only shifts, XORs and table loads, in portable C++ (on a 32-bit
// machine each 64-bit operation is a pair of 32-bit ones).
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

// The product a(x) * b(x).
BinaryPoly PolyMultiply(const BinaryPoly& a, const BinaryPoly& b);

// The generator of the narrow-sense t-error BCH code over field: the least
// common multiple of the minimal polynomials of alpha^1 .. alpha^2t.
BinaryPoly BchGenerator(const GaloisField& field, unsigned t);

// How message bytes are read. swapPairs: bytes 1, 0, 3, 2, ... (an odd
// last byte is read in place); lsbFirst: each byte from bit 0 up (else
// from bit 7 down); complement: every bit inverted.
struct BchInput {
  bool swapPairs = false;
  bool lsbFirst = false;
  bool complement = false;
};

class BchEncoder {
 public:
  static constexpr unsigned kMaxWords = 4;

  // generator of degree 1 to 256 with constant term 1.
  explicit BchEncoder(const BinaryPoly& generator);

  unsigned Degree() const { return degree_; }
  // Bytes of a remainder: (degree + 7) / 8.
  unsigned RemainderBytes() const { return (degree_ + 7) / 8; }

  struct State {
    uint64_t reg[kMaxWords];
  };
  void Begin(State& s) const;
  // Feeds len message bytes, read as `input` says (pairs counted from msg).
  void Update(State& s, const uint8_t* msg, size_t len, BchInput input = BchInput()) const;
  // remainder[i] bit j = coefficient of x^(8i + j) of r(x); bits above the
  // degree are 0.
  void Finish(const State& s, uint8_t* remainder) const;

  // Begin, Update and Finish of one message.
  void Remainder(const uint8_t* msg, size_t len, uint8_t* remainder,
                 BchInput input = BchInput()) const;

 private:
  template <unsigned W, bool Swap, bool Lsb>
  void Run(State& s, const uint8_t* msg, size_t len, uint64_t flip) const;
  template <bool Swap, bool Lsb>
  void Dispatch(State& s, const uint8_t* msg, size_t len, uint64_t flip) const;

  unsigned degree_;
  unsigned words_;
  std::vector<uint64_t> tables_;  // 8 tables of 256 entries of words_ words
};

// Bits a .. a + 7 of the little-endian bit array bits (nbytes long) as one
// byte, bit a in bit 0; bits past the array read as 0.
uint8_t BitsAt(const uint8_t* bits, unsigned nbytes, unsigned a);

}  // namespace ecc
