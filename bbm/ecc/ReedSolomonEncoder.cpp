#include "bbm/ecc/ReedSolomonEncoder.h"

#include "bbm/ecc/GaloisField.h"

namespace {

constexpr int kSymbolBits = 10;
constexpr int kParitySymbols = 8;

}  // namespace

ReedSolomonEncoder::ReedSolomonEncoder()
    : n(520),
      k(512),
      t(4),
      g(),
      field(kSymbolBits),
      m_code(ecc::GaloisField(kSymbolBits, field.Poly()), 1, kParitySymbols) {
  for (int j = 0; j <= kParitySymbols; ++j) g[j] = m_code.Generator()[j];
}

void ReedSolomonEncoder::Encode(const unsigned char* data, unsigned char* parity) const {
  uint16_t p[kParitySymbols];
  m_code.EncodeBytes(data, kDataBytes, p);
  ecc::PackSymbolsLsbFirst(p, kParitySymbols, kSymbolBits, parity);
}
