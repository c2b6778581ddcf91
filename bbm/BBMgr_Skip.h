// The skip rule and scheme "Skip Bad Blocks" (ID 1; ID 181 builds it too).
//
// `BBMgr_SkipRule` is the rule: every logical block moves up past the bad
// blocks of its socket. It gives the two translation forms (the
// three-argument one in the slot after the destructor) and the block
// counts, adds no member and prints nothing of its own; schemes that place
// the image by the rule derive from it, with their own destructor line.
//
// `BBMgr_Skip` is the rule plus its destructor line "BBMgr_Skip: dtor":
// the base of the partition base BBMgr_Qualcomm and of most skip-style
// schemes, whose destructor chains print that line.
#pragma once

#include "bbm/BadBlockMgr.h"

class BBMgr_SkipRule : public BadBlockMgr {
 public:
  using BadBlockMgr::BadBlockMgr;

  // BlockNumTranslate(L, phys, 0) through the object.
  void BlockNumTranslate(uint32_t logBlock, uint32_t phys[4]) override;
  // min(m_image_blocks, m_dev_blocks - m_blk_bad_max), unsigned.
  uint32_t NumBlocksProgGet() override;
  ~BBMgr_SkipRule() override;

  // The skip translation from a start block: per socket, the physical block
  // with exactly logBlock - startBlock good blocks before it from startBlock
  // on. A result at or past the device end raises 40 for every socket,
  // active or not.
  virtual void BlockNumTranslate(uint32_t logBlock, uint32_t phys[4], uint32_t startBlock);

 protected:
  // For schemes that take large-page devices only (64 spare words): 553
  // kLargePageOnlyText otherwise, raised with the caller's line and file.
  void LargePageOnly(uint32_t line = __builtin_LINE(), const char* file = __builtin_FILE()) const;
};

class BBMgr_Skip : public BBMgr_SkipRule {
 public:
  using BBMgr_SkipRule::BBMgr_SkipRule;

  ~BBMgr_Skip() override;
};
