// The 24-bit software Hamming code of 512-byte chunks that the FlashFX
// header pages of the BCM5892 target carry (NANDCalcSwEcc).
//
// For every byte j (index bits 0 to 8) with value v:
//   bits 0, 1, 2   the column parities of v's bits 1 3 5 7, 2 3 6 7, 4 5 6 7;
//   bits 12, 13, 14 those of bits 0 2 4 6, 0 1 4 5, 0 1 2 3;
//   bit 3 + n      the parity of the bytes whose index has bit n set,
//   bit 15 + n     of those whose index has bit n clear (n = 0 to 8).
// Bits 24 to 31 are 0; nothing is complemented. Blank chunks (all 0xFF or
// all 0x00) give 0.
#pragma once

#include <cstdint>

// count is at most 512 (the bytes past 512 are not read).
uint32_t NANDCalcSwEcc(const unsigned char* data, uint32_t count);
