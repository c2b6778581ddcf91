// The 32-bit CRC of the HCC EFFS bad-block table page.
//
// Described as the target computes it: bits taken least significant first;
// the register starts at 1; for every bit, when (register XOR bit) has bit 0
// set, the register becomes (register >> 1) XOR 0x84088000, else
// register >> 1; no final inversion. Over "abc" it is 0x03794644, over no
// bytes 1.
#pragma once

#include <cstdint>

uint32_t HccEffsCrc(const unsigned char* data, uint32_t length);
