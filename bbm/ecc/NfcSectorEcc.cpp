#include "bbm/ecc/NfcSectorEcc.h"

#include <cstdint>

#include "LM_Phapi.h"
#include "bbm/ecc/ReedSolomon.h"

namespace {

constexpr unsigned kSymbolBits = 9;
constexpr unsigned kDataBytes = 519;
constexpr unsigned kDataSymbols = (kDataBytes * 8 + kSymbolBits - 1) / kSymbolBits;  // 462
constexpr unsigned kParitySymbols = 8;
constexpr unsigned kMaxRegisters = 16;

const ecc::ReedSolomon& Code() {
  static const ecc::GaloisField field(kSymbolBits, 0x211);
  static const ecc::ReedSolomon code(field, 1, kParitySymbols);
  return code;
}

// b_0 .. b_7 of the 519 data bytes.
void Registers(const unsigned char* data, uint16_t* b) {
  uint16_t symbols[kDataSymbols];
  ecc::UnpackSymbolsLsbFirst(data, kDataBytes, kSymbolBits, symbols, 0xFF);
  Code().Encode(symbols, kDataSymbols, b);
}

// count registers b_0 .. b_(count-1) packed highest first and inverted.
void StoreParity(const uint16_t* b, unsigned count, unsigned char* out) {
  uint16_t ordered[kMaxRegisters];
  for (unsigned j = 0; j < count; ++j) ordered[j] = b[count - 1 - j];
  ecc::PackSymbolsLsbFirst(ordered, count, kSymbolBits, out);
  for (unsigned i = 0; i < (count * kSymbolBits + 7) / 8; ++i) {
    out[i] = static_cast<unsigned char>(~out[i]);
  }
}

}  // namespace

void NfcSectorParity(const unsigned char* data, unsigned char* parity) {
  uint16_t b[kParitySymbols];
  Registers(data, b);
  StoreParity(b, kParitySymbols, parity);
}

void calc_spare(int t, unsigned int* registers, unsigned char* sector) {
  if (t < 1 || 2 * t > static_cast<int>(kMaxRegisters)) {
    ExcErrorMsg(LM_ERR_ASSERT, __LINE__, __FILE__, "assert failed: t >= 1 && t <= 8");
  }
  uint16_t b[kMaxRegisters];
  const unsigned count = 2u * static_cast<unsigned>(t);
  for (unsigned j = 0; j < count; ++j) b[j] = static_cast<uint16_t>(registers[j]);
  StoreParity(b, count, sector + kDataBytes);
}

void calc_ecc(const unsigned char* in, unsigned char* out) {
  NfcSectorParity(in, out + 7);
}
