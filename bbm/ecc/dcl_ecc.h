// The FlashFX 512-byte Hamming code (DclEccGenerate) and its three-byte
// spare form.
//
// DclEccGenerate of count bytes (at most 512), every parity complemented:
//   bits 0 to 5        column parities of the bits 0 2 4 6, 1 3 5 7,
//                      0 1 4 5, 2 3 6 7, 0 1 2 3 and 4 5 6 7 of every byte;
//   bits 6 + 2n, 7 + 2n the parity of the bytes whose index has bit n equal
//                      to 0, and to 1 (n = 0 to 12; the index bits above
//                      bit 8 are 0, so their "0" parity is the block's
//                      parity and their "1" parity is 0).
// An all-0x00 or all-0xFF chunk gives 0xFFFFFFFF; "abc" followed by 509
// bytes of 0xFF gives 0xFFFFFF30.
//
// DclEcc3Bytes: byte 0 = bits 14 to 21, byte 1 = bits 6 to 13, byte 2 =
// bits 0 to 5 times 4 plus 3 (the line parities of index bit 8 are not
// kept).
#pragma once

#include <cstdint>

uint32_t DclEccGenerate(const unsigned char* data, uint32_t count);
void DclEcc3Bytes(uint32_t ecc, unsigned char out[3]);
