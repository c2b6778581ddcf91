#include "bbm/skip/BBMgr_MODE5.h"

#include "platform/ose.h"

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
const int _BBDummy = RegisterBBScheme<BBMgr_MODE5, 72>("Techsonic Mode5 style", "BBMgr_MODE5");
}  // namespace
