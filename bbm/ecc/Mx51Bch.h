// The BCH codes of the i.MX51 boot structures: binary BCH codes over
// GF(2^13) (x^13 + x^4 + x^3 + x + 1) on one chunk of data, with the
// parity inverted and its bytes in the controller's order.
//
// The message reads the chunk's bytes in the order 1, 0, 3, 2, 5, 4, ...
// (every pair exchanged), each from its most significant bit down, every
// bit complemented; the first bit is the highest coefficient. The parity
// r(x) = m(x) * x^deg(g) mod g(x). Below, ~r[a] is the byte whose bit t is
// the complement of the coefficient of x^(a + t). An erased chunk (all
// 0xFF) gives all-0xFF parity.
//
// 8-error code: 524-byte chunk, g(x) of degree 104, 14 bytes:
//
//   ecc  0    1    2    3    4    5    6    7    8    9   10   11   12   13
//      ~r88 ~r96 ~r72 ~r80 ~r56 ~r64 ~r40 ~r48 ~r24 ~r32  ~r8 ~r16 0xFF ~r0
//
// 4-error code: 520-byte chunk, g(x) of degree 52, 8 bytes:
//
//   ecc  0    1    2    3    4    5    6    7
//      ~r36 ~r44 ~r20 ~r28  ~r4 ~r12 0xFF  bits 0-3 ones, bits 4-7 ~r0..~r3
#pragma once

// 14 parity bytes of the 524 bytes at data.
void ECC_Skip_MX51_14BYTE(const unsigned char* data, unsigned char* ecc);

// 8 parity bytes of the 520 bytes at data.
void ECC_Skip_iMX51_8BYTE(const unsigned char* data, unsigned char* ecc);
