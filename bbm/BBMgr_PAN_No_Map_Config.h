// Scheme "PAN No Map Config style" (ID 169): the PAN boot-area layout (see
// pan_no_map_common.h); a socket with more listed bad blocks inside the
// boot area than "# of Allowable Bad Blocks in Boot Area" (default: the
// replacement area's size) is failed. The feature changes only the limit,
// not the layout.
#pragma once

#include "bbm/pan_no_map_common.h"

class BBMgrPAN_No_Map_Config : public BBMgr_PanNoMapCommon {
 public:
  BBMgrPAN_No_Map_Config(uint32_t dev_blocks, uint32_t image_blocks, uint32_t pages_per_blk,
                         uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_size,
                         FlashProgAPI* flashapi_p, uint8_t dev_width, uint32_t die_avail_start,
                         uint32_t die_image_start, uint32_t die_avail_end,
                         uint32_t die_image_end, uint32_t whole_avail_max,
                         uint32_t bb_mark_offset);

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  // Base Initialize, the optional limit feature, then the no-data flags.
  void Initialize() override;
  ~BBMgrPAN_No_Map_Config() override;

  uint32_t m_allowed_bb_cfg;  // bad blocks allowed inside the boot area

 protected:
  bool LimitExceeded(uint32_t socket, char* text, size_t size) override;
};
