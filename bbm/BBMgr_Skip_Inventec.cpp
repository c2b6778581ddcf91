#include "bbm/BBMgr_Skip_Inventec.h"

#include <new>

#include "LM_Phapi.h"
#include "platform/ose.h"

BBMgr_Skip_Inventec::BBMgr_Skip_Inventec(uint32_t dev_blocks, uint32_t image_blocks,
                                         uint32_t pages_per_blk, uint32_t blk_bad_max,
                                         uint32_t page_size, uint32_t spare_size,
                                         FlashProgAPI* flashapi_p, uint8_t dev_width,
                                         uint32_t die_avail_start, uint32_t die_image_start,
                                         uint32_t die_avail_end, uint32_t die_image_end,
                                         uint32_t whole_avail_max, uint32_t bb_mark_offset)
    : BBMgr_RequiredGoodSkip(dev_blocks, image_blocks, pages_per_blk, blk_bad_max, page_size,
                             spare_size, flashapi_p, dev_width, die_avail_start, die_image_start,
                             die_avail_end, die_image_end, whole_avail_max, bb_mark_offset) {}

void BBMgr_Skip_Inventec::Initialize() {
  BBMgr_RequiredGoodSkip::Initialize();
  m_good_area_start = 0;
  m_good_area_size = 10;
}

BadBlockMgr* BBMgr_Skip_Inventec::Construct(BB_SCHEME_PARAMS* p) {
  return new (ALIGNED_BUF) BBMgr_Skip_Inventec(
      p->dev_blocks, p->image_blocks, p->pages_per_blk, p->blk_bad_max, p->page_size, p->spare_size,
      p->flashapi_p, p->dev_width, p->die_avail_start, p->die_image_start, p->die_avail_end,
      p->die_image_end, p->whole_avail_max, 0);
}

BBMgr_Skip_Inventec::~BBMgr_Skip_Inventec() { dbgprintf("BBMgr_Skip_Inventec: dtor\n"); }

namespace {
const char* _BBSchemeName = "Skip_Inventec";
const char* _BBFileName = "BBMgr_Skip_Inventec";
const uint32_t _BBUniqueID = 88;
BadBlockMgr::BBSchemeCtr _fpBBSchemeCtr = BBMgr_Skip_Inventec::Construct;
bool QueryBBScheme(BadBlockMgr::BB_SUPPORT_QUERY_E q, void** out) {
  return BBSchemeQueryAnswer(q, out, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}
const int _BBDummy = BadBlockMgr::AddBBScheme(QueryBBScheme);
}  // namespace
