#include "bbm/ecc/ReedSolomon.h"

#include "LM_Phapi.h"

namespace ecc {

namespace {

constexpr unsigned kMaxWords = 8;

}  // namespace

ReedSolomon::ReedSolomon(const GaloisField& field, unsigned firstRoot, unsigned nparity)
    : nparity_(nparity),
      words_((nparity + 1) / 2),
      mask_(field.Order()),
      generator_(nparity + 1, 0) {
  if (nparity < 1 || nparity > 2 * kMaxWords) {
    ExcErrorMsg(LM_ERR_ASSERT, __LINE__, __FILE__, "assert failed: nparity >= 1 && nparity <= 16");
  }
  // g = product of (x + alpha^(firstRoot + i)), built up one root at a time.
  generator_[0] = 1;
  for (unsigned i = 0; i < nparity; ++i) {
    const uint16_t root = field.Alpha(firstRoot + i);
    for (unsigned j = i + 1; j > 0; --j) {
      generator_[j] = static_cast<uint16_t>(generator_[j - 1] ^ field.Mul(root, generator_[j]));
    }
    generator_[0] = field.Mul(root, generator_[0]);
  }
  const uint32_t size = field.Order() + 1;
  rows_.assign(static_cast<size_t>(size) * words_, 0);
  for (uint32_t f = 1; f < size; ++f) {
    uint32_t* row = &rows_[static_cast<size_t>(f) * words_];
    for (unsigned j = 0; j < nparity; ++j) {
      row[j / 2] |= static_cast<uint32_t>(field.Mul(static_cast<uint16_t>(f), generator_[j]))
                    << (16 * (j % 2));
    }
  }
}

// The register's lane j holds the coefficient of x^j; lane j lies in word
// j / 2, low half for even j. For an odd count the unused top lane takes
// the dropped symbol for one step and is shifted out at the next.
template <unsigned W, typename Symbol>
void ReedSolomon::Run(const Symbol* symbols, size_t count, uint16_t* parity) const {
  const unsigned n = W == 0 ? words_ : W;
  const unsigned topWord = (nparity_ - 1) / 2;
  const unsigned topShift = 16 * ((nparity_ - 1) % 2);
  uint32_t reg[kMaxWords] = {};
  for (size_t i = 0; i < count; ++i) {
    const uint32_t f = (symbols[i] ^ (reg[topWord] >> topShift)) & mask_;
    const uint32_t* row = &rows_[static_cast<size_t>(f) * n];
    for (unsigned w = n - 1; w > 0; --w) reg[w] = (reg[w] << 16 | reg[w - 1] >> 16) ^ row[w];
    reg[0] = (reg[0] << 16) ^ row[0];
  }
  for (unsigned j = 0; j < nparity_; ++j) {
    parity[j] = static_cast<uint16_t>(reg[j / 2] >> (16 * (j % 2)));
  }
}

template <typename Symbol>
void ReedSolomon::Dispatch(const Symbol* symbols, size_t count, uint16_t* parity) const {
  switch (words_) {
    case 1: return Run<1>(symbols, count, parity);
    case 2: return Run<2>(symbols, count, parity);
    case 4: return Run<4>(symbols, count, parity);
    default: return Run<0>(symbols, count, parity);
  }
}

void ReedSolomon::Encode(const uint16_t* symbols, size_t count, uint16_t* parity) const {
  Dispatch(symbols, count, parity);
}

void ReedSolomon::EncodeBytes(const uint8_t* symbols, size_t count, uint16_t* parity) const {
  Dispatch(symbols, count, parity);
}

void PackSymbolsLsbFirst(const uint16_t* symbols, size_t count, unsigned bits, uint8_t* out) {
  uint32_t acc = 0;
  unsigned held = 0;
  for (size_t k = 0; k < count; ++k) {
    acc |= static_cast<uint32_t>(symbols[k] & ((1u << bits) - 1)) << held;
    held += bits;
    while (held >= 8) {
      *out++ = static_cast<uint8_t>(acc);
      acc >>= 8;
      held -= 8;
    }
  }
  if (held > 0) *out = static_cast<uint8_t>(acc);
}

size_t UnpackSymbolsLsbFirst(const uint8_t* bytes, size_t nbytes, unsigned bits,
                             uint16_t* symbols, uint8_t flip) {
  const uint32_t mask = (1u << bits) - 1;
  uint32_t acc = 0;
  unsigned held = 0;
  size_t k = 0;
  for (size_t i = 0; i < nbytes; ++i) {
    acc |= static_cast<uint32_t>(bytes[i] ^ flip) << held;
    held += 8;
    while (held >= bits) {
      symbols[k++] = static_cast<uint16_t>(acc & mask);
      acc >>= bits;
      held -= bits;
    }
  }
  if (held > 0) symbols[k++] = static_cast<uint16_t>(acc & mask);
  return k;
}

}  // namespace ecc
