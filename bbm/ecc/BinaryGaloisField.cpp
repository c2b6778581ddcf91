#include "bbm/ecc/BinaryGaloisField.h"

#include "LM_Phapi.h"
#include "bbm/ecc/GaloisField.h"

namespace {

// Primitive polynomials by m, 0 to 16.
constexpr uint32_t kPrimitive[17] = {0,     0,     0x7,    0xB,    0x13,   0x25,
                                     0x43,  0x89,  0x11D,  0x211,  0x409,  0x805,
                                     0x1053, 0x201B, 0x4443, 0x8003, 0x1100B};

}  // namespace

BinaryGaloisField::BinaryGaloisField(int m)
    : m_poly(0), m_generator(2), m_size(0), m_elements(), m_alpha_to(), m_index_of() {
  if (m < 2 || m > kMaxM) {
    ExcErrorMsg(LM_ERR_ASSERT, __LINE__, __FILE__, "assert failed: m >= 2 && m <= 10");
    return;
  }
  m_poly = kPrimitive[m];
  m_size = 1u << m;
  for (uint32_t k = 0; k < m_size; ++k) m_elements[k] = static_cast<uint16_t>(k);
  ecc::BuildFieldTables(m_poly, m_alpha_to, m_index_of);
}

int BinaryGaloisField::Order(uint32_t a) const { return ecc::PolyDegree(a); }

uint32_t BinaryGaloisField::Multiply(uint32_t a, uint32_t b) const {
  return ecc::PolyMulMod(a & 0xFFFFu, b, m_poly);
}

uint32_t BinaryGaloisField::AlphaFromIndex(int i) const {
  const int n = static_cast<int>(m_size) - 1;
  return m_alpha_to[((i % n) + n) % n];
}
