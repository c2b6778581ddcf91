// The spare-area codes of two XSR-style schemes' large control pages, each
// over one 512-byte sector, both layouts of the line-and-column sums
// (hamming.h).
#pragma once

#include <cstdint>

namespace xsr_ecc {

// Four bytes: EccGen3's three bytes complemented (the line pairs of index
// bits 0 to 7, then index bit 8 and the column pairs), then F0 when the
// sector has an even number of 1-bits and A0 when odd.
void PartitionPageEcc(const uint8_t* data, uint8_t out[4]);

// Three bytes, every bit the complement of the parity of one class of data
// bits: bit (a, j) is bit j of byte a. With bit 0 the lowest of each byte:
//
//   bus     out[0] bits 0-7               out[1] bits 0-7               out[2] bits 0-7
//   8-bit   a2=0,1 a3=0,1 a4=0,1 a5=0,1   a6=0,1 a7=0,1 a8=0,1 j0=0,1   j1=0,1 j2=0,1 a0=0,1 a1=0,1
//   16-bit  a3=0,1 a4=0,1 a5=0,1 a6=0,1   a7=0,1 a8=0,1 j0=0,1 j1=0,1   j2=0,1 a0=0,1 a1=0,1 a2=0,1
//
// (a_k the bits of the byte offset, j_k of the bit position.) `wordBytes`
// is the bus width in bytes, 1 or 2.
void BootAreaSchemeEcc(const uint8_t* data, uint32_t wordBytes, uint8_t out[3]);

}  // namespace xsr_ecc
