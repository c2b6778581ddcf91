#include "bbm/skip/BBMgr_Skip_MLC.h"

#include "platform/ose.h"

namespace {
const uint32_t kOmittedPages[] = {2, 3, 4, 5, 126, 127};
}  // namespace

BadBlockMgr* BBMgr_Skip_MLC::Construct(BB_SCHEME_PARAMS* p) {
  return ConstructScheme<BBMgr_Skip_MLC>(p);
}

uint32_t BBMgr_Skip_MLC::OmittedPages(const uint32_t** pages) const {
  return PageList(kOmittedPages, pages);
}

BBMgr_Skip_MLC::~BBMgr_Skip_MLC() { dbgprintf("BBMgr_Skip_MLC: dtor\n"); }

namespace {
const char* _BBSchemeName = "Skip Bad Blocks for MLC";
const char* _BBFileName = "BBMgr_Skip_MLC";
const uint32_t _BBUniqueID = 98;
BadBlockMgr::BBSchemeCtr _fpBBSchemeCtr = BBMgr_Skip_MLC::Construct;
bool QueryBBScheme(BadBlockMgr::BB_SUPPORT_QUERY_E q, void** out) {
  return BBSchemeQueryAnswer(q, out, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}
const int _BBDummy = BadBlockMgr::AddBBScheme(QueryBBScheme);
}  // namespace
