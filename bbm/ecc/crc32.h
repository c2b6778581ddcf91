// 32-bit CRCs of table pages, on the configurable CRC (crc.h).
//
// HccEffsCrc: the CRC of the HCC EFFS bad-block table page.
//
// Described as the target computes it: bits taken least significant first;
// the register starts at 1; for every bit, when (register XOR bit) has bit 0
// set, the register becomes (register >> 1) XOR 0x84088000, else
// register >> 1; no final inversion. Over "abc" it is 0x03794644, over no
// bytes 1.
#pragma once

#include <cstdint>

uint32_t HccEffsCrc(const unsigned char* data, uint32_t length);

// PalmOneMapCrc: the CRC of the PalmOne bad-block map page, as the target
// computes it: the register starts as the complement of the first four
// bytes read big-endian; every further byte b makes it
// ((register << 8) | b) XOR t(register >> 24), where t(i) is i << 24 shifted
// left eight times, each time XORed with 0x04C11DB7 when a 1 bit left; the
// result is the register complemented. No bit is reflected. That is the
// CRC-32 of polynomial 0x04C11DB7 (start all ones, most significant bit
// first, final complement) of all bytes but the last four, XORed with the
// last four read big-endian. `length` is at least 4.
uint32_t PalmOneMapCrc(const unsigned char* data, uint32_t length);

// Crc32Ieee: the CRC-32 of IEEE 802.3 and zlib (reflected polynomial
// 0xEDB88320, start 0xFFFFFFFF, final complement), as the FlashFX header
// block carries it. Over "123456789" it is 0xCBF43926.
uint32_t Crc32Ieee(const unsigned char* data, uint32_t length);
