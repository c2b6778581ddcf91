#include "bbm/skip_common.h"

#include "LM_Phapi.h"

uint32_t SkipBlocksCount(uint32_t imageBlocks, uint32_t devBlocks, uint32_t blkBadMax) {
  const uint32_t usable = devBlocks - blkBadMax;
  return imageBlocks < usable ? imageBlocks : usable;
}

bool PageInList(uint32_t page, const uint32_t* pages, uint32_t count) {
  for (uint32_t k = 0; k < count; ++k) {
    if (pages[k] == page) return true;
  }
  return false;
}

BBMgr_SkipRule::BBMgr_SkipRule(uint32_t dev_blocks, uint32_t image_blocks, uint32_t pages_per_blk,
                               uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_size,
                               FlashProgAPI* flashapi_p, uint8_t dev_width,
                               uint32_t die_avail_start, uint32_t die_image_start,
                               uint32_t die_avail_end, uint32_t die_image_end,
                               uint32_t whole_avail_max, uint32_t bb_mark_offset)
    : BadBlockMgr(dev_blocks, image_blocks, pages_per_blk, blk_bad_max, page_size, spare_size,
                  flashapi_p, dev_width, die_avail_start, die_image_start, die_avail_end,
                  die_image_end, whole_avail_max, bb_mark_offset) {}

BBMgr_SkipRule::~BBMgr_SkipRule() = default;

void BBMgr_SkipRule::BlockNumTranslate(uint32_t logBlock, uint32_t phys[4]) {
  BlockNumTranslate(logBlock, phys, 0);
}

uint32_t BBMgr_SkipRule::NumBlocksProgGet() {
  return SkipBlocksCount(m_image_blocks, m_dev_blocks, m_blk_bad_max);
}

uint32_t BBMgr_SkipRule::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgr_SkipRule::BlockNumTranslate(uint32_t logBlock, uint32_t phys[4], uint32_t startBlock) {
  for (uint32_t i = 0; i < kSockets; ++i) {
    phys[i] = SkipTranslateSocket(i, logBlock, startBlock);
    if (phys[i] >= m_dev_blocks) RaiseError(LM_ERR_OUT_OF_RANGE, nullptr);
  }
}
