#include "bbm/skip/BBMgr_MODE4.h"

#include "platform/ose.h"

const BBMgr_ModeTableSkip::TableLayout& BBMgr_MODE4::Layout() const {
  static const TableLayout layout = {"NAND128MMODE4", 1, 19};
  return layout;
}

BBMgr_MODE4::~BBMgr_MODE4() { dbgprintf("BBMgr_MODE4: dtor\n"); }

namespace {
const int _BBDummy = RegisterBBScheme<BBMgr_MODE4, 53>("Techsonic Mode4 style", "BBMgr_MODE4");
}  // namespace
