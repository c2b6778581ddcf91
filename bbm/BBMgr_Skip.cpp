// Scheme "Skip Bad Blocks" (ID 1): each socket's image goes block after
// block onto its good blocks.
#include "bbm/BBMgr_Skip.h"

#include "LM_Phapi.h"
#include "platform/ose.h"

BBMgr_Skip::~BBMgr_Skip() { dbgprintf("BBMgr_Skip: dtor\n"); }

void BBMgr_Skip::BlockNumTranslate(uint32_t logBlock, uint32_t phys[4]) {
  BlockNumTranslate(logBlock, phys, 0);
}

uint32_t BBMgr_Skip::NumBlocksProgGet() { return SkipBlockCount(); }

uint32_t BBMgr_Skip::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgr_Skip::BlockNumTranslate(uint32_t logBlock, uint32_t phys[4], uint32_t startBlock) {
  SkipTranslateAll(logBlock, phys, startBlock);
}

namespace {
const int _BBDummy = RegisterBBScheme<BBMgr_Skip, 1>("Skip Bad Blocks", "BBMgr_Skip");
}  // namespace
