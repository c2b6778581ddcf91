// The field of the bad-block-table sector code: GF(2^m) for m up to 10,
// with its own element, antilog and log tables, so that a copy carries
// everything it needs.
//
// The primitive polynomial comes from a built-in table by m; alpha is x
// (generator 2). Tables: elements[k] = k; alpha_to[i] = alpha^i for i below
// 2^m (alpha_to[2^m - 1] = 1); index_of[alpha^i] = i, with index_of[1] =
// 2^m - 1 and index_of[0] = 0. Entries at and above 2^m are 0.
#pragma once

#include <cstdint>

class BinaryGaloisField {
 public:
  static constexpr int kMaxM = 10;
  static constexpr uint32_t kTableSize = 1u << kMaxM;

  // m from 2 to 10; other values raise error 32.
  explicit BinaryGaloisField(int m);
  BinaryGaloisField(const BinaryGaloisField&) = default;
  BinaryGaloisField& operator=(const BinaryGaloisField&) = default;

  // Degree of a as a polynomial over GF(2) (highest set bit; 0 for 0 and 1).
  int Order(uint32_t a) const;
  // Carry-less product of the low 16 bits of a with b, reduced modulo the
  // field polynomial (shift and add).
  uint32_t Multiply(uint32_t a, uint32_t b) const;
  // alpha^i, for any i (taken mod 2^m - 1).
  uint32_t AlphaFromIndex(int i) const;

  uint32_t Poly() const { return m_poly; }
  uint32_t Generator() const { return m_generator; }
  uint32_t Size() const { return m_size; }
  uint16_t Element(uint32_t k) const { return m_elements[k]; }
  uint16_t AlphaTo(uint32_t i) const { return m_alpha_to[i]; }
  uint16_t IndexOf(uint32_t x) const { return m_index_of[x]; }

 private:
  uint32_t m_poly;
  uint32_t m_generator;
  uint32_t m_size;
  uint16_t m_elements[kTableSize];
  uint16_t m_alpha_to[kTableSize];
  uint16_t m_index_of[kTableSize];
};
