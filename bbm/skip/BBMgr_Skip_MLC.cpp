#include "bbm/skip/BBMgr_Skip_MLC.h"

#include "platform/ose.h"

namespace {
const uint32_t kOmittedPages[] = {2, 3, 4, 5, 126, 127};
}  // namespace

uint32_t BBMgr_Skip_MLC::OmittedPages(const uint32_t** pages) const {
  return PageList(kOmittedPages, pages);
}

BBMgr_Skip_MLC::~BBMgr_Skip_MLC() { dbgprintf("BBMgr_Skip_MLC: dtor\n"); }

namespace {
const int _BBDummy =
    RegisterBBScheme<BBMgr_Skip_MLC, 98>("Skip Bad Blocks for MLC", "BBMgr_Skip_MLC");
}  // namespace
