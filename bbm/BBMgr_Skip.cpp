// The skip rule and scheme "Skip Bad Blocks" (ID 1): each socket's image
// goes block after block onto its good blocks.
#include "bbm/BBMgr_Skip.h"

#include "LM_Phapi.h"
#include "platform/ose.h"

namespace {
constexpr uint32_t kLargePageSpareWords = 64;
}  // namespace

BBMgr_SkipRule::~BBMgr_SkipRule() = default;

void BBMgr_SkipRule::BlockNumTranslate(uint32_t logBlock, uint32_t phys[4]) {
  BlockNumTranslate(logBlock, phys, 0);
}

uint32_t BBMgr_SkipRule::NumBlocksProgGet() { return SkipBlockCount(); }

void BBMgr_SkipRule::BlockNumTranslate(uint32_t logBlock, uint32_t phys[4], uint32_t startBlock) {
  SkipTranslateAll(logBlock, phys, startBlock);
}

void BBMgr_SkipRule::LargePageOnly(uint32_t line, const char* file) const {
  if (m_spare_size != kLargePageSpareWords) RaiseError(LM_ERR_CONFIG, kLargePageOnlyText, line, file);
}

BBMgr_Skip::~BBMgr_Skip() { dbgprintf("BBMgr_Skip: dtor\n"); }

namespace {
const int _BBDummy = RegisterBBScheme<BBMgr_Skip, 1>("Skip Bad Blocks", "BBMgr_Skip");
}  // namespace
