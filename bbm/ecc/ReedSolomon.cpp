#include "bbm/ecc/ReedSolomon.h"

#include "LM_Phapi.h"

namespace ecc {

namespace {

constexpr unsigned kMaxWords = 4;  // 16 lanes

uint16_t Lane(const uint64_t* reg, unsigned j) {
  return static_cast<uint16_t>(reg[j / 4] >> (16 * (j % 4)));
}

}  // namespace

ReedSolomon::ReedSolomon(const GaloisField& field, unsigned firstRoot, unsigned nparity)
    : nparity_(nparity), words_((nparity + 3) / 4), mask_(field.Order()), generator_(nparity + 1, 0) {
  if (nparity < 2 || nparity > 4 * kMaxWords) {
    ExcErrorMsg(LM_ERR_ASSERT, __LINE__, __FILE__, "assert failed: nparity >= 2 && nparity <= 16");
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
  // Row f of table 0: f * x^n mod g = f * (g - x^n); of table 1: x times that.
  size_ = field.Order() + 1;
  rows_.assign(2u * size_ * words_, 0);
  for (uint32_t f = 1; f < size_; ++f) {
    uint16_t low[4 * kMaxWords] = {};
    uint16_t high[4 * kMaxWords] = {};
    for (unsigned j = 0; j < nparity; ++j) low[j] = field.Mul(static_cast<uint16_t>(f), generator_[j]);
    const uint16_t top = low[nparity - 1];
    for (unsigned j = 0; j < nparity; ++j) {
      high[j] = static_cast<uint16_t>((j > 0 ? low[j - 1] : 0) ^ field.Mul(top, generator_[j]));
    }
    uint64_t* row0 = &rows_[static_cast<size_t>(f) * words_];
    uint64_t* row1 = &rows_[(static_cast<size_t>(size_) + f) * words_];
    for (unsigned j = 0; j < nparity; ++j) {
      row0[j / 4] |= static_cast<uint64_t>(low[j]) << (16 * (j % 4));
      row1[j / 4] |= static_cast<uint64_t>(high[j]) << (16 * (j % 4));
    }
  }
}

// The register's lane j (16 bits) holds the coefficient of x^j; lane j lies
// in word j / 4 at bit 16 (j % 4). Two symbols a, b go in per step:
//   r <- r * x^2 + a * x^(n+1) + b * x^n  (mod g)
//     = (r shifted up two lanes) ^ T1[a ^ r_(n-1)] ^ T0[b ^ r_(n-2)],
// so both lookups come straight from the register. An odd count starts
// with a zero symbol, which changes nothing. Lanes at and above n take
// what is shifted up into them and are never read.
template <unsigned W, typename Symbol>
void ReedSolomon::Run(const Symbol* symbols, size_t count, uint16_t* parity) const {
  const unsigned n = W == 0 ? words_ : W;
  const uint64_t* t0 = &rows_[0];
  const uint64_t* t1 = &rows_[static_cast<size_t>(size_) * n];
  const unsigned hi = nparity_ - 1, lo = nparity_ - 2;
  uint64_t reg[kMaxWords] = {};
  const auto step = [&](uint32_t a, uint32_t b) {
    const uint64_t* ra = &t1[((a ^ Lane(reg, hi)) & mask_) * n];
    const uint64_t* rb = &t0[((b ^ Lane(reg, lo)) & mask_) * n];
    for (unsigned w = n - 1; w > 0; --w) reg[w] = (reg[w] << 32 | reg[w - 1] >> 32) ^ ra[w] ^ rb[w];
    reg[0] = (reg[0] << 32) ^ ra[0] ^ rb[0];
  };
  size_t i = 0;
  if (count % 2 != 0) step(0, symbols[i++]);
  for (; i < count; i += 2) step(symbols[i], symbols[i + 1]);
  for (unsigned j = 0; j < nparity_; ++j) parity[j] = Lane(reg, j);
}

template <typename Symbol>
void ReedSolomon::Dispatch(const Symbol* symbols, size_t count, uint16_t* parity) const {
  switch (words_) {
    case 1: return Run<1>(symbols, count, parity);
    case 2: return Run<2>(symbols, count, parity);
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
