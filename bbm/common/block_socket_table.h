// The per-block socket table of a scheme's own bad-block detection: one
// byte per device block, bit s set when the block was found bad in socket
// s. A scheme clears it when a detection starts (BB_InitialHandleBBMark),
// sets bits while it judges pages or tables, and hands it to the engine in
// BB_GetBadBlockInfo, which then takes it as the bad-block state of every
// block and socket. The bytes come from the host and go back in Free or the
// destructor.
#pragma once

#include <cstdint>

#include "FlashProgAPI.h"

namespace bbm {

class BlockSocketTable {
 public:
  BlockSocketTable() = default;
  ~BlockSocketTable();
  BlockSocketTable(const BlockSocketTable&) = delete;
  BlockSocketTable& operator=(const BlockSocketTable&) = delete;

  // devBlocks bytes, all 0; false when the host has no memory. A table
  // already held is kept (and cleared).
  bool Allocate(FlashProgAPI* api, uint32_t devBlocks);
  void Free();
  bool Held() const { return m_table != nullptr; }

  void Clear();
  // ORs `sockets` into the block's byte; blocks at or past the device end
  // are ignored.
  void Mark(uint32_t block, uint8_t sockets);
  void MarkSocket(uint32_t socket, uint32_t block) {
    Mark(block, static_cast<uint8_t>(1u << socket));
  }
  uint8_t At(uint32_t block) const {
    return m_table != nullptr && block < m_blocks ? m_table[block] : 0;
  }
  const uint8_t* Data() const { return m_table; }

  // BB_GetBadBlockInfo: 0 for a null `out` or no table; else the bytes
  // copied into out and 1.
  int CopyTo(unsigned char* out) const;

 private:
  FlashProgAPI* m_api = nullptr;
  uint8_t* m_table = nullptr;
  uint32_t m_blocks = 0;
};

}  // namespace bbm
