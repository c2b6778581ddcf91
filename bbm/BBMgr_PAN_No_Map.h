// Scheme "PAN No Map style" (ID 127): the PAN boot-area layout (see
// pan_no_map_common.h); a socket with more listed bad blocks than the
// replacement area holds, anywhere in the device, is failed.
#pragma once

#include "bbm/pan_no_map_common.h"

class BBMgrPAN_No_Map : public BBMgr_PanNoMapCommon {
 public:
  BBMgrPAN_No_Map(uint32_t dev_blocks, uint32_t image_blocks, uint32_t pages_per_blk,
                  uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_size,
                  FlashProgAPI* flashapi_p, uint8_t dev_width, uint32_t die_avail_start,
                  uint32_t die_image_start, uint32_t die_avail_end, uint32_t die_image_end,
                  uint32_t whole_avail_max, uint32_t bb_mark_offset);

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  ~BBMgrPAN_No_Map() override;

 protected:
  bool LimitExceeded(uint32_t socket, char* text, size_t size) override;
};
