// Scheme "None" (ID 0): every logical block is the same physical block in
// all sockets; nothing is checked.
#include <cstdint>

#include "LM_Phapi.h"
#include "bbm/BadBlockMgr.h"
#include "platform/ose.h"

class BBMgr_None : public BadBlockMgr {
 public:
  BBMgr_None(uint32_t dev_blocks, uint32_t image_blocks, uint32_t pages_per_blk,
             uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_size,
             FlashProgAPI* flashapi_p, uint8_t dev_width, uint32_t die_avail_start,
             uint32_t die_image_start, uint32_t die_avail_end, uint32_t die_image_end,
             uint32_t whole_avail_max, uint32_t bb_mark_offset)
      : BadBlockMgr(dev_blocks, image_blocks, pages_per_blk, blk_bad_max, page_size,
                    spare_size, flashapi_p, dev_width, die_avail_start, die_image_start,
                    die_avail_end, die_image_end, whole_avail_max, bb_mark_offset) {
    // "Bad Block Marker Offset" 1 moves the engine's mark to spare word 48,
    // which only exists on 2048-word pages.
    uint32_t markOffset = 0;
    if (SFValueGetOptional("Bad Block Marker Offset", &markOffset) && markOffset == 1) {
      if (m_page_size != 2048) RaiseError(LM_ERR_CONFIG, "Invalid setting for \"BB Marker Offset\"");
      m_bb_mark_offset = 48;
    }
  }

  void BlockNumTranslate(uint32_t logBlock, uint32_t phys[4]) override {
    for (uint32_t s = 0; s < kSockets; ++s) phys[s] = logBlock;
  }
  uint32_t NumBlocksProgGet() override {
    return m_dev_blocks < m_image_blocks ? m_dev_blocks : m_image_blocks;
  }
  uint32_t NumBlocksReadGet() override { return m_image_blocks; }
  bool BadBlocksReadNotify() override { return false; }
  ~BBMgr_None() override { dbgprintf("BBMgr_None: dtor\n"); }
};

namespace {
const int _BBDummy = RegisterBBScheme<BBMgr_None, 0>("None", "BBMgr_None");
}  // namespace
