// Scheme "Skip bad blocks MLC2" (ID 138): the skip rule, with pages 4 to 9, 126 and 127 of
// logical block 0 left out (see mlc_skip.h).
#pragma once

#include "bbm/mlc_skip.h"

class BBMgr_Skip_MLC2 : public BBMgr_SkipMlcPages {
 public:
  BBMgr_Skip_MLC2(uint32_t dev_blocks, uint32_t image_blocks, uint32_t pages_per_blk,
                  uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_size,
                  FlashProgAPI* flashapi_p, uint8_t dev_width, uint32_t die_avail_start,
                  uint32_t die_image_start, uint32_t die_avail_end, uint32_t die_image_end,
                  uint32_t whole_avail_max, uint32_t bb_mark_offset);

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  ~BBMgr_Skip_MLC2() override;

 protected:
  uint32_t OmittedPages(const uint32_t** pages) const override;
};
