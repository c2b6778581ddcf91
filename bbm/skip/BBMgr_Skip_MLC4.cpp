#include "bbm/skip/BBMgr_Skip_MLC4.h"

#include "platform/ose.h"

uint32_t BBMgr_Skip_MLC4::OmittedPages(const uint32_t** pages) const {
  return PageList(kMlcLatePages, pages);
}

BBMgr_Skip_MLC4::~BBMgr_Skip_MLC4() { dbgprintf("BBMgr_Skip_MLC4: dtor\n"); }

namespace {
const int _BBDummy =
    RegisterBBScheme<BBMgr_Skip_MLC4, 176>("Skip bad blocks MLC4", "BBMgr_Skip_MLC4");
}  // namespace
