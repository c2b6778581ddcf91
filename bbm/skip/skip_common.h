// Shared machinery of the skip-style schemes that are not `BBMgr_Skip`.
//
// Several schemes place the image by the skip rule (every logical block
// moves up past the bad blocks of its socket) but derive from `BadBlockMgr`
// directly: their destructor chain is their own line and then the base's,
// without "BBMgr_Skip: dtor". `BBMgr_SkipRule` gives them the rule once:
// the two translation forms (the three-argument one in the slot after the
// destructor, as `BBMgr_Skip` has it) and the block counts. It adds no
// member and prints nothing of its own.
#pragma once

#include "bbm/BadBlockMgr.h"

// True when `page` is one of the `count` entries of `pages`.
bool PageInList(uint32_t page, const uint32_t* pages, uint32_t count);

class BBMgr_SkipRule : public BadBlockMgr {
 public:
  using BadBlockMgr::BadBlockMgr;

  // BlockNumTranslate(L, phys, 0) through the object.
  void BlockNumTranslate(uint32_t logBlock, uint32_t phys[4]) override;
  // SkipBlockCount: min(m_image_blocks, m_dev_blocks - m_blk_bad_max), unsigned.
  uint32_t NumBlocksProgGet() override;
  // NumBlocksProgGet through the object.
  uint32_t NumBlocksReadGet() override;
  ~BBMgr_SkipRule() override;

  // The skip rule from a start block for every socket; a result at or past
  // the device end raises 40 (no text), for active and inactive sockets.
  virtual void BlockNumTranslate(uint32_t logBlock, uint32_t phys[4], uint32_t startBlock);

 protected:
  // For schemes that take large-page devices only: 553 "Only Large page
  // devices supportted by this BBM now", raised with the caller's line and
  // file, unless a page has 64 spare words.
  void LargePageOnly(uint32_t line = __builtin_LINE(), const char* file = __builtin_FILE()) const;
  // Reads a special feature the scheme cannot do without; absent: 553
  // "Missed Special Feature '<name>'", raised with the caller's line and file.
  void RequiredFeatureGet(const char* name, uint32_t* value, uint32_t line = __builtin_LINE(),
                          const char* file = __builtin_FILE()) const;
};
