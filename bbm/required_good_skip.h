// Shared part of the skip schemes with a range of blocks that must be good
// in every socket (IDs 88 and 94).
//
// The image is placed by the skip rule, but a bad block that the engine
// reports inside the range fails its socket on the spot: the block is
// neither counted nor listed, a debug line names it, and the socket goes to
// the host with reason 6 and the error address block * 4096 + 2048. Both
// schemes accept only devices with 64 spare words per page.
#pragma once

#include "bbm/skip_common.h"

class BBMgr_RequiredGoodSkip : public BBMgr_SkipRule {
 public:
  BBMgr_RequiredGoodSkip(uint32_t dev_blocks, uint32_t image_blocks, uint32_t pages_per_blk,
                         uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_size,
                         FlashProgAPI* flashapi_p, uint8_t dev_width, uint32_t die_avail_start,
                         uint32_t die_image_start, uint32_t die_avail_end, uint32_t die_image_end,
                         uint32_t whole_avail_max, uint32_t bb_mark_offset);

  // Base initialisation, then the spare-area check; the scheme sets the
  // range after this.
  void Initialize() override;
  // Fails every socket of the mask for a block inside the range; lists it
  // as the base does otherwise. 1 when a socket-fail call answered 0.
  int ReportBadBlock(uint16_t sktMask, uint32_t block) override;
  ~BBMgr_RequiredGoodSkip() override;

  uint32_t m_good_area_start;
  uint32_t m_good_area_size;

 protected:
  // The class name that starts the debug line of a refused block.
  virtual const char* SchemeClassName() const = 0;
};
