// Spare-area Hamming codes of the Monahans-family relocation-table page.
//
// ECC_Monahans_6BYTE: six bytes per 512-byte chunk, two interleaved 22-bit
// codes. The chunk is read as 256 16-bit words (word_size 2: high byte
// first; any other word_size: low byte first) and every word is split into
// an even stream (word bits 0, 2, ..., 14 as bits 0 to 7) and an odd
// stream (bits 1, 3, ..., 15). Each 256-byte stream gives 22 parities, in
// the order q = 0 to 21:
//
//   CP0(0) CP1(0) CP2(0) LP0(0) ... LP7(0) CP0(1) CP1(1) CP2(1) LP0(1) ... LP7(1)
//
// where LPn(v) is the parity of the stream bytes whose index has bit n
// equal to v, and CPn(v) the parity of the bits, at the positions whose
// bit n equals v, of every stream byte. Bit 2q of a 48-bit value is the
// even stream's q, bit 2q + 1 the odd stream's; ecc[0..5] are its bytes,
// least significant first (bits 44 to 47 are 0). Nothing is inverted: an
// erased or zero chunk gives six 0x00 bytes.
//
// Compute256: three bytes of 256 bytes, complemented; bit 7 first:
//
//   code[0]  LP7(1) LP7(0) LP6(1) LP6(0) LP5(1) LP5(0) LP4(1) LP4(0)
//   code[1]  LP3(1) LP3(0) LP2(1) LP2(0) LP1(1) LP1(0) LP0(1) LP0(0)
//   code[2]  CP2(1) CP2(0) CP1(1) CP1(0) CP0(1) CP0(0) 0      0
//
// with LPn(v) the parity of the bytes whose index has bit n equal to v and
// CPn(v) that of the bits at the positions whose bit n equals v. An erased
// or zero block gives FF FF FF.
//
// ECC_Monahans_2_3BByte: six bytes per 512-byte chunk: Compute256 of each
// 256-byte half, first half in ecc[0..2], with the two bytes of every pair
// (2i, 2i + 1) of the half exchanged first, whatever the device width. The
// data are not changed.
//
// MonahansSpareEccPut: the code of every 512-byte chunk of a page's main
// area into its spare area, six bytes per chunk from spare byte
// `spareOffset` on. With `exchange` (a bus-order page of a 16-bit device
// whose target reads the bytes in flash order) the bytes of every pair go
// in exchanged: ecc[1], ecc[0], ecc[3], ecc[2], ecc[5], ecc[4].
#pragma once

#include <cstdint>

void ECC_Monahans_6BYTE(const unsigned char* data, unsigned char* ecc, unsigned char word_size);
void ECC_Monahans_2_3BByte(const unsigned char* data, unsigned char* ecc);
void Compute256(const unsigned char* data, unsigned char* code);

enum class MonahansEccKind {
  kSixByte,       // ECC_Monahans_6BYTE with the page's bus width
  kTwoThreeByte,  // ECC_Monahans_2_3BByte
};
void MonahansSpareEccPut(unsigned char* page, uint32_t mainBytes, uint32_t spareOffset,
                         MonahansEccKind kind, unsigned char wordSize, bool exchange);
