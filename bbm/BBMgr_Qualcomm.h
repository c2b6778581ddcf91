// Scheme "Qualcomm MSM6100 style" (ID 6): a plain skip scheme, and the thin
// base of the multi-partition schemes, which inherit its constructor,
// destructor and skip behaviour and add their own partition code.
#pragma once

#include "bbm/BBMgr_Skip.h"

class BBMgr_Qualcomm : public BBMgr_Skip {
 public:
  BBMgr_Qualcomm(uint32_t dev_blocks, uint32_t image_blocks, uint32_t pages_per_blk,
                 uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_size,
                 FlashProgAPI* flashapi_p, uint8_t dev_width, uint32_t die_avail_start,
                 uint32_t die_image_start, uint32_t die_avail_end, uint32_t die_image_end,
                 uint32_t whole_avail_max, uint32_t bb_mark_offset);

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  void NewImageDataNotify() override;
  ~BBMgr_Qualcomm() override;
};
