#include "bbm/skip/BBMgr_Block0Only.h"

#include "bbm/common/block_flags.h"
#include "platform/ose.h"

BBMgr_Block0OnlyType::BBMgr_Block0OnlyType(
    uint32_t dev_blocks, uint32_t image_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
    uint32_t page_size, uint32_t spare_size, FlashProgAPI* flashapi_p, uint8_t dev_width,
    uint32_t die_avail_start, uint32_t die_image_start, uint32_t die_avail_end,
    uint32_t die_image_end, uint32_t whole_avail_max, uint32_t bb_mark_offset)
    : BBMgr_Skip(dev_blocks, image_blocks, pages_per_blk, blk_bad_max, page_size, spare_size,
                 flashapi_p, dev_width, die_avail_start, die_image_start, die_avail_end,
                 die_image_end, whole_avail_max, bb_mark_offset) {
  dbgprintf("BBMgr_Block0OnlyType: construct\n");
}

BBMgr_Block0OnlyType::~BBMgr_Block0OnlyType() { dbgprintf("BBMgr_Block0OnlyType: dtor\n"); }

void BBMgr_Block0OnlyType::Initialize() {
  BadBlockMgr::Initialize();
  m_flashapi_p->BlockFlagSet(1, 0, 1);
  // Every block after block 0, the last one included: a skipped image
  // block never lands there with data.
  if (m_dev_blocks > 1) BlockFlagsSetRange(m_flashapi_p, 1, m_dev_blocks - 1, 0);
  m_flashapi_p->BlockFlagsCommit();
}

uint32_t BBMgr_Block0OnlyType::NumBlocksProgGet() {
  return m_image_blocks < m_dev_blocks ? m_image_blocks : m_dev_blocks;
}

bool BBMgr_Block0OnlyType::BadBlocksReadNotify() { return BadBlockMgr::BadBlocksReadNotify(); }

namespace {
const int _BBDummy =
    RegisterBBScheme<BBMgr_Block0OnlyType, 209>("Block 0 Only", "BBMgr_Block0Only");
}  // namespace
