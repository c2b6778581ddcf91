// Scheme "Datalight FlashFX Pro 3.0" (ID 76): the FlashFX Pro 3.0 layout
// of bbm/fs/ffx_bmp.h with an RBA of N = D x 24 / 1024 blocks and its own
// map rule (BlockMapGenerate): the RBA's bad blocks first, the BMP pair at
// the first two neighbouring free entries from the top, replacements from
// the top down past both. Base of the FlashFX Pro 4.1 schemes.
#pragma once

#include "bbm/fs/ffx_bmp.h"

class BBMgrDatalight_v3 : public FfxBmpScheme {
 public:
  using FfxBmpScheme::FfxBmpScheme;

  void Initialize() override;
  bool BadBlocksReadNotify() override;
  // The 16-bit bus only.
  bool HasSpecialBBmark() override { return m_dev_word_size == 2; }
  uint16_t* GetSpecialBBmark() override { return m_special_bb_mark; }
  ~BBMgrDatalight_v3() override;
  bool BMPBufferGenerate() override;
  // Socket s's map and replacements; the upper BMP block, or 0 when the
  // RBA holds no two neighbouring free blocks.
  virtual uint32_t BlockMapGenerate(int socket, uint32_t* map, bool from_top);

  // The 512-byte Hamming code of the 4.1 spare areas (bbm/ecc/dcl_ecc.h).
  static uint32_t DclEccGenerate(const unsigned char* data, uint32_t count);

 protected:
  // Page 0 of a BMP block.
  bool IsBmpPage(uint32_t block, uint32_t page) const {
    return block >= m_dwUserBlocks && page == 0;
  }
  uint32_t SpareBytes() const { return m_spare_size * m_dev_word_size; }
};
