#include "bbm/skip/BBMgr_1000_Logical_Block_Skip_2.h"

#include "LM_Phapi.h"
#include "platform/ose.h"

void BBMgr_2_1000_LogBlock_Skip::Initialize() {
  m_zone_count = ZoneCountOf(m_dev_blocks);
  ZoneCountCheck();
  BadBlockMgr::Initialize();
}

void BBMgr_2_1000_LogBlock_Skip::BlockNumTranslate(uint32_t logBlock, uint32_t phys[4]) {
  const uint32_t zone = logBlock / kZoneLogical;
  ZoneTranslate(logBlock + kZoneSpare * zone, zone, phys);
}

uint32_t BBMgr_2_1000_LogBlock_Skip::NumBlocksProgGet() {
  const uint32_t usable = m_dev_blocks - kZoneSpare * m_zone_count;
  return m_image_blocks < usable ? m_image_blocks : usable;
}

// The base checks, then the zone limit: a zone has room for 24 bad blocks.
bool BBMgr_2_1000_LogBlock_Skip::BadBlocksReadNotify() {
  if (BadBlockMgr::BadBlocksReadNotify()) return true;
  return ZoneLimitCheck(
      kZoneSpare, "Too many bad blocks in DUT%d (Zone %d: %d blks, 24 spare blocks per zone)");
}

BBMgr_2_1000_LogBlock_Skip::~BBMgr_2_1000_LogBlock_Skip() {
  dbgprintf("BBMgr_2_1000_LogBlock_Skip: dtor\n");
}

namespace {
const int _BBDummy =
    RegisterBBScheme<BBMgr_2_1000_LogBlock_Skip, 54>("1000 Logical Block Skip 2.0", "BBMgr_1000_Logical_Block_Skip_2");
}  // namespace
