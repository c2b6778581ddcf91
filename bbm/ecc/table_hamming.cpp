#include "bbm/ecc/table_hamming.h"

#include "bbm/ecc/crc.h"
#include "bbm/ecc/hamming.h"

namespace {

// Bit n of a pair field: pair n's "set" (v = 1) or "clear" (v = 0) bit.
uint32_t PairBit(uint32_t pairs, unsigned n, unsigned v) { return (pairs >> (2 * n + v)) & 1u; }

// Bits 7..4 of a byte from pairs 3..0 (v) of `pairs`.
uint32_t Nibble(uint32_t pairs, unsigned first, unsigned v) {
  uint32_t out = 0;
  for (unsigned k = 0; k < 4; ++k) out |= PairBit(pairs, first + k, v) << k;
  return out;
}

constexpr CrcModel kMcrf4xx{16, 0x1021, 0xFFFF, true, true, 0};
constexpr Crc kTableCrc(kMcrf4xx);

}  // namespace

void ECC_Hamming_3BYTE(const unsigned char* data, unsigned char* ecc, unsigned char word_size) {
  const hamming::WordPairs p = hamming::WordPairsOf(hamming::Sums512(data), word_size == 2);
  for (unsigned v = 0; v < 2; ++v) {
    ecc[v] = static_cast<unsigned char>(Nibble(p.line, 0, v) << 4 | Nibble(p.column, 0, v));
  }
  ecc[2] = static_cast<unsigned char>(Nibble(p.line, 4, 1) << 4 | Nibble(p.line, 4, 0));
}

void GenerateECCandCRC_512(const unsigned char* data, uint32_t* ecc, unsigned char* crc) {
  const hamming::Sums s = hamming::Sums512(data);
  const uint32_t odd = hamming::LineParities(s);
  const uint32_t even = odd ^ (hamming::Parity8(s.all) != 0 ? 0x1FFu : 0u);
  // o0 o1 o2 in bits 0..2, e0 e1 e2 in bits 3..5.
  const uint32_t columns = hamming::ColumnParities(s, 0x0F3355F0CCAAull);
  *ecc = (columns & 7u) | odd << 3 | ((columns >> 3) & 7u) << 16 | even << 19;
  *crc = static_cast<unsigned char>(kTableCrc.Compute(data, 512));
}

namespace {

// Bits 0..2 from the column masks, bits 3..10 from the line parities.
uint16_t ChunkParities(const unsigned char* chunk, bool set) {
  const hamming::Sums s = hamming::Sums256(chunk);
  uint32_t line = hamming::LineParities(s) & 0xFFu;
  if (!set) line ^= hamming::Parity8(s.all) != 0 ? 0xFFu : 0u;
  const uint32_t columns = hamming::ColumnParities(s, set ? 0xF0CCAAull : 0x0F3355ull);
  return static_cast<uint16_t>(columns | line << 3);
}

}  // namespace

uint16_t calculate_ecc1(const unsigned char* chunk) { return ChunkParities(chunk, true); }
uint16_t calculate_ecc2(const unsigned char* chunk) { return ChunkParities(chunk, false); }
