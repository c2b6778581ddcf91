// The NAND flash controller's sector ECC: a Reed-Solomon code over GF(2^9)
// that corrects four 9-bit symbols of a 512-byte sector and the first seven
// bytes of its 16-byte spare area.
//
// Sector of 528 bytes as it lies on the device:
//
//   bytes   0 .. 511  main data  \  protected data: 519 bytes, 4152 bits
//   bytes 512 .. 518  spare 0..6 /
//   bytes 519 .. 527  parity: nine bytes, 72 bits
//
// Every data byte is inverted and the 519 bytes are read as one bit stream,
// byte 0 first, each byte from bit 0 up; the stream is cut into 462 symbols
// of 9 bits (first bit least significant; the last symbol holds the final 3
// bits). Symbol 0 is the highest coefficient. The field has the polynomial
// x^9 + x^4 + 1 and alpha = x; the generator is (x + alpha)...(x + alpha^8).
// The eight parity symbols b7, b6, ..., b0 (b_j the coefficient of x^j of
// the remainder) continue the bit stream: 72 bits, b7's bit 0 first, cut
// into nine bytes from bit 0 up, each byte inverted. So an erased sector
// (all 0xFF) is a code word, and the whole sector inverted reads as 470
// symbols whose polynomial is zero at alpha^1 .. alpha^8.
#pragma once

// Parity of the sector whose 519 protected bytes start at data: nine bytes,
// as stored, into parity[0..8].
void NfcSectorParity(const unsigned char* data, unsigned char* parity);

// Packs the 2t parity registers (registers[j] = b_j, 9 bits each) as the
// sector stores them: b_(2t-1) first, 18t bits in 9t/4 bytes (rounded up),
// inverted, at sector[519] onward.
void calc_spare(int t, unsigned int* registers, unsigned char* sector);

// Parity of the 519 bytes at in, into out[7..15] (out[0..6] untouched), so
// that out[7..15] follow the seven protected spare bytes.
void calc_ecc(const unsigned char* in, unsigned char* out);
