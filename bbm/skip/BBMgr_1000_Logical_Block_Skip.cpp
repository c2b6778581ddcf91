#include "bbm/skip/BBMgr_1000_Logical_Block_Skip.h"

#include "LM_Phapi.h"
#include "platform/ose.h"

namespace {
// Most listed bad blocks one zone of a socket may hold.
constexpr uint32_t kZoneBadLimit = 22;
// Engine mark position chosen by "Bad Block Marker Offset" = 1.
constexpr uint32_t kMarkOffset = 53;
constexpr uint32_t kMarkOffsetPageWords = 2048;
}  // namespace

BBMgr_1000_Logical_Block_Skip::BBMgr_1000_Logical_Block_Skip(
    uint32_t dev_blocks, uint32_t image_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
    uint32_t page_size, uint32_t spare_size, FlashProgAPI* flashapi_p, uint8_t dev_width,
    uint32_t die_avail_start, uint32_t die_image_start, uint32_t die_avail_end,
    uint32_t die_image_end, uint32_t whole_avail_max, uint32_t bb_mark_offset)
    : BBMgr_ZoneSkip(dev_blocks, image_blocks, pages_per_blk, blk_bad_max, page_size, spare_size,
                     flashapi_p, dev_width, die_avail_start, die_image_start, die_avail_end,
                     die_image_end, whole_avail_max, bb_mark_offset) {
  m_zone_count = ZoneCountOf(m_dev_blocks);
  uint32_t markOffset = 0;
  if (m_flashapi_p->SFValueGet("Bad Block Marker Offset", &markOffset) != 0 && markOffset == 1) {
    if (m_page_size != kMarkOffsetPageWords) {
      RaiseError(LM_ERR_CONFIG, "Invalid setting for \"BB Marker Offset\"");
    }
    m_bb_mark_offset = kMarkOffset;
  }
}

void BBMgr_1000_Logical_Block_Skip::Initialize() {
  ZoneCountCheck();
  BadBlockMgr::Initialize();
}

void BBMgr_1000_Logical_Block_Skip::BlockNumTranslate(uint32_t logBlock, uint32_t phys[4]) {
  uint32_t zone = 0;
  uint32_t start = 0;
  if (logBlock != 0) {
    zone = (logBlock - 1) / kZoneLogical;
    start = zone == 0 ? logBlock : logBlock + kZoneSpare * zone - 1;
  }
  ZoneTranslate(start, zone, phys);
}

uint32_t BBMgr_1000_Logical_Block_Skip::NumBlocksProgGet() {
  const uint32_t usable = m_dev_blocks - kZoneSpare * m_zone_count + 1;
  return m_image_blocks < usable ? m_image_blocks : usable;
}

bool BBMgr_1000_Logical_Block_Skip::BadBlocksReadNotify() {
  if (BadBlockMgr::BadBlocksReadNotify()) return true;
  return ZoneLimitCheck(kZoneBadLimit, "Too many bad blocks in DUT%d (Zone %d: %d blks)");
}

BBMgr_1000_Logical_Block_Skip::~BBMgr_1000_Logical_Block_Skip() {
  dbgprintf("BBMgr_1000_Logical_Block_Skip: dtor\n");
}

namespace {
const int _BBDummy =
    RegisterBBScheme<BBMgr_1000_Logical_Block_Skip, 21>("1000 Logical Block Skip", "BBMgr_1000_Logical_Block_Skip");
}  // namespace
