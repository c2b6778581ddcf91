#include "bbm/skip/skip_common.h"

#include <cstdio>

#include "LM_Phapi.h"

namespace {
constexpr uint32_t kLargePageSpareWords = 64;
}  // namespace

bool PageInList(uint32_t page, const uint32_t* pages, uint32_t count) {
  for (uint32_t k = 0; k < count; ++k) {
    if (pages[k] == page) return true;
  }
  return false;
}

BBMgr_SkipRule::~BBMgr_SkipRule() = default;

void BBMgr_SkipRule::BlockNumTranslate(uint32_t logBlock, uint32_t phys[4]) {
  BlockNumTranslate(logBlock, phys, 0);
}

uint32_t BBMgr_SkipRule::NumBlocksProgGet() {
  return SkipBlockCount();
}

uint32_t BBMgr_SkipRule::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgr_SkipRule::BlockNumTranslate(uint32_t logBlock, uint32_t phys[4], uint32_t startBlock) {
  SkipTranslateAll(logBlock, phys, startBlock);
}

void BBMgr_SkipRule::LargePageOnly(uint32_t line, const char* file) const {
  if (m_spare_size != kLargePageSpareWords) {
    RaiseError(LM_ERR_CONFIG, "Only Large page devices supportted by this BBM now", line, file);
  }
}

void BBMgr_SkipRule::RequiredFeatureGet(const char* name, uint32_t* value, uint32_t line,
                                        const char* file) const {
  if (m_flashapi_p->SFValueGet(name, value) != 0) return;
  char text[160];
  std::snprintf(text, sizeof text, "Missed Special Feature '%s'", name);
  RaiseError(LM_ERR_CONFIG, text, line, file);
}
