// The Hamming-style codes of the Voicemate2 management page and the ICERA
// header pages, laid on the shared parity sums (hamming.h).
//
// tools_calculate_ecc (Voicemate2; len bytes, 4 for one address, 128 for a
// half of the management page), not inverted. LP(2k) is the parity of the
// bytes whose index has bit k clear, LP(2k + 1) of those with it set,
// k = 0 .. (index bits of len) - 1 (so LP0..LP3 for 4 bytes, LP0..LP13 for
// 128); CP0..CP5 the parities of bits 0,2,4,6 / 1,3,5,7 / 0,1,4,5 /
// 2,3,6,7 / 0-3 / 4-7 of the XOR of all bytes:
//
//   bits 0-13   LP0 .. LP13 (0 beyond the block's index bits)
//   bits 16-21  CP0 .. CP5
//   other bits  0
//
// Stored big-endian: 00, the CP byte, the high LP byte, the low LP byte
// (00 04 00 00 gives 00 19 00 06).
//
// mphalnand_ECCCalculate (ICERA; a 528-byte fragment): R, the XOR of the
// indices of the bytes with an odd number of 1 bits (ten bits), and a
// four-bit column code c of x, the XOR of all bytes (xn its bit n):
//
//   c0 = x0^x1^x5^x6^x7   c1 = x1^x3^x4^x7   c2 = x0^x1^x2^x4^x6
//   c3 = x0^x2^x3^x5
//   result: c in bits 0-3, R in bits 4-13
//
// All-0xFF and all-zero fragments give 0; zeros with bit 0 of byte 5 set
// give 0x5D.
#pragma once

#include <cstdint>

// len at most 1024 (the callers pass 4 and 128).
uint32_t tools_calculate_ecc(const unsigned char* data, unsigned char len);

// len at most 1024 (the callers pass 528).
uint32_t mphalnand_ECCCalculate(const unsigned char* data, uint32_t len);
