#include "bbm/skip/BBMgr_Skip_Inventec.h"

#include "LM_Phapi.h"
#include "platform/ose.h"

void BBMgr_Skip_Inventec::Initialize() {
  BBMgr_RequiredGoodSkip::Initialize();
  m_good_area_start = 0;
  m_good_area_size = 10;
}

BBMgr_Skip_Inventec::~BBMgr_Skip_Inventec() { dbgprintf("BBMgr_Skip_Inventec: dtor\n"); }

namespace {
const int _BBDummy =
    RegisterBBScheme<BBMgr_Skip_Inventec, 88>("Skip_Inventec", "BBMgr_Skip_Inventec");
}  // namespace
