// Scheme "Skip_MX31" (ID 134): the DPS structure of i.MX31 systems on
// 2048 + 64-byte pages (imx_dps.h), its first three pages protected by the
// i.MX31 Hamming codes in every 528-byte section.
#pragma once

#include <cstdint>

#include "bbm/tables/imx_dps.h"

class BBMgr_Skip_MX31 : public ImxDpsScheme {
 public:
  // "Bad Block Marker Offset" 1 puts the mark at spare byte 48 on
  // 2048-unit pages; on other pages it is 553.
  BBMgr_Skip_MX31(uint32_t dev_blocks, uint32_t image_blocks, uint32_t pages_per_blk,
                  uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_size,
                  FlashProgAPI* flashapi_p, uint8_t dev_width, uint32_t die_avail_start,
                  uint32_t die_image_start, uint32_t die_avail_end, uint32_t die_image_end,
                  uint32_t whole_avail_max, uint32_t bb_mark_offset);
  ~BBMgr_Skip_MX31() override;

 protected:
  void ProgramFlags() override;
  void PatchCopy(uint32_t s, unsigned char* copy) override;
};
