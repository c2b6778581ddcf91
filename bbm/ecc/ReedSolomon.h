// Systematic Reed-Solomon encoder over GF(2^m), table-driven.
//
// The code has nparity parity symbols and the generator
//   g(x) = (x + alpha^b)(x + alpha^(b+1)) ... (x + alpha^(b+nparity-1))
// with b the first consecutive root. A message of symbols d0, d1, ... (d0
// the highest coefficient) gets the parity p(x) = d(x) * x^nparity mod g(x);
// the code word d(x) * x^nparity + p(x) is zero at every root of g. Shorter
// messages than the field allows are shortened codes: leading zero symbols
// change nothing.
//
// Encoding runs a shift register of nparity symbols, packed four 16-bit
// lanes to a 64-bit word, two symbols per step. Two tables give, for every
// feedback value f, f * x^n mod g and f * x^(n+1) mod g in the packed form,
// so a step costs two independent lookups, a two-lane shift and XORs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "bbm/ecc/GaloisField.h"

namespace ecc {

class ReedSolomon {
 public:
  // nparity from 2 to 16.
  ReedSolomon(const GaloisField& field, unsigned firstRoot, unsigned nparity);

  unsigned ParityCount() const { return nparity_; }
  // g[0] .. g[nparity], g[j] the coefficient of x^j (g[nparity] = 1).
  const std::vector<uint16_t>& Generator() const { return generator_; }

  // parity[j] = coefficient of x^j of d(x) * x^nparity mod g(x), for the
  // count symbols d (highest coefficient first, only their low m bits count).
  void Encode(const uint16_t* symbols, size_t count, uint16_t* parity) const;
  // The same with one symbol per byte.
  void EncodeBytes(const uint8_t* symbols, size_t count, uint16_t* parity) const;

 private:
  template <unsigned W, typename Symbol>
  void Run(const Symbol* symbols, size_t count, uint16_t* parity) const;
  template <typename Symbol>
  void Dispatch(const Symbol* symbols, size_t count, uint16_t* parity) const;

  unsigned nparity_;
  unsigned words_;  // packed register words: (nparity + 3) / 4
  uint32_t mask_;   // 2^m - 1: symbols are taken modulo 2^m
  uint32_t size_;   // 2^m: rows per table
  std::vector<uint16_t> generator_;
  std::vector<uint64_t> rows_;  // tables 0 and 1, 2^m rows of words_ words each
};

// Bit streams of symbols, least significant bit first: symbol k takes
// stream bits bits*k .. bits*k + bits - 1, its bit 0 first; the stream is
// read from and written to bytes from bit 0 of byte 0 upward.

// Writes count symbols of `bits` bits into (count * bits + 7) / 8 bytes; a
// last partial byte is padded with zero bits.
void PackSymbolsLsbFirst(const uint16_t* symbols, size_t count, unsigned bits, uint8_t* out);
// Reads the bit stream of nbytes bytes, each XORed with `flip` first, into
// ceil(8 * nbytes / bits) symbols; the last symbol holds the remaining
// bits, its upper bits 0. Returns the number of symbols.
size_t UnpackSymbolsLsbFirst(const uint8_t* bytes, size_t nbytes, unsigned bits,
                             uint16_t* symbols, uint8_t flip = 0);

}  // namespace ecc
