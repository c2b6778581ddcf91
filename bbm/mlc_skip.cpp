#include "bbm/mlc_skip.h"

const uint32_t kMlcLatePages[8] = {4, 5, 6, 7, 8, 9, 126, 127};

BBMgr_SkipMlcPages::BBMgr_SkipMlcPages(uint32_t dev_blocks, uint32_t image_blocks,
                                       uint32_t pages_per_blk, uint32_t blk_bad_max,
                                       uint32_t page_size, uint32_t spare_size,
                                       FlashProgAPI* flashapi_p, uint8_t dev_width,
                                       uint32_t die_avail_start, uint32_t die_image_start,
                                       uint32_t die_avail_end, uint32_t die_image_end,
                                       uint32_t whole_avail_max, uint32_t bb_mark_offset)
    : BBMgr_SkipRule(dev_blocks, image_blocks, pages_per_blk, blk_bad_max, page_size, spare_size,
                     flashapi_p, dev_width, die_avail_start, die_image_start, die_avail_end,
                     die_image_end, whole_avail_max, bb_mark_offset) {}

BBMgr_SkipMlcPages::~BBMgr_SkipMlcPages() = default;

void BBMgr_SkipMlcPages::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                                     unsigned char* data[4], ImagePageInfo& info) {
  BadBlockMgr::PageDataGet(block, page, mode, data, info);
  mode = DATA_MODE_IMAGE;
  if (block != 0) return;
  const uint32_t* pages = nullptr;
  const uint32_t count = OmittedPages(&pages);
  if (!PageInList(page, pages, count)) return;
  for (uint32_t i = 0; i < kSockets; ++i) data[i] = nullptr;
}
