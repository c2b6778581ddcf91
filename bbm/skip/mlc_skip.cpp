#include "bbm/skip/mlc_skip.h"

const uint32_t kMlcLatePages[8] = {4, 5, 6, 7, 8, 9, 126, 127};

BBMgr_SkipMlcPages::~BBMgr_SkipMlcPages() = default;

void BBMgr_SkipMlcPages::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                                     unsigned char* data[4], ImagePageInfo& info) {
  BadBlockMgr::PageDataGet(block, page, mode, data, info);
  mode = DATA_MODE_IMAGE;
  if (block != 0) return;
  const uint32_t* pages = nullptr;
  const uint32_t count = OmittedPages(&pages);
  if (!PageInList(page, pages, count)) return;
  for (uint32_t i = 0; i < kSockets; ++i) data[i] = nullptr;
}
