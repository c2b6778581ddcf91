#include "bbm/skip/BBMgr_Skip_MLC2.h"

#include "platform/ose.h"

uint32_t BBMgr_Skip_MLC2::OmittedPages(const uint32_t** pages) const {
  return PageList(kMlcLatePages, pages);
}

BBMgr_Skip_MLC2::~BBMgr_Skip_MLC2() { dbgprintf("BBMgr_Skip_MLC2: dtor\n"); }

namespace {
const int _BBDummy =
    RegisterBBScheme<BBMgr_Skip_MLC2, 138>("Skip bad blocks MLC2", "BBMgr_Skip_MLC2");
}  // namespace
