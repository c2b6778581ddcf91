// Line-and-column Hamming codes of the i.MX bad-block table page.
//
// Every parity starts at 1, so each stored bit is the inverted parity of
// its inputs: erased (and all-zero) data give all bits 1. For a block of
// bytes d[i], with P the parity of a byte's eight bits:
//
//   CP0 .. CP5   bits 0,2,4,6 / 1,3,5,7 / 0,1,4,5 / 2,3,6,7 / 0-3 / 4-7 of
//                every byte
//   LP(2k)       P of the bytes whose index has bit k clear
//   LP(2k+1)     P of the bytes whose index has bit k set
//
// Result words, bit 0 least significant:
//
//   make_ecc_512byte (512 bytes, k = 0..8): LP2..LP17 in bits 0-15,
//       CP0..CP5 in bits 16-21, LP0 in bit 22, LP1 in bit 23;
//   make_ecc_3byte (3 bytes, k = 0..1): LP2, LP3 in bits 0-1, CP0..CP5 in
//       bits 2-7, LP0 in bit 8, LP1 in bit 9.
//
// Callers store the results least significant byte first (three bytes and
// two bytes).
#pragma once

// bits[0..7] = the bits of c (bits[0] least significant), bits[8] their parity.
void parity_code(char c, int* bits);

int make_ecc_512byte(const unsigned char* data);
int make_ecc_3byte(const unsigned char* data);
