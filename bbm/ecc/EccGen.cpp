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

void EccGen3(const unsigned char* data, bool invert) {
  const hamming::Sums s = hamming::Sums512(data);
  const uint32_t pairs = hamming::LinePairs(s);  // P8 P8' in bits 1, 0, ...
  const unsigned mask = invert ? 0xFFu : 0x00u;
  ecc_gen[0] = static_cast<unsigned char>(pairs ^ mask);
  ecc_gen[1] = static_cast<unsigned char>((pairs >> 8) ^ mask);
  // P4 P4' P2 P2' P1 P1' P2048 P2048'.
  const uint32_t columns = hamming::ColumnParities(s, hamming::kColumnPairMasks);
  ecc_gen[2] = static_cast<unsigned char>((columns | pairs >> 16) ^ mask);
}

void make_ecc_512(const unsigned char* data) {
  const hamming::Sums s = hamming::Sums512(data);
  const uint32_t pairs = hamming::LinePairs(s);
  // P16/P16' and P8/P8' the other way round.
  const uint32_t low = ((pairs & 0x05u) << 1) | ((pairs >> 1) & 0x05u);
  ecc_gen[0] = static_cast<unsigned char>((pairs & 0xF0u) | low);
  ecc_gen[1] = static_cast<unsigned char>(pairs >> 8);
  ecc_gen[2] = static_cast<unsigned char>(
      hamming::ColumnParities(s, hamming::kColumnPairMasks) | pairs >> 16);
}
