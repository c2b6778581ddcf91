// Scheme "Block 0 Only" (ID 209): the skip placement of "Skip Bad Blocks",
// but the host is told that only block 0 carries image data (every other
// block gets the no-data flag), so only block 0 of the image is programmed.
// The base check makes block 0 a required good block.
#pragma once

#include "bbm/BBMgr_Skip.h"

class BBMgr_Block0OnlyType : public BBMgr_Skip {
 public:
  BBMgr_Block0OnlyType(uint32_t dev_blocks, uint32_t image_blocks, uint32_t pages_per_blk,
                       uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_size,
                       FlashProgAPI* flashapi_p, uint8_t dev_width, uint32_t die_avail_start,
                       uint32_t die_image_start, uint32_t die_avail_end, uint32_t die_image_end,
                       uint32_t whole_avail_max, uint32_t bb_mark_offset);

  // Base Initialize, the data flag of block 0, the no-data flag of every
  // other block, one commit.
  void Initialize() override;
  // min(m_image_blocks, m_dev_blocks): no reserve for bad blocks.
  uint32_t NumBlocksProgGet() override;
  bool BadBlocksReadNotify() override;
  ~BBMgr_Block0OnlyType() override;
};
