// Hamming ECC of a 512-byte block: 24 parity terms in three bytes.
//
// Data bit (i, j) is bit j of byte i. The line terms P8 ... P2048 are the
// parities of the bits whose byte index i has bit 0 ... 8 set (P8' ...
// P2048' of those with it clear); the column terms P1, P2, P4 those whose
// bit index j has bit 0, 1, 2 set (primed: clear). Both layouts take the
// terms from the sums of the line-and-column engine (hamming.h).
#include "bbm/ecc/EccGen.h"

#include "bbm/ecc/hamming.h"

unsigned char ecc_gen[3];

namespace {

using hamming::Column;
using hamming::Line;
using hamming::Sums;

// Bit pair (term, term') of byte-index bit b, term in the upper bit.
inline unsigned Pair(const Sums& s, unsigned b) {
  return Line(s, b, true) << 1 | Line(s, b, false);
}

inline unsigned SwappedPair(const Sums& s, unsigned b) {
  return Line(s, b, false) << 1 | Line(s, b, true);
}

// P4 P4' P2 P2' P1 P1' P2048 P2048', as ecc byte 2 of both layouts.
inline unsigned char ColumnByte(const Sums& s) {
  return static_cast<unsigned char>(Column(s, 0xF0) << 7 | Column(s, 0x0F) << 6 |
                                    Column(s, 0xCC) << 5 | Column(s, 0x33) << 4 |
                                    Column(s, 0xAA) << 3 | Column(s, 0x55) << 2 | Pair(s, 8));
}

inline unsigned char UpperLineByte(const Sums& s) {
  return static_cast<unsigned char>(Pair(s, 7) << 6 | Pair(s, 6) << 4 | Pair(s, 5) << 2 |
                                    Pair(s, 4));
}

}  // namespace

void EccGen3(const unsigned char* data, bool invert) {
  const Sums s = hamming::SumsOf(data, 512);
  const unsigned mask = invert ? 0xFFu : 0x00u;
  ecc_gen[0] = static_cast<unsigned char>(
      (Pair(s, 3) << 6 | Pair(s, 2) << 4 | Pair(s, 1) << 2 | Pair(s, 0)) ^ mask);
  ecc_gen[1] = static_cast<unsigned char>(UpperLineByte(s) ^ mask);
  ecc_gen[2] = static_cast<unsigned char>(ColumnByte(s) ^ mask);
}

void make_ecc_512(const unsigned char* data) {
  const Sums s = hamming::SumsOf(data, 512);
  ecc_gen[0] = static_cast<unsigned char>(Pair(s, 3) << 6 | Pair(s, 2) << 4 |
                                          SwappedPair(s, 1) << 2 | SwappedPair(s, 0));
  ecc_gen[1] = UpperLineByte(s);
  ecc_gen[2] = ColumnByte(s);
}
