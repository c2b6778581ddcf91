// Scheme "1000 Logical Block Skip" (ID 21), zone layout of zone_skip.h.
//
// Zone 0 holds logical blocks 0 to 1000 at physical blocks 0 to 1000 (23
// spare blocks); zone z >= 1 holds logical blocks 1000z + 1 to 1000z + 1000
// at physical blocks 1024z to 1024z + 999. A socket with more than 22 bad
// blocks in one zone is failed after the bad-block report. The feature
// "Bad Block Marker Offset" = 1 moves the engine's mark position to 53 on
// devices with 2048-word pages.
#pragma once

#include "bbm/skip/zone_skip.h"

class BBMgr_1000_Logical_Block_Skip : public BBMgr_ZoneSkip {
 public:
  BBMgr_1000_Logical_Block_Skip(uint32_t dev_blocks, uint32_t image_blocks, uint32_t pages_per_blk,
                                uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_size,
                                FlashProgAPI* flashapi_p, uint8_t dev_width,
                                uint32_t die_avail_start, uint32_t die_image_start,
                                uint32_t die_avail_end, uint32_t die_image_end,
                                uint32_t whole_avail_max, uint32_t bb_mark_offset);

  void Initialize() override;
  void BlockNumTranslate(uint32_t logBlock, uint32_t phys[4]) override;
  // min(image blocks, device blocks - 24 per zone + 1).
  uint32_t NumBlocksProgGet() override;
  bool BadBlocksReadNotify() override;
  ~BBMgr_1000_Logical_Block_Skip() override;
};
