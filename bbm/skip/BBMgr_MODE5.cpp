#include "bbm/skip/BBMgr_MODE5.h"

#include "platform/ose.h"

BadBlockMgr* BBMgr_MODE5::Construct(BB_SCHEME_PARAMS* p) {
  return ConstructScheme<BBMgr_MODE5>(p);
}

const BBMgr_ModeTableSkip::TableLayout& BBMgr_MODE5::Layout() const {
  static const TableLayout layout = {"NAND002GMODE5", 2, 20};
  return layout;
}

void BBMgr_MODE5::Initialize() {
  BBMgr_ModeTableSkip::Initialize();
  const uint32_t last = NumBlocksProgGet() - 1;
  m_flashapi_p->BlockFlagSet(1, last, 1);
  m_flashapi_p->BlockFlagSet(0, last, 1);
  m_flashapi_p->BlockFlagsCommit();
}

BBMgr_MODE5::~BBMgr_MODE5() { dbgprintf("BBMgr_MODE5: dtor\n"); }

namespace {
const char* _BBSchemeName = "Techsonic Mode5 style";
const char* _BBFileName = "BBMgr_MODE5";
const uint32_t _BBUniqueID = 72;
BadBlockMgr::BBSchemeCtr _fpBBSchemeCtr = BBMgr_MODE5::Construct;
bool QueryBBScheme(BadBlockMgr::BB_SUPPORT_QUERY_E q, void** out) {
  return BBSchemeQueryAnswer(q, out, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}
const int _BBDummy = BadBlockMgr::AddBBScheme(QueryBBScheme);
}  // namespace
