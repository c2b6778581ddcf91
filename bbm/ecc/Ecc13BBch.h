// The 13-byte BCH code of the partition table pages: an 8-bit-error BCH
// code over GF(2^13) (x^13 + x^4 + x^3 + x + 1) on one 512-byte sector and
// the three spare bytes after it.
//
// Input: 515 bytes, the sector then spare bytes 0..2. The message reads
// them with the bytes of every pair of the sector exchanged (1, 0, 3, 2,
// ..., 511, 510) and then spare bytes 2, 1, 0; each byte from its least
// significant bit up; the first bit is the highest coefficient. The
// generator has degree 104 (0x115F914E07B0C138741C5C4FB23 with bit k the
// coefficient of x^k) and the parity is m(x) * x^104 mod g(x).
//
// Output: 13 bytes, stored at spare bytes 3..15 of the sector. Byte i bit j
// is the coefficient of x^(8i + j) of the parity (byte 12 bit 7 is x^103).
// Nothing is inverted: all-zero input gives 13 zero bytes.
//
// Other lengths: the pairs of the first 512 bytes (only whole pairs within
// the length) are exchanged and bytes 512 and 514 only when the length
// reaches 515; bytes past 514 are read as they lie.
#pragma once

// Parity of the length bytes at data into ecc[0..12].
void Ecc_13B_BCH(const unsigned char* data, unsigned char* ecc, int length);
