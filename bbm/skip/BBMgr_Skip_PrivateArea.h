// Scheme "Skip Bad Blocks within PrivateArea" (ID 107): programs only the
// private area, the first "Blocks of Private Area" logical blocks of the
// image, placed by the skip rule (each block moves up past the bad blocks
// of its socket). Image blocks beyond the private area are not programmed
// and nothing else is written. Large-page devices (64 spare words) only.
#pragma once

#include "bbm/skip/skip_common.h"

class BBMgr_Skip_PRA : public BBMgr_SkipRule {
 public:
  using BBMgr_SkipRule::BBMgr_SkipRule;

  // Base Initialize, then "Blocks of Private Area" (required, at most
  // device blocks - most bad blocks). Errors 553.
  void Initialize() override;
  // min(m_image_blocks, m_private_blocks); reading covers the same.
  uint32_t NumBlocksProgGet() override;
  ~BBMgr_Skip_PRA() override;

  // "Blocks of Private Area" when the host does not say.
  static constexpr uint32_t kPrivateBlocksPreset = 33;

  uint32_t m_private_blocks = kPrivateBlocksPreset;  // logical blocks of the private area
};
