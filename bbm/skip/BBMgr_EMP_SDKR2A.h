// Scheme "EMP File System for SDKR2A" (ID 146): the skip placement, with
// the target file system's two fixed blocks, block 0 (MBBS) and block 1
// (IFBS), required good in every socket, and a fixed special bad-block
// mark record that names spare units 0, 1 and 5 (code 3 each). Page data
// come from the image unchanged.
#pragma once

#include "bbm/skip/skip_common.h"

class BBMgr_EMP_SDKR2A : public BBMgr_SkipRule {
 public:
  using BBMgr_SkipRule::BBMgr_SkipRule;

  // Base Initialize, then the mark record (kept when it exists). Errors 553.
  void Initialize() override;
  // Base checks; then every socket with block 0 or 1 listed bad is failed.
  bool BadBlocksReadNotify() override;
  bool HasSpecialBBmark() override;
  uint16_t* GetSpecialBBmark() override;
  ~BBMgr_EMP_SDKR2A() override;

  uint16_t* m_special_bb_mark = nullptr;  // host memory, null until Initialize
};
