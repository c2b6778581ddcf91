#include "bbm/skip/BBMgr_Skip_Inventec.h"

#include "LM_Phapi.h"
#include "platform/ose.h"

void BBMgr_Skip_Inventec::Initialize() {
  BBMgr_RequiredGoodSkip::Initialize();
  m_good_area_start = 0;
  m_good_area_size = 10;
}

BadBlockMgr* BBMgr_Skip_Inventec::Construct(BB_SCHEME_PARAMS* p) {
  return ConstructScheme<BBMgr_Skip_Inventec>(p);
}

BBMgr_Skip_Inventec::~BBMgr_Skip_Inventec() { dbgprintf("BBMgr_Skip_Inventec: dtor\n"); }

namespace {
const char* _BBSchemeName = "Skip_Inventec";
const char* _BBFileName = "BBMgr_Skip_Inventec";
const uint32_t _BBUniqueID = 88;
BadBlockMgr::BBSchemeCtr _fpBBSchemeCtr = BBMgr_Skip_Inventec::Construct;
bool QueryBBScheme(BadBlockMgr::BB_SUPPORT_QUERY_E q, void** out) {
  return BBSchemeQueryAnswer(q, out, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}
const int _BBDummy = BadBlockMgr::AddBBScheme(QueryBBScheme);
}  // namespace
