// Line-and-column Hamming codes of the MediaTek spare layouts.
//
// For a block of bytes d[i], P(i) the parity of byte i, X the XOR of all
// bytes with bits c0 (least significant) to c7:
//
//   Le(k), Lo(k)  the XOR of P(i) over the i whose index bit k is 0, 1
//   Ce0 = c0^c2^c4^c6   Ce1 = c0^c1^c4^c5   Ce2 = c0^c1^c2^c3
//   Co0 = c1^c3^c5^c7   Co1 = c2^c3^c6^c7   Co2 = c4^c5^c6^c7
//
// GetECCVal: 512 bytes (k = 0 to 8), four bytes, no inversion:
//
//   byte  bit 0  1     2     3      4      5      6      7
//   0     Ce0    Ce1   Ce2   Le(0)  Le(1)  Le(2)  Le(3)  Le(4)
//   1     Le(5)  Le(6) Le(7) Le(8)  0      0      0      0
//   2     Co0    Co1   Co2   Lo(0)  Lo(1)  Lo(2)  Lo(3)  Lo(4)
//   3     Lo(5)  Lo(6) Lo(7) Lo(8)  0      0      0      0
//
// make_ecc_256_ECC2 (256 bytes, k = 0 to 7) and make_ecc_8_ECC2 (8 bytes,
// k = 0 to 3; lo(3) selects no byte, so it is always 1) store every parity
// inverted (le = 1 ^ Le, and so on):
//
//   256:  0     le(1) le(2) le(3) le(4) le(5) le(6) le(7) 0
//         1     lo(5) lo(6) lo(7) 0     ce0   ce1   ce2   le(0)
//         2     co0   co1   co2   lo(0) lo(1) lo(2) lo(3) lo(4)
//   8:    0     ce0   ce1   ce2   le(0) le(1) le(2) le(3) 0
//         1     co0   co1   co2   lo(0) lo(1) lo(2) lo(3) 0
//
// All three are layouts of the sums of hamming.h.
#pragma once

#include <array>
#include <cstdint>

// Parity of each byte value: 1 when it has an odd number of set bits.
extern const std::array<unsigned char, 256> XORTable;

// Four-byte code of data[0..511] into ecc[0..3].
void GetECCVal(const unsigned char* data, unsigned char* ecc);
// Three-byte code of data[0..255] into ecc[0..2].
void make_ecc_256_ECC2(unsigned char* ecc, const unsigned char* data);
// Two-byte code of data[0..7] into ecc[0..1].
void make_ecc_8_ECC2(unsigned char* ecc, const unsigned char* data);
