// The bad-block-table sector code: a systematic Reed-Solomon code over
// GF(2^10) (x^10 + x^3 + 1, alpha = x) that corrects four symbol errors in
// a 512-byte sector, with eight 10-bit parity symbols in ten bytes.
//
// Each data byte is one symbol with its top two bits 0; byte 0 is the
// highest coefficient (x^519) and byte 511 that of x^8. The parity p_j is
// the coefficient of x^j of d(x) * x^8 mod g(x), g(x) = (x + alpha)(x +
// alpha^2) ... (x + alpha^8); the code word is the data followed by p7 ...
// p0. The ten parity bytes are one bit stream, least significant bit first,
// p0 first:
//
//   byte 0  p0 bits 0-7
//   byte 1  p0 bits 8-9 in bits 0-1, p1 bits 0-5 in bits 2-7
//   byte 2  p1 bits 6-9 in bits 0-3, p2 bits 0-3 in bits 4-7
//   byte 3  p2 bits 4-9 in bits 0-5, p3 bits 0-1 in bits 6-7
//   byte 4  p3 bits 2-9
//   bytes 5-9  the same for p4 to p7
//
// Nothing is inverted: 512 zero bytes give ten zero bytes.
#pragma once

#include <cstdint>

#include "bbm/ecc/BinaryGaloisField.h"
#include "bbm/ecc/ReedSolomon.h"

class ReedSolomonEncoder {
 public:
  static constexpr int kDataBytes = 512;
  static constexpr int kParityBytes = 10;

  ReedSolomonEncoder();

  // Ten parity bytes of the 512 bytes at data.
  void Encode(const unsigned char* data, unsigned char* parity) const;

  int32_t n;    // symbols in a code word: 520
  int32_t k;    // data symbols: 512
  int32_t t;    // correctable symbols: 4 (2t parity symbols)
  uint32_t g[9];  // generator, g[0] the constant term, g[8] = 1
  BinaryGaloisField field;

 private:
  ecc::ReedSolomon m_code;
};
