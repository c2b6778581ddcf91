// Scheme "Qualcomm MSM6100 style" (ID 6): plain skip, and the base of the
// multi-partition schemes.
#include "bbm/BBMgr_Qualcomm.h"

#include "platform/ose.h"

BadBlockMgr* BBMgr_Qualcomm::Construct(BB_SCHEME_PARAMS* p) {
  return ConstructScheme<BBMgr_Qualcomm>(p);
}

void BBMgr_Qualcomm::NewImageDataNotify() {}

BBMgr_Qualcomm::~BBMgr_Qualcomm() { dbgprintf("BBMgr_Qualcomm: dtor\n"); }

namespace {
const char* _BBSchemeName = "Qualcomm MSM6100 style";
const char* _BBFileName = "BBMgr_Qualcomm";
const uint32_t _BBUniqueID = 6;
BadBlockMgr::BBSchemeCtr _fpBBSchemeCtr = BBMgr_Qualcomm::Construct;
bool QueryBBScheme(BadBlockMgr::BB_SUPPORT_QUERY_E q, void** out) {
  return BBSchemeQueryAnswer(q, out, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}
const int _BBDummy = BadBlockMgr::AddBBScheme(QueryBBScheme);
}  // namespace
