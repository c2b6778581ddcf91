// Scheme "Techsonic Mode4 style" (ID 53): skip placement behind a block
// offset, with the socket's bad-block table page "NAND128MMODE4" in its first good
// block when the offset is 0 (layout in mode_table_skip.h).
#pragma once

#include "bbm/mode_table_skip.h"

class BBMgr_MODE4 : public BBMgr_ModeTableSkip {
 public:
  BBMgr_MODE4(uint32_t dev_blocks, uint32_t image_blocks, uint32_t pages_per_blk,
              uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_size,
              FlashProgAPI* flashapi_p, uint8_t dev_width, uint32_t die_avail_start,
              uint32_t die_image_start, uint32_t die_avail_end, uint32_t die_image_end,
              uint32_t whole_avail_max, uint32_t bb_mark_offset);

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  ~BBMgr_MODE4() override;

 protected:
  const TableLayout& Layout() const override;
};
