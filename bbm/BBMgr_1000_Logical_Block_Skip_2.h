// Scheme "1000 Logical Block Skip 2.0" (ID 54), zone layout of zone_skip.h.
//
// Zone z holds logical blocks 1000z to 1000z + 999 at physical blocks 1024z
// to 1024z + 999; its 24 other blocks absorb its bad blocks. A socket with
// more than 24 bad blocks in one zone is failed after the bad-block report:
// its last logical blocks of that zone would otherwise land on the blocks
// of the next zone's first logical blocks.
#pragma once

#include "bbm/zone_skip.h"

class BBMgr_2_1000_LogBlock_Skip : public BBMgr_ZoneSkip {
 public:
  BBMgr_2_1000_LogBlock_Skip(uint32_t dev_blocks, uint32_t image_blocks, uint32_t pages_per_blk,
                             uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_size,
                             FlashProgAPI* flashapi_p, uint8_t dev_width, uint32_t die_avail_start,
                             uint32_t die_image_start, uint32_t die_avail_end,
                             uint32_t die_image_end, uint32_t whole_avail_max,
                             uint32_t bb_mark_offset);

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  void Initialize() override;
  void BlockNumTranslate(uint32_t logBlock, uint32_t phys[4]) override;
  // min(image blocks, device blocks - 24 per zone).
  uint32_t NumBlocksProgGet() override;
  uint32_t NumBlocksReadGet() override;
  bool BadBlocksReadNotify() override;
  ~BBMgr_2_1000_LogBlock_Skip() override;
};
