// Scheme "Skip Bad Blocks" (ID 1): each socket's image goes block after
// block onto its good blocks.
#include "bbm/BBMgr_Skip.h"

#include "LM_Phapi.h"
#include "platform/ose.h"

BadBlockMgr* BBMgr_Skip::Construct(BB_SCHEME_PARAMS* p) {
  return ConstructScheme<BBMgr_Skip>(p);
}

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
const char* _BBSchemeName = "Skip Bad Blocks";
const char* _BBFileName = "BBMgr_Skip";
const uint32_t _BBUniqueID = 1;
BadBlockMgr::BBSchemeCtr _fpBBSchemeCtr = BBMgr_Skip::Construct;
bool QueryBBScheme(BadBlockMgr::BB_SUPPORT_QUERY_E q, void** out) {
  return BBSchemeQueryAnswer(q, out, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}
const int _BBDummy = BadBlockMgr::AddBBScheme(QueryBBScheme);
}  // namespace
