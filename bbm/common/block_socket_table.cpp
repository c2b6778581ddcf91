#include "bbm/common/block_socket_table.h"

#include <cstring>

namespace bbm {

BlockSocketTable::~BlockSocketTable() { Free(); }

bool BlockSocketTable::Allocate(FlashProgAPI* api, uint32_t devBlocks) {
  m_api = api;
  if (m_table == nullptr) {
    m_table = static_cast<uint8_t*>(api->HostMemAlloc(devBlocks));
    m_blocks = m_table != nullptr ? devBlocks : 0;
  }
  Clear();
  return m_table != nullptr;
}

void BlockSocketTable::Free() {
  if (m_api != nullptr && m_table != nullptr) m_api->HostMemFree(m_table);
  m_table = nullptr;
  m_blocks = 0;
}

void BlockSocketTable::Clear() {
  if (m_table != nullptr) std::memset(m_table, 0, m_blocks);
}

void BlockSocketTable::Mark(uint32_t block, uint8_t sockets) {
  if (m_table == nullptr || block >= m_blocks) return;
  m_table[block] = static_cast<uint8_t>(m_table[block] | sockets);
}

int BlockSocketTable::CopyTo(unsigned char* out) const {
  if (out == nullptr || m_table == nullptr) return 0;
  std::memcpy(out, m_table, m_blocks);
  return 1;
}

}  // namespace bbm
