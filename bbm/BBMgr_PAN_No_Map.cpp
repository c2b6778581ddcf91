#include "bbm/BBMgr_PAN_No_Map.h"

#include <cstdio>

#include "platform/ose.h"

BBMgrPAN_No_Map::BBMgrPAN_No_Map(uint32_t dev_blocks, uint32_t image_blocks,
                                 uint32_t pages_per_blk, uint32_t blk_bad_max,
                                 uint32_t page_size, uint32_t spare_size,
                                 FlashProgAPI* flashapi_p, uint8_t dev_width,
                                 uint32_t die_avail_start, uint32_t die_image_start,
                                 uint32_t die_avail_end, uint32_t die_image_end,
                                 uint32_t whole_avail_max, uint32_t bb_mark_offset)
    : BBMgr_PanNoMapCommon(dev_blocks, image_blocks, pages_per_blk, blk_bad_max, page_size,
                           spare_size, flashapi_p, dev_width, die_avail_start, die_image_start,
                           die_avail_end, die_image_end, whole_avail_max, bb_mark_offset) {}

BadBlockMgr* BBMgrPAN_No_Map::Construct(BB_SCHEME_PARAMS* p) {
  return new (ALIGNED_BUF) BBMgrPAN_No_Map(
      p->dev_blocks, p->image_blocks, p->pages_per_blk, p->blk_bad_max, p->page_size,
      p->spare_size, p->flashapi_p, p->dev_width, p->die_avail_start, p->die_image_start,
      p->die_avail_end, p->die_image_end, p->whole_avail_max, 0);
}

BBMgrPAN_No_Map::~BBMgrPAN_No_Map() { dbgprintf("BBMgrPAN_No_Map: dtor\n"); }

bool BBMgrPAN_No_Map::LimitExceeded(uint32_t socket, char* text, size_t size) {
  const uint32_t listed = m_bad_blks_listed[socket];
  if (listed <= m_num_allowed_bb) return false;
  std::snprintf(text, size, "Too many bad blocks in SKT%d (%d bad blks)",
                static_cast<int>(SocketNumChange(socket + 1)), static_cast<int>(listed));
  return true;
}

namespace {
const char* _BBSchemeName = "PAN No Map style";
const char* _BBFileName = "BBMgr_PAN_No_Map";
const uint32_t _BBUniqueID = 127;
BadBlockMgr::BBSchemeCtr _fpBBSchemeCtr = BBMgrPAN_No_Map::Construct;
bool QueryBBScheme(BadBlockMgr::BB_SUPPORT_QUERY_E q, void** out) {
  return BBSchemeQueryAnswer(q, out, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}
const int _BBDummy = BadBlockMgr::AddBBScheme(QueryBBScheme);
}  // namespace
