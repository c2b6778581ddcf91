#include "bbm/table_page.h"

#include <cstring>

namespace bbm {

void PutLe16(uint8_t* p, uint16_t value) {
  p[0] = static_cast<uint8_t>(value);
  p[1] = static_cast<uint8_t>(value >> 8);
}

void PutLe32(uint8_t* p, uint32_t value) {
  p[0] = static_cast<uint8_t>(value);
  p[1] = static_cast<uint8_t>(value >> 8);
  p[2] = static_cast<uint8_t>(value >> 16);
  p[3] = static_cast<uint8_t>(value >> 24);
}

uint16_t GetLe16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

uint32_t GetLe32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

TablePageWriter::TablePageWriter(uint8_t* page, uint32_t size) : m_page(page), m_size(size) {
  std::memset(m_page, 0xFF, m_size);
}

bool TablePageWriter::Fits(uint32_t offset, uint32_t length) const {
  return offset <= m_size && length <= m_size - offset;
}

bool TablePageWriter::Bytes(uint32_t offset, const void* src, uint32_t length) {
  if (!Fits(offset, length)) return false;
  std::memcpy(m_page + offset, src, length);
  return true;
}

bool TablePageWriter::Byte(uint32_t offset, uint8_t value) {
  if (!Fits(offset, 1)) return false;
  m_page[offset] = value;
  return true;
}

bool TablePageWriter::Le16(uint32_t offset, uint16_t value) {
  if (!Fits(offset, 2)) return false;
  PutLe16(m_page + offset, value);
  return true;
}

bool TablePageWriter::Le32(uint32_t offset, uint32_t value) {
  if (!Fits(offset, 4)) return false;
  PutLe32(m_page + offset, value);
  return true;
}

}  // namespace bbm
