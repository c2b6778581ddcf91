#include "bbm/skip/BBMgr_Skip_RGB.h"

#include "platform/ose.h"

// The base initialisation has already refused a range past the device.
void BBMgr_Skip_RGB::Initialize() {
  BBMgr_RequiredGoodSkip::Initialize();
  RequiredFeatureGet(m_spec_func_needed_good_blk_start, &m_good_area_start);
  RequiredFeatureGet(m_spec_func_needed_good_blk_size, &m_good_area_size);
  dbgprintf("RequiredGood Block start=#%d, Number of Required good block=#%d\n",
            static_cast<int>(m_good_area_start), static_cast<int>(m_good_area_size));
}

BadBlockMgr* BBMgr_Skip_RGB::Construct(BB_SCHEME_PARAMS* p) {
  return ConstructScheme<BBMgr_Skip_RGB>(p);
}

BBMgr_Skip_RGB::~BBMgr_Skip_RGB() { dbgprintf("BBMgr_Skip_RGB: dtor\n"); }

namespace {
const char* _BBSchemeName = "Skip with Required Good Blocks";
const char* _BBFileName = "BBMgr_Skip_RGB";
const uint32_t _BBUniqueID = 94;
BadBlockMgr::BBSchemeCtr _fpBBSchemeCtr = BBMgr_Skip_RGB::Construct;
bool QueryBBScheme(BadBlockMgr::BB_SUPPORT_QUERY_E q, void** out) {
  return BBSchemeQueryAnswer(q, out, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}
const int _BBDummy = BadBlockMgr::AddBBScheme(QueryBBScheme);
}  // namespace
