#include "bbm/skip/BBMgr_Skip_MLC5.h"

#include "platform/ose.h"

uint32_t BBMgr_Skip_MLC5::OmittedPages(const uint32_t** pages) const {
  return PageList(kMlcLatePages, pages);
}

BBMgr_Skip_MLC5::~BBMgr_Skip_MLC5() { dbgprintf("BBMgr_Skip_MLC5: dtor\n"); }

namespace {
const int _BBDummy =
    RegisterBBScheme<BBMgr_Skip_MLC5, 186>("Skip bad blocks MLC5", "BBMgr_Skip_MLC5");
}  // namespace
