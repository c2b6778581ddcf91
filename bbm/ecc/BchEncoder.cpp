#include "bbm/ecc/BchEncoder.h"

#include <algorithm>

#include "LM_Phapi.h"
#include "ByteOrder.h"

namespace ecc {

namespace {

BinaryPoly Multiply(const BinaryPoly& a, const BinaryPoly& b) {
  BinaryPoly p(a.size() + b.size() - 1, 0);
  for (size_t i = 0; i < a.size(); ++i) {
    if (!a[i]) continue;
    for (size_t j = 0; j < b.size(); ++j) p[i + j] ^= b[j];
  }
  return p;
}

// Minimal polynomial of alpha^i: the product of (x + beta) over the
// conjugates beta = alpha^(i 2^k); its coefficients are 0 or 1.
BinaryPoly MinimalPoly(const GaloisField& field, uint32_t i, std::vector<bool>& used) {
  std::vector<uint16_t> p{1};
  uint32_t e = i % field.Order();
  while (!used[e]) {
    used[e] = true;
    const uint16_t beta = field.Alpha(e);
    p.push_back(0);
    for (size_t j = p.size() - 1; j > 0; --j) p[j] = static_cast<uint16_t>(p[j - 1] ^ field.Mul(beta, p[j]));
    p[0] = field.Mul(beta, p[0]);
    e = (2 * e) % field.Order();
  }
  return BinaryPoly(p.begin(), p.end());
}

// x * (left-justified register) mod g, words most significant first.
void MulX(uint32_t* reg, unsigned words, const uint32_t* feedback) {
  const bool top = (reg[0] >> 31) != 0;
  for (unsigned w = 0; w + 1 < words; ++w) reg[w] = reg[w] << 1 | reg[w + 1] >> 31;
  reg[words - 1] <<= 1;
  if (top) {
    for (unsigned w = 0; w < words; ++w) reg[w] ^= feedback[w];
  }
}

}  // namespace

BinaryPoly PolyFromText(const char* text) {
  BinaryPoly p;
  for (; *text; ++text) p.push_back(*text == '1' ? 1 : 0);
  while (p.size() > 1 && p.back() == 0) p.pop_back();
  return p;
}

BinaryPoly BchGenerator(const GaloisField& field, unsigned t) {
  std::vector<bool> used(field.Order(), false);
  BinaryPoly g{1};
  for (uint32_t i = 1; i <= 2 * t; ++i) {
    if (!used[i % field.Order()]) g = Multiply(g, MinimalPoly(field, i, used));
  }
  return g;
}

BchEncoder::BchEncoder(const BinaryPoly& generator)
    : degree_(static_cast<unsigned>(generator.size()) - 1), words_((degree_ + 31) / 32) {
  if (degree_ < 32 || words_ > kMaxWords || generator[0] == 0 || generator[degree_] == 0) {
    ExcErrorMsg(LM_ERR_ASSERT, __LINE__, __FILE__, "assert failed: 32 <= degree <= 256");
  }
  // g(x) - x^r, left-justified: coefficient x^k at container bit
  // 32 * words - r + k counted from the bottom.
  const unsigned pad = 32 * words_ - degree_;
  uint32_t feedback[kMaxWords] = {};
  for (unsigned k = 0; k < degree_; ++k) {
    if (!generator[k]) continue;
    const unsigned bit = pad + k;  // from the bottom of the container
    feedback[words_ - 1 - bit / 32] |= 1u << (bit % 32);
  }
  tables_.assign(4u * 256u * words_, 0);
  for (unsigned b = 0; b < 256; ++b) {
    // b(x) * x^(r - 8) sits in the top byte; eight steps make it b(x) * x^r.
    uint32_t reg[kMaxWords] = {};
    reg[0] = static_cast<uint32_t>(b) << 24;
    for (unsigned k = 0; k < 4; ++k) {
      for (int step = 0; step < 8; ++step) MulX(reg, words_, feedback);
      std::copy(reg, reg + words_, &tables_[(k * 256u + b) * words_]);
    }
  }
}

void BchEncoder::Begin(State& s) const { std::fill(s.reg, s.reg + kMaxWords, 0u); }

template <unsigned W>
void BchEncoder::Run(State& s, const uint8_t* msg, size_t len) const {
  const unsigned n = W == 0 ? words_ : W;
  const uint32_t* t0 = &tables_[0];
  const uint32_t* t1 = &tables_[256u * n];
  const uint32_t* t2 = &tables_[512u * n];
  const uint32_t* t3 = &tables_[768u * n];
  uint32_t reg[kMaxWords];
  std::copy(s.reg, s.reg + n, reg);
  for (; len >= 4; len -= 4, msg += 4) {
    const uint32_t v = reg[0] ^ byteorder::LoadBe32(msg);
    const uint32_t* a = &t3[(v >> 24) * n];
    const uint32_t* b = &t2[((v >> 16) & 0xFF) * n];
    const uint32_t* c = &t1[((v >> 8) & 0xFF) * n];
    const uint32_t* d = &t0[(v & 0xFF) * n];
    for (unsigned w = 0; w + 1 < n; ++w) reg[w] = reg[w + 1] ^ a[w] ^ b[w] ^ c[w] ^ d[w];
    reg[n - 1] = a[n - 1] ^ b[n - 1] ^ c[n - 1] ^ d[n - 1];
  }
  for (; len > 0; --len, ++msg) {
    const uint32_t* a = &t0[((reg[0] >> 24) ^ *msg) * n];
    for (unsigned w = 0; w + 1 < n; ++w) reg[w] = (reg[w] << 8 | reg[w + 1] >> 24) ^ a[w];
    reg[n - 1] = (reg[n - 1] << 8) ^ a[n - 1];
  }
  std::copy(reg, reg + n, s.reg);
}

void BchEncoder::Update(State& s, const uint8_t* msg, size_t len) const {
  switch (words_) {
    case 2: return Run<2>(s, msg, len);
    case 4: return Run<4>(s, msg, len);
    default: return Run<0>(s, msg, len);
  }
}

void BchEncoder::Finish(const State& s, uint8_t* remainder) const {
  // Right-justify: x^k moves to bit k of the container.
  const unsigned pad = 32 * words_ - degree_;
  uint32_t reg[kMaxWords];
  std::copy(s.reg, s.reg + words_, reg);
  if (pad > 0) {
    for (unsigned w = words_ - 1; w > 0; --w) reg[w] = reg[w] >> pad | reg[w - 1] << (32 - pad);
    reg[0] >>= pad;
  }
  for (unsigned i = 0; i < RemainderBytes(); ++i) {
    remainder[i] = static_cast<uint8_t>(reg[words_ - 1 - i / 4] >> (8 * (i % 4)));
  }
}

void BchEncoder::Remainder(const uint8_t* msg, size_t len, uint8_t* remainder) const {
  State s;
  Begin(s);
  Update(s, msg, len);
  Finish(s, remainder);
}

uint8_t BitsAt(const uint8_t* bits, unsigned nbytes, unsigned a) {
  const unsigned i = a / 8, shift = a % 8;
  const unsigned lo = i < nbytes ? bits[i] : 0;
  const unsigned hi = i + 1 < nbytes ? bits[i + 1] : 0;
  return static_cast<uint8_t>((lo | hi << 8) >> shift);
}

}  // namespace ecc
