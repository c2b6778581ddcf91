#include "bbm/skip/BBMgr_Skip_PrivateArea.h"

#include "LM_Phapi.h"
#include "platform/ose.h"

namespace {
const char* const kPrivateBlocksFeature = "Blocks of Private Area";
}  // namespace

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
const int _BBDummy =
    RegisterBBScheme<BBMgr_Skip_PRA, 107>("Skip Bad Blocks within PrivateArea", "BBMgr_Skip_PrivateArea");
}  // namespace
