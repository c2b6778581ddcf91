#include "bbm/skip/BBMgr_Skip_MLC3.h"

#include "bbm/common/blank_page.h"
#include "platform/ose.h"

BBMgr_Skip_MLC3::BBMgr_Skip_MLC3(uint32_t dev_blocks, uint32_t image_blocks, uint32_t pages_per_blk,
                                 uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_size,
                                 FlashProgAPI* flashapi_p, uint8_t dev_width,
                                 uint32_t die_avail_start, uint32_t die_image_start,
                                 uint32_t die_avail_end, uint32_t die_image_end,
                                 uint32_t whole_avail_max, uint32_t bb_mark_offset)
    : BBMgr_SkipRule(dev_blocks, image_blocks, pages_per_blk, blk_bad_max, page_size, spare_size,
                     flashapi_p, dev_width, die_avail_start, die_image_start, die_avail_end,
                     die_image_end, whole_avail_max, bb_mark_offset),
      m_blank_page(bbm::BlankPageNew(*this)) {}

void BBMgr_Skip_MLC3::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                                  unsigned char* data[4], ImagePageInfo& info) {
  BadBlockMgr::PageDataGet(block, page, mode, data, info);
  mode = DATA_MODE_IMAGE;
  bbm::BlankPageSkip(*this, m_blank_page, block, page, data);
}

BBMgr_Skip_MLC3::~BBMgr_Skip_MLC3() {
  delete[] m_blank_page;
  m_blank_page = nullptr;
  dbgprintf("BBMgr_Skip_MLC3: dtor\n");
}

namespace {
const int _BBDummy =
    RegisterBBScheme<BBMgr_Skip_MLC3, 139>("Skip bad blocks MLC3", "BBMgr_Skip_MLC3");
}  // namespace
