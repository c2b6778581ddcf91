#include "bbm/ecc/BchEncoder.h"

#include <algorithm>

#include "LM_Phapi.h"
#include "ByteOrder.h"

namespace ecc {

BinaryPoly PolyMultiply(const BinaryPoly& a, const BinaryPoly& b) {
  BinaryPoly p(a.size() + b.size() - 1, 0);
  for (size_t i = 0; i < a.size(); ++i) {
    if (!a[i]) continue;
    for (size_t j = 0; j < b.size(); ++j) p[i + j] ^= b[j];
  }
  return p;
}

namespace {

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
void MulX(uint64_t* reg, unsigned words, const uint64_t* feedback) {
  const bool top = (reg[0] >> 63) != 0;
  for (unsigned w = 0; w + 1 < words; ++w) reg[w] = reg[w] << 1 | reg[w + 1] >> 63;
  reg[words - 1] <<= 1;
  if (top) {
    for (unsigned w = 0; w < words; ++w) reg[w] ^= feedback[w];
  }
}

uint64_t LoadBe64(const uint8_t* p) {
  return static_cast<uint64_t>(byteorder::LoadBe32(p)) << 32 | byteorder::LoadBe32(p + 4);
}

// The eight message bytes at p as one word, first message bit in bit 63.
template <bool Swap, bool Lsb>
uint64_t MessageWord(const uint8_t* p) {
  uint64_t v = LoadBe64(p);
  if (Swap) v = (v & 0x00FF00FF00FF00FFull) << 8 | ((v >> 8) & 0x00FF00FF00FF00FFull);
  if (Lsb) {
    v = (v & 0x0F0F0F0F0F0F0F0Full) << 4 | ((v >> 4) & 0x0F0F0F0F0F0F0F0Full);
    v = (v & 0x3333333333333333ull) << 2 | ((v >> 2) & 0x3333333333333333ull);
    v = (v & 0x5555555555555555ull) << 1 | ((v >> 1) & 0x5555555555555555ull);
  }
  return v;
}

template <bool Lsb>
unsigned MessageByte(unsigned b) {
  if (!Lsb) return b;
  b = (b & 0x0F) << 4 | b >> 4;
  b = (b & 0x33) << 2 | (b >> 2 & 0x33);
  return (b & 0x55) << 1 | (b >> 1 & 0x55);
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
    if (!used[i % field.Order()]) g = PolyMultiply(g, MinimalPoly(field, i, used));
  }
  return g;
}

BchEncoder::BchEncoder(const BinaryPoly& generator)
    : degree_(generator.empty() ? 0 : static_cast<unsigned>(generator.size()) - 1),
      words_((degree_ + 63) / 64) {
  if (degree_ < 1 || words_ > kMaxWords || generator[0] == 0 || generator[degree_] == 0) {
    ExcErrorMsg(LM_ERR_ASSERT, __LINE__, __FILE__, "assert failed: 1 <= degree <= 256");
  }
  // g(x) - x^r, left-justified: coefficient x^k at bit pad + k from the
  // bottom of the container.
  const unsigned pad = 64 * words_ - degree_;
  uint64_t feedback[kMaxWords] = {};
  for (unsigned k = 0; k < degree_; ++k) {
    if (!generator[k]) continue;
    const unsigned bit = pad + k;
    feedback[words_ - 1 - bit / 64] |= uint64_t{1} << (bit % 64);
  }
  tables_.assign(8u * 256u * words_, 0);
  for (unsigned b = 0; b < 256; ++b) {
    // b(x) * x^(r - 8), in the top byte, times x^8 is b(x) * x^r.
    uint64_t reg[kMaxWords] = {};
    reg[0] = static_cast<uint64_t>(b) << 56;
    for (unsigned k = 0; k < 8; ++k) {
      for (int step = 0; step < 8; ++step) MulX(reg, words_, feedback);
      std::copy(reg, reg + words_, &tables_[(k * 256u + b) * words_]);
    }
  }
}

void BchEncoder::Begin(State& s) const { std::fill(s.reg, s.reg + kMaxWords, uint64_t{0}); }

// With C the register and V its top word XOR the next 64 message bits:
//   r * x^64 + m * x^r = V * x^r + (C shifted up one word)   (mod g)
// and V * x^r mod g is the XOR of T_k over V's eight bytes.
template <unsigned W, bool Swap, bool Lsb>
void BchEncoder::Run(State& s, const uint8_t* msg, size_t len, uint64_t flip) const {
  const unsigned n = W == 0 ? words_ : W;
  const uint64_t* t = tables_.data();
  uint64_t reg[kMaxWords];
  std::copy(s.reg, s.reg + n, reg);
  for (; len >= 8; len -= 8, msg += 8) {
    const uint64_t v = reg[0] ^ MessageWord<Swap, Lsb>(msg) ^ flip;
    const uint64_t* e[8];
    for (unsigned k = 0; k < 8; ++k) e[k] = &t[(k * 256u + ((v >> (8 * k)) & 0xFF)) * n];
    for (unsigned w = 0; w < n; ++w) {
      const uint64_t next = w + 1 < n ? reg[w + 1] : 0;
      reg[w] = next ^ ((e[0][w] ^ e[1][w]) ^ (e[2][w] ^ e[3][w])) ^
               ((e[4][w] ^ e[5][w]) ^ (e[6][w] ^ e[7][w]));
    }
  }
  for (size_t i = 0; i < len; ++i) {
    const size_t at = Swap && (i ^ 1) < len ? i ^ 1 : i;
    const unsigned b = (MessageByte<Lsb>(msg[at]) ^ static_cast<unsigned>(flip)) & 0xFF;
    const uint64_t* e = &t[((reg[0] >> 56) ^ b) * n];
    for (unsigned w = 0; w + 1 < n; ++w) reg[w] = (reg[w] << 8 | reg[w + 1] >> 56) ^ e[w];
    reg[n - 1] = (reg[n - 1] << 8) ^ e[n - 1];
  }
  std::copy(reg, reg + n, s.reg);
}

template <bool Swap, bool Lsb>
void BchEncoder::Dispatch(State& s, const uint8_t* msg, size_t len, uint64_t flip) const {
  switch (words_) {
    case 1: return Run<1, Swap, Lsb>(s, msg, len, flip);
    case 2: return Run<2, Swap, Lsb>(s, msg, len, flip);
    default: return Run<0, Swap, Lsb>(s, msg, len, flip);
  }
}

void BchEncoder::Update(State& s, const uint8_t* msg, size_t len, BchInput input) const {
  const uint64_t flip = input.complement ? ~uint64_t{0} : 0;
  if (input.swapPairs) {
    return input.lsbFirst ? Dispatch<true, true>(s, msg, len, flip)
                          : Dispatch<true, false>(s, msg, len, flip);
  }
  return input.lsbFirst ? Dispatch<false, true>(s, msg, len, flip)
                        : Dispatch<false, false>(s, msg, len, flip);
}

void BchEncoder::Finish(const State& s, uint8_t* remainder) const {
  // Right-justify: x^k moves to bit k of the container.
  const unsigned pad = 64 * words_ - degree_;
  uint64_t reg[kMaxWords];
  std::copy(s.reg, s.reg + words_, reg);
  if (pad > 0) {
    for (unsigned w = words_ - 1; w > 0; --w) reg[w] = reg[w] >> pad | reg[w - 1] << (64 - pad);
    reg[0] >>= pad;
  }
  for (unsigned i = 0; i < RemainderBytes(); ++i) {
    remainder[i] = static_cast<uint8_t>(reg[words_ - 1 - i / 8] >> (8 * (i % 8)));
  }
}

void BchEncoder::Remainder(const uint8_t* msg, size_t len, uint8_t* remainder,
                           BchInput input) const {
  State s;
  Begin(s);
  Update(s, msg, len, input);
  Finish(s, remainder);
}

uint8_t BitsAt(const uint8_t* bits, unsigned nbytes, unsigned a) {
  const unsigned i = a / 8, shift = a % 8;
  const unsigned lo = i < nbytes ? bits[i] : 0;
  const unsigned hi = i + 1 < nbytes ? bits[i + 1] : 0;
  return static_cast<uint8_t>((lo | hi << 8) >> shift);
}

}  // namespace ecc
