#include "bbm/ecc/Mx51Bch.h"

#include <cstddef>
#include <cstdint>

#include "bbm/ecc/Gf13Bch.h"

namespace {

// Remainder of the len bytes at data, pairs exchanged, most significant bit
// first and complemented, into rem.
void Remainder(const ecc::BchEncoder& code, const unsigned char* data, size_t len, uint8_t* rem) {
  ecc::BchInput input;
  input.swapPairs = true;
  input.complement = true;
  code.Remainder(data, len, rem, input);
}

// ecc[i] = ~r[offset[i]]; offsets of kFixed give 0xFF.
constexpr unsigned kFixed = ~0u;

void Layout(const ecc::BchEncoder& code, const uint8_t* rem, const unsigned* offsets,
            unsigned count, unsigned char* ecc) {
  for (unsigned i = 0; i < count; ++i) {
    ecc[i] = offsets[i] == kFixed
                 ? 0xFF
                 : static_cast<unsigned char>(~ecc::BitsAt(rem, code.RemainderBytes(), offsets[i]));
  }
}

}  // namespace

void ECC_Skip_MX51_14BYTE(const unsigned char* data, unsigned char* ecc) {
  static const unsigned kOffsets[14] = {88, 96, 72, 80, 56, 64, 40, 48, 24, 32, 8, 16, kFixed, 0};
  uint8_t rem[13];
  Remainder(ecc::Gf13Bch8(), data, 524, rem);
  Layout(ecc::Gf13Bch8(), rem, kOffsets, 14, ecc);
}

void ECC_Skip_iMX51_8BYTE(const unsigned char* data, unsigned char* ecc) {
  static const unsigned kOffsets[7] = {36, 44, 20, 28, 4, 12, kFixed};
  uint8_t rem[7];
  Remainder(ecc::Gf13Bch4(), data, 520, rem);
  Layout(ecc::Gf13Bch4(), rem, kOffsets, 7, ecc);
  ecc[7] = static_cast<unsigned char>(0x0F | (~rem[0] & 0x0F) << 4);
}
