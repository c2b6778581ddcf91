#include "bbm/skip/BBMgr_Skip_MLC3.h"

#include "bbm/common/blank_page.h"
#include "platform/ose.h"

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
