#include "bbm/skip/BBMgr_Skip_MLC4.h"

#include "platform/ose.h"

BadBlockMgr* BBMgr_Skip_MLC4::Construct(BB_SCHEME_PARAMS* p) {
  return ConstructScheme<BBMgr_Skip_MLC4>(p);
}

uint32_t BBMgr_Skip_MLC4::OmittedPages(const uint32_t** pages) const {
  return PageList(kMlcLatePages, pages);
}

BBMgr_Skip_MLC4::~BBMgr_Skip_MLC4() { dbgprintf("BBMgr_Skip_MLC4: dtor\n"); }

namespace {
const char* _BBSchemeName = "Skip bad blocks MLC4";
const char* _BBFileName = "BBMgr_Skip_MLC4";
const uint32_t _BBUniqueID = 176;
BadBlockMgr::BBSchemeCtr _fpBBSchemeCtr = BBMgr_Skip_MLC4::Construct;
bool QueryBBScheme(BadBlockMgr::BB_SUPPORT_QUERY_E q, void** out) {
  return BBSchemeQueryAnswer(q, out, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}
const int _BBDummy = BadBlockMgr::AddBBScheme(QueryBBScheme);
}  // namespace
