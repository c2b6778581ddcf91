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
