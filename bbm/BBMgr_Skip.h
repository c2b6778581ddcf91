// Scheme "Skip Bad Blocks" (ID 1; ID 181 builds it too): the image goes
// block after block onto each socket's good blocks.
//
// Base of the partition base BBMgr_Qualcomm and of most skip-style schemes;
// they call its constructor, destructor and translation.
#pragma once

#include "bbm/BadBlockMgr.h"

class BBMgr_Skip : public BadBlockMgr {
 public:
  using BadBlockMgr::BadBlockMgr;

  // BlockNumTranslate(L, phys, 0) through the object.
  void BlockNumTranslate(uint32_t logBlock, uint32_t phys[4]) override;
  // min(m_image_blocks, m_dev_blocks - m_blk_bad_max), unsigned.
  uint32_t NumBlocksProgGet() override;
  // NumBlocksProgGet through the object.
  uint32_t NumBlocksReadGet() override;
  ~BBMgr_Skip() override;

  // The skip translation from a start block: per socket, the physical block
  // with exactly logBlock - startBlock good blocks before it from startBlock
  // on. A result at or past the device end raises 40 for every socket.
  virtual void BlockNumTranslate(uint32_t logBlock, uint32_t phys[4], uint32_t startBlock);
};
