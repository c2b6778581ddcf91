#include "bbm/ecc/hamming.h"

namespace hamming {
namespace {

Sums BytePass(const uint8_t* data, uint32_t length) {
  unsigned bits = 0;  // index bits the block has
  while (bits < kIndexBits && (1u << bits) < length) ++bits;
  Sums s{};
  for (uint32_t i = 0; i < length; ++i) {
    s.all = static_cast<uint8_t>(s.all ^ data[i]);
    for (unsigned b = 0; b < bits; ++b) {
      if ((i >> b) & 1u) s.withBit[b] = static_cast<uint8_t>(s.withBit[b] ^ data[i]);
    }
  }
  return s;
}

}  // namespace

Sums SumsOf(const uint8_t* data, uint32_t length) {
  if (length == 512) return Sums512(data);
  if (length == 256) return Sums256(data);
  return BytePass(data, length);
}

}  // namespace hamming
