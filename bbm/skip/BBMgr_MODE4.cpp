#include "bbm/skip/BBMgr_MODE4.h"

#include "platform/ose.h"

BadBlockMgr* BBMgr_MODE4::Construct(BB_SCHEME_PARAMS* p) {
  return ConstructScheme<BBMgr_MODE4>(p);
}

const BBMgr_ModeTableSkip::TableLayout& BBMgr_MODE4::Layout() const {
  static const TableLayout layout = {"NAND128MMODE4", 1, 19};
  return layout;
}

BBMgr_MODE4::~BBMgr_MODE4() { dbgprintf("BBMgr_MODE4: dtor\n"); }

namespace {
const char* _BBSchemeName = "Techsonic Mode4 style";
const char* _BBFileName = "BBMgr_MODE4";
const uint32_t _BBUniqueID = 53;
BadBlockMgr::BBSchemeCtr _fpBBSchemeCtr = BBMgr_MODE4::Construct;
bool QueryBBScheme(BadBlockMgr::BB_SUPPORT_QUERY_E q, void** out) {
  return BBSchemeQueryAnswer(q, out, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}
const int _BBDummy = BadBlockMgr::AddBBScheme(QueryBBScheme);
}  // namespace
