// Scheme "Skip_Inventec" (ID 88): the skip rule with blocks 0 to 9 required
// good in every socket (see required_good_skip.h). Choosing this ID also
// makes the engine mark bad blocks on the first Program call.
#pragma once

#include "bbm/required_good_skip.h"

class BBMgr_Skip_Inventec : public BBMgr_RequiredGoodSkip {
 public:
  BBMgr_Skip_Inventec(uint32_t dev_blocks, uint32_t image_blocks, uint32_t pages_per_blk,
                      uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_size,
                      FlashProgAPI* flashapi_p, uint8_t dev_width, uint32_t die_avail_start,
                      uint32_t die_image_start, uint32_t die_avail_end, uint32_t die_image_end,
                      uint32_t whole_avail_max, uint32_t bb_mark_offset);

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  void Initialize() override;
  ~BBMgr_Skip_Inventec() override;

 protected:
  const char* SchemeClassName() const override { return "BBMgr_Skip_Inventec"; }
};
