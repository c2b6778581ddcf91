// Hamming codes of the replacement-table schemes' pages, each a layout of
// the line-and-column sums (hamming.h).
//
// ECC_Hamming_3BYTE: 24 bits over a 512-byte chunk read as 256 16-bit
// words w0..w255 (word_size 1: w = d[2k] + 256 d[2k + 1]; 2: the bus word
// 256 d[2k] + d[2k + 1]). LPn(v): parity of the words whose index has bit n
// equal to v; CPn(v): parity of the bit positions 0..15 whose bit n is v.
// Bit 7 first, nothing inverted:
//
//   ecc[0]  LP3(0) LP2(0) LP1(0) LP0(0) CP3(0) CP2(0) CP1(0) CP0(0)
//   ecc[1]  LP3(1) LP2(1) LP1(1) LP0(1) CP3(1) CP2(1) CP1(1) CP0(1)
//   ecc[2]  LP7(1) LP6(1) LP5(1) LP4(1) LP7(0) LP6(0) LP5(0) LP4(0)
//
// GenerateECCandCRC_512: a 32-bit ECC word and a CRC byte over 512 bytes.
// With Ek / Ok the parity of the bytes whose index has bit k clear / set
// (k = 0..8) and ec / oc the parity of the bit positions whose bit c is
// clear / set (c = 0..2): bit 3 + k = Ok, bit 19 + k = Ek, bits 0..2 =
// o0..o2, bits 16..18 = e0..e2, the rest 0. The CRC byte is the low byte of
// CRC-16/MCRF4XX (reflected 0x1021, start 0xFFFF, no final XOR).
//
// calculate_ecc1 / calculate_ecc2: the 11 parities of a 256-byte chunk by
// bit address a = 8 x byte + bit: bit k of the result is the parity of the
// bits whose address has bit k set (ecc1) or clear (ecc2).
#pragma once

#include <cstdint>

void ECC_Hamming_3BYTE(const unsigned char* data, unsigned char* ecc, unsigned char word_size);

void GenerateECCandCRC_512(const unsigned char* data, uint32_t* ecc, unsigned char* crc);

uint16_t calculate_ecc1(const unsigned char* chunk);
uint16_t calculate_ecc2(const unsigned char* chunk);
