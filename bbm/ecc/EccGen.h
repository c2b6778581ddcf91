// Shared spare-area Hamming ECC generators for 512-byte blocks.
//
// Both leave their 3-byte result in `ecc_gen`, which every call overwrites;
// callers copy it into their spare-area image right after the call.
#pragma once

#include <cstdint>

extern unsigned char ecc_gen[3];

// Byte-oriented layout (with invert: the 512-byte software ECC layout whose
// erased result is FF FF FF). Reads data[0..511].
void EccGen3(const unsigned char* data, bool invert);

// The same 24 parity bits, never complemented, with the lowest two pairs of
// byte 0 in swapped order (the block read as big-endian 32-bit words).
void make_ecc_512(const unsigned char* data);
