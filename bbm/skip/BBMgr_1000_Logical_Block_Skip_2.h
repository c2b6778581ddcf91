// Scheme "1000 Logical Block Skip 2.0" (ID 54), zone layout of zone_skip.h.
//
// Zone z holds logical blocks 1000z to 1000z + 999 at physical blocks 1024z
// to 1024z + 999; its 24 other blocks absorb its bad blocks. A socket with
// more than 24 bad blocks in one zone is failed after the bad-block report:
// its last logical blocks of that zone would otherwise land on the blocks
// of the next zone's first logical blocks.
#pragma once

#include "bbm/skip/zone_skip.h"

class BBMgr_2_1000_LogBlock_Skip : public BBMgr_ZoneSkip {
 public:
  using BBMgr_ZoneSkip::BBMgr_ZoneSkip;

  void Initialize() override;
  void BlockNumTranslate(uint32_t logBlock, uint32_t phys[4]) override;
  // min(image blocks, device blocks - 24 per zone).
  uint32_t NumBlocksProgGet() override;
  bool BadBlocksReadNotify() override;
  ~BBMgr_2_1000_LogBlock_Skip() override;
};
