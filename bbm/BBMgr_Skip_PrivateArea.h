// Scheme "Skip Bad Blocks within PrivateArea" (ID 107): programs only the
// private area, the first "Blocks of Private Area" logical blocks of the
// image, placed by the skip rule (each block moves up past the bad blocks
// of its socket). Image blocks beyond the private area are not programmed
// and nothing else is written. Large-page devices (64 spare words) only.
#pragma once

#include "bbm/skip_common.h"

class BBMgr_Skip_PRA : public BBMgr_SkipRule {
 public:
  BBMgr_Skip_PRA(uint32_t dev_blocks, uint32_t image_blocks, uint32_t pages_per_blk,
                 uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_size,
                 FlashProgAPI* flashapi_p, uint8_t dev_width, uint32_t die_avail_start,
                 uint32_t die_image_start, uint32_t die_avail_end, uint32_t die_image_end,
                 uint32_t whole_avail_max, uint32_t bb_mark_offset);

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  // Base Initialize, then "Blocks of Private Area" (required, at most
  // device blocks - most bad blocks). Errors 553.
  void Initialize() override;
  // min(m_image_blocks, m_private_blocks); reading covers the same.
  uint32_t NumBlocksProgGet() override;
  ~BBMgr_Skip_PRA() override;

  uint32_t m_private_blocks;  // logical blocks of the private area
};
