#include "bbm/common/table_page.h"

#include <cstring>

#include "ByteOrder.h"

namespace bbm {

TablePageWriter::TablePageWriter(uint8_t* page, uint32_t size)
    : TablePageWriter(page, size, Start::kErase) {}

TablePageWriter::TablePageWriter(uint8_t* page, uint32_t size, Start start)
    : m_page(page), m_size(size) {
  if (start == Start::kErase) std::memset(m_page, 0xFF, m_size);
}

bool TablePageWriter::Fits(uint32_t offset, uint32_t length) const {
  return offset <= m_size && length <= m_size - offset;
}

bool TablePageWriter::Check(uint32_t offset, uint32_t length) {
  if (Fits(offset, length)) return true;
  m_all_fit = false;
  return false;
}

bool TablePageWriter::Bytes(uint32_t offset, const void* src, uint32_t length) {
  if (!Check(offset, length)) return false;
  std::memcpy(m_page + offset, src, length);
  return true;
}

bool TablePageWriter::Byte(uint32_t offset, uint8_t value) {
  if (!Check(offset, 1)) return false;
  m_page[offset] = value;
  return true;
}

bool TablePageWriter::Le16(uint32_t offset, uint16_t value) {
  if (!Check(offset, 2)) return false;
  byteorder::StoreLe16(m_page + offset, value);
  return true;
}

bool TablePageWriter::Le32(uint32_t offset, uint32_t value) {
  if (!Check(offset, 4)) return false;
  byteorder::StoreLe32(m_page + offset, value);
  return true;
}

bool TablePageWriter::Be16(uint32_t offset, uint16_t value) {
  if (!Check(offset, 2)) return false;
  byteorder::StoreBe16(m_page + offset, value);
  return true;
}

bool TablePageWriter::Be32(uint32_t offset, uint32_t value) {
  if (!Check(offset, 4)) return false;
  byteorder::StoreBe32(m_page + offset, value);
  return true;
}

void HandTablePages(BadBlockMgr::DATA_MODE_E& mode, unsigned char* data[4],
                    unsigned char* const pages[4]) {
  mode = BadBlockMgr::DATA_MODE_SCHEME;
  for (uint32_t s = 0; s < BadBlockMgr::kSockets; ++s) data[s] = pages[s];
}

void TableOrImagePage(BadBlockMgr& scheme, bool atTable, unsigned char* const pages[4],
                      uint32_t block, uint32_t page, BadBlockMgr::DATA_MODE_E& mode,
                      unsigned char* data[4], ImagePageInfo& info) {
  if (atTable) {
    HandTablePages(mode, data, pages);
    return;
  }
  scheme.BadBlockMgr::PageDataGet(block, page, mode, data, info);
}

}  // namespace bbm
