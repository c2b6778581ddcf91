#include "bbm/skip/BBMgr_Skip_PrivateArea.h"

#include "LM_Phapi.h"
#include "platform/ose.h"

namespace {
const char* const kPrivateBlocksFeature = "Blocks of Private Area";
}  // namespace

BadBlockMgr* BBMgr_Skip_PRA::Construct(BB_SCHEME_PARAMS* p) {
  return ConstructScheme<BBMgr_Skip_PRA>(p);
}

void BBMgr_Skip_PRA::Initialize() {
  dbgprintf("BBMgr_Skip_PRA::Initialize ()\n");
  BadBlockMgr::Initialize();
  LargePageOnly();
  m_private_blocks = kPrivateBlocksPreset;
  RequiredFeatureGet(kPrivateBlocksFeature, &m_private_blocks);
  if (m_private_blocks > m_dev_blocks - m_blk_bad_max) {
    RaiseError(LM_ERR_CONFIG, "the value of 'Blocks of Private Area' is over range!");
  }
  dbgprintf("Blocks of Private Area=#%d\n", static_cast<int>(m_private_blocks));
}

uint32_t BBMgr_Skip_PRA::NumBlocksProgGet() {
  return m_image_blocks < m_private_blocks ? m_image_blocks : m_private_blocks;
}

BBMgr_Skip_PRA::~BBMgr_Skip_PRA() { dbgprintf("BBMgr_Skip_PRA: dtor\n"); }

namespace {
const char* _BBSchemeName = "Skip Bad Blocks within PrivateArea";
const char* _BBFileName = "BBMgr_Skip_PrivateArea";
const uint32_t _BBUniqueID = 107;
BadBlockMgr::BBSchemeCtr _fpBBSchemeCtr = BBMgr_Skip_PRA::Construct;
bool QueryBBScheme(BadBlockMgr::BB_SUPPORT_QUERY_E q, void** out) {
  return BBSchemeQueryAnswer(q, out, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}
const int _BBDummy = BadBlockMgr::AddBBScheme(QueryBBScheme);
}  // namespace
