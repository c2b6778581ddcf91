// 32-bit CRCs computed bit by bit, least significant bit first.
//
// The register starts at `init`; for every data byte, for each of its bits
// from bit 0 to bit 7: when (register XOR bit) has bit 0 set, the register
// becomes (register >> 1) XOR `poly`, else register >> 1. No final
// inversion: callers that want one complement the result themselves.
#pragma once

#include <cstdint>

uint32_t Crc32Lsb(const uint8_t* data, uint32_t length, uint32_t poly, uint32_t init);
