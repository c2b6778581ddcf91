#include "bbm/skip/BBMgr_Skip_MLC5.h"

#include "platform/ose.h"

BadBlockMgr* BBMgr_Skip_MLC5::Construct(BB_SCHEME_PARAMS* p) {
  return ConstructScheme<BBMgr_Skip_MLC5>(p);
}

uint32_t BBMgr_Skip_MLC5::OmittedPages(const uint32_t** pages) const {
  return PageList(kMlcLatePages, pages);
}

BBMgr_Skip_MLC5::~BBMgr_Skip_MLC5() { dbgprintf("BBMgr_Skip_MLC5: dtor\n"); }

namespace {
const char* _BBSchemeName = "Skip bad blocks MLC5";
const char* _BBFileName = "BBMgr_Skip_MLC5";
const uint32_t _BBUniqueID = 186;
BadBlockMgr::BBSchemeCtr _fpBBSchemeCtr = BBMgr_Skip_MLC5::Construct;
bool QueryBBScheme(BadBlockMgr::BB_SUPPORT_QUERY_E q, void** out) {
  return BBSchemeQueryAnswer(q, out, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}
const int _BBDummy = BadBlockMgr::AddBBScheme(QueryBBScheme);
}  // namespace
