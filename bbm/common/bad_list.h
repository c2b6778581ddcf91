// A read-only view of one socket's bad-block list.
//
// The engine reports bad blocks in ascending order, so a socket's list is
// sorted; a scheme may also keep a list of its own (a converted copy, for
// instance) that is not. Every question here looks at the whole list, so the
// answers hold for any order and for repeated entries.
#pragma once

#include <cstdint>

#include "bbm/BadBlockMgr.h"

namespace bbm {

class BadListView {
 public:
  BadListView() = default;
  BadListView(const BadBlockMgr::BadBlkTable* list, uint32_t listed)
      : m_list(list), m_listed(list != nullptr ? listed : 0) {}
  // A plain list of block numbers (a scheme's converted copy of a list).
  static BadListView OfBlocks(const uint32_t* blocks, uint32_t listed);
  // Socket s's list of the scheme: the first m_bad_blks_listed[s] entries.
  static BadListView OfSocket(const BadBlockMgr& scheme, uint32_t socket);
  // The highest block at or below `top` that none of the four lists
  // holds; 0xFFFFFFFF when every block from `top` down to 0 is listed
  // somewhere.
  static uint32_t HighestUnlistedInAll(const BadListView lists[4], uint32_t top);

  uint32_t Size() const { return m_listed; }
  uint32_t At(uint32_t k) const { return m_blocks != nullptr ? m_blocks[k] : m_list[k].blk; }

  // True when `block` is listed.
  bool Contains(uint32_t block) const;
  // Listed entries b with first <= b <= last (unsigned); 0 when first > last.
  uint32_t CountInRange(uint32_t first, uint32_t last) const;
  // The first block at or after `block` that is not listed; 0xFFFFFFFF when
  // every block from `block` to 0xFFFFFFFE is listed.
  uint32_t NextGood(uint32_t block) const;
  // The first block of the first run of `n` consecutive unlisted blocks at
  // or after `block`: each window of n blocks with a listed block in it is
  // left past its last listed block. 0xFFFFFFFF when the run would not end
  // below 0xFFFFFFFF.
  uint32_t FirstGoodRun(uint32_t block, uint32_t n) const;
  // The last block at or before `block` that is not listed; 0xFFFFFFFF when
  // every block from `block` down to 0 is listed.
  uint32_t PrevGood(uint32_t block) const;

 private:
  const BadBlockMgr::BadBlkTable* m_list = nullptr;
  const uint32_t* m_blocks = nullptr;
  uint32_t m_listed = 0;
};

}  // namespace bbm
