// Hamming ECC of a 512-byte block: 24 parity terms in three bytes.
//
// Data bit (i, j) is bit j of byte i. The line terms P8 ... P2048 are the
// parities of the bits whose byte index i has bit 0 ... 8 set (P8' ...
// P2048' of those with it clear); the column terms P1, P2, P4 those whose
// bit index j has bit 0, 1, 2 set (primed: clear).
//
// Both generators share one pass: the block is read as 64 words of 64
// bits, XORed into a total and into one accumulator per word-index bit
// (six of them: byte-index bits 3 to 8). The byte-index bits 0 to 2 are
// the byte positions inside a word and come out of the total with masks;
// the column terms come from the folded total byte through a table. The
// words are loaded in machine order and the accumulators brought into
// little-endian order once at the end, so both byte orders give the same
// terms.
#include "bbm/ecc/EccGen.h"

#include <cstring>
#include <utility>

unsigned char ecc_gen[3];

namespace {

struct Terms {
  // Bit b of `line` / `lineBar`: the term of byte-index bit b (P8 = bit 0).
  uint32_t line;
  uint32_t lineBar;
  unsigned char column;  // P4 P4' P2 P2' P1 P1' in bits 7..2, as ecc byte 2
};

constexpr unsigned Parity8(unsigned v) {
  v ^= v >> 4;
  v ^= v >> 2;
  v ^= v >> 1;
  return v & 1u;
}

// Column-term bits of ecc byte 2 for the XOR of all data bytes.
struct ColumnTable {
  unsigned char bits[256];
  constexpr ColumnTable() : bits() {
    for (unsigned c = 0; c < 256; ++c) {
      bits[c] = static_cast<unsigned char>(
          Parity8(c & 0xF0) << 7 | Parity8(c & 0x0F) << 6 | Parity8(c & 0xCC) << 5 |
          Parity8(c & 0x33) << 4 | Parity8(c & 0xAA) << 3 | Parity8(c & 0x55) << 2);
    }
  }
};
constexpr ColumnTable kColumn;

inline uint64_t Load64(const unsigned char* p) {
  uint64_t v;
  memcpy(&v, p, sizeof v);
  return v;
}

inline uint64_t ToLittleEndian(uint64_t v) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  return __builtin_bswap64(v);
#else
  return v;
#endif
}

inline unsigned Parity64(uint64_t v) { return static_cast<unsigned>(__builtin_parityll(v)); }

struct Accumulators {
  uint64_t total = 0;
  uint64_t bit[6] = {0, 0, 0, 0, 0, 0};
};

// One word at a compile-time index: it joins the accumulators of the bits
// set in its index, so each word costs one XOR per set bit.
template <unsigned W>
inline void AddWord(Accumulators& a, const unsigned char* data) {
  const uint64_t x = Load64(data + 8 * W);
  a.total ^= x;
  if (W & 1u) a.bit[0] ^= x;
  if (W & 2u) a.bit[1] ^= x;
  if (W & 4u) a.bit[2] ^= x;
  if (W & 8u) a.bit[3] ^= x;
  if (W & 16u) a.bit[4] ^= x;
  if (W & 32u) a.bit[5] ^= x;
}

template <unsigned... W>
inline void AddAll(Accumulators& a, const unsigned char* data, std::integer_sequence<unsigned, W...>) {
  (AddWord<W>(a, data), ...);
}

Terms ComputeTerms(const unsigned char* data) {
  Accumulators a;
  AddAll(a, data, std::make_integer_sequence<unsigned, 64>());
  const uint64_t total = ToLittleEndian(a.total);

  Terms t{0, 0, 0};
  // Byte-index bits 0 to 2: byte k of the little-endian total is byte
  // position k inside each word.
  static const uint64_t kInWord[3] = {0xFF00FF00FF00FF00ull, 0xFFFF0000FFFF0000ull,
                                      0xFFFFFFFF00000000ull};
  for (unsigned b = 0; b < 3; ++b) {
    t.line |= Parity64(total & kInWord[b]) << b;
    t.lineBar |= Parity64(total & ~kInWord[b]) << b;
  }
  for (unsigned b = 0; b < 6; ++b) {
    const uint64_t withBit = ToLittleEndian(a.bit[b]);
    t.line |= Parity64(withBit) << (b + 3);
    t.lineBar |= Parity64(total ^ withBit) << (b + 3);
  }
  uint64_t fold = total ^ (total >> 32);
  fold ^= fold >> 16;
  fold ^= fold >> 8;
  t.column = kColumn.bits[fold & 0xFF];
  return t;
}

// Bit pair (term, term') for byte-index bit b, term in the upper bit.
inline unsigned Pair(const Terms& t, unsigned b) {
  return ((t.line >> b) & 1u) << 1 | ((t.lineBar >> b) & 1u);
}

inline unsigned SwappedPair(const Terms& t, unsigned b) {
  return ((t.lineBar >> b) & 1u) << 1 | ((t.line >> b) & 1u);
}

}  // namespace

void EccGen3(const unsigned char* data, bool invert) {
  const Terms t = ComputeTerms(data);
  unsigned char e0 = static_cast<unsigned char>(Pair(t, 3) << 6 | Pair(t, 2) << 4 |
                                                Pair(t, 1) << 2 | Pair(t, 0));
  unsigned char e1 = static_cast<unsigned char>(Pair(t, 7) << 6 | Pair(t, 6) << 4 |
                                                Pair(t, 5) << 2 | Pair(t, 4));
  unsigned char e2 = static_cast<unsigned char>(t.column | Pair(t, 8));
  if (invert) {
    e0 = static_cast<unsigned char>(~e0);
    e1 = static_cast<unsigned char>(~e1);
    e2 = static_cast<unsigned char>(~e2);
  }
  ecc_gen[0] = e0;
  ecc_gen[1] = e1;
  ecc_gen[2] = e2;
}

void make_ecc_512(const unsigned char* data) {
  const Terms t = ComputeTerms(data);
  ecc_gen[0] = static_cast<unsigned char>(Pair(t, 3) << 6 | Pair(t, 2) << 4 |
                                          SwappedPair(t, 1) << 2 | SwappedPair(t, 0));
  ecc_gen[1] = static_cast<unsigned char>(Pair(t, 7) << 6 | Pair(t, 6) << 4 |
                                          Pair(t, 5) << 2 | Pair(t, 4));
  ecc_gen[2] = static_cast<unsigned char>(t.column | Pair(t, 8));
}
