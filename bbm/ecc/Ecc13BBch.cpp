#include "bbm/ecc/Ecc13BBch.h"

#include <cstddef>
#include <cstdint>

#include "bbm/ecc/Gf13Bch.h"

namespace {

constexpr size_t kSectorBytes = 512;
constexpr size_t kChunk = 128;

struct Reversed {
  uint8_t bits[256];
  constexpr Reversed() : bits() {
    for (unsigned v = 0; v < 256; ++v) {
      unsigned r = 0;
      for (unsigned b = 0; b < 8; ++b) r |= ((v >> b) & 1u) << (7 - b);
      bits[v] = static_cast<uint8_t>(r);
    }
  }
};
constexpr Reversed kReversed;

// The message position p reads input byte Source(p).
size_t Source(size_t p, size_t length) {
  if (p < kSectorBytes) return (p ^ 1) < length ? p ^ 1 : p;
  if (p <= kSectorBytes + 2 && length >= kSectorBytes + 3) return 2 * kSectorBytes + 2 - p;
  return p;
}

}  // namespace

void Ecc_13B_BCH(const unsigned char* data, unsigned char* ecc, int length) {
  const size_t len = length > 0 ? static_cast<size_t>(length) : 0;
  const ecc::BchEncoder& code = ecc::Gf13Bch8();
  ecc::BchEncoder::State state;
  code.Begin(state);
  uint8_t chunk[kChunk];
  for (size_t at = 0; at < len; at += kChunk) {
    const size_t n = len - at < kChunk ? len - at : kChunk;
    for (size_t i = 0; i < n; ++i) chunk[i] = kReversed.bits[data[Source(at + i, len)]];
    code.Update(state, chunk, n);
  }
  code.Finish(state, ecc);
}
