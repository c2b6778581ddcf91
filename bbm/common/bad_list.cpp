#include "bbm/common/bad_list.h"

namespace bbm {

BadListView BadListView::OfBlocks(const uint32_t* blocks, uint32_t listed) {
  BadListView view;
  view.m_blocks = blocks;
  view.m_listed = blocks != nullptr ? listed : 0;
  return view;
}

BadListView BadListView::OfSocket(const BadBlockMgr& scheme, uint32_t socket) {
  return BadListView(scheme.m_bad_blks[socket], scheme.m_bad_blks_listed[socket]);
}

uint32_t BadListView::HighestUnlistedInAll(const BadListView lists[4], uint32_t top) {
  for (uint32_t block = top;; --block) {
    bool listed = false;
    for (uint32_t s = 0; s < BadBlockMgr::kSockets && !listed; ++s) listed = lists[s].Contains(block);
    if (!listed) return block;
    if (block == 0) return 0xFFFFFFFFu;
  }
}

bool BadListView::Contains(uint32_t block) const {
  for (uint32_t k = 0; k < m_listed; ++k) {
    if (At(k) == block) return true;
  }
  return false;
}

uint32_t BadListView::CountInRange(uint32_t first, uint32_t last) const {
  uint32_t n = 0;
  for (uint32_t k = 0; k < m_listed; ++k) {
    const uint32_t b = At(k);
    if (b >= first && b <= last) ++n;
  }
  return n;
}

uint32_t BadListView::NextGood(uint32_t block) const {
  while (block != 0xFFFFFFFFu && Contains(block)) ++block;
  return block;
}

uint32_t BadListView::FirstGoodRun(uint32_t block, uint32_t n) const {
  for (;;) {
    if (n > 0xFFFFFFFFu - block) return 0xFFFFFFFFu;
    uint32_t skip = 0;  // past the window's last listed block
    for (uint32_t i = 0; i < n; ++i) {
      if (Contains(block + i)) skip = i + 1;
    }
    if (skip == 0) return block;
    block += skip;
  }
}

uint32_t BadListView::PrevGood(uint32_t block) const {
  for (;;) {
    if (!Contains(block)) return block;
    if (block == 0) return 0xFFFFFFFFu;
    --block;
  }
}

}  // namespace bbm
