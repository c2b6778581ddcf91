// Shared part of the skip schemes with a range of blocks that must be good
// in every socket (IDs 88 and 94).
//
// The image is placed by the skip rule, but a bad block that the engine
// reports inside the range fails its socket on the spot: the block is
// neither counted nor listed, a debug line names it, and the socket goes to
// the host with reason 6 and the error address block * 4096 + 2048. Both
// schemes accept only devices with 64 spare words per page.
#pragma once

#include "bbm/skip/skip_common.h"

class BBMgr_RequiredGoodSkip : public BBMgr_SkipRule {
 public:
  using BBMgr_SkipRule::BBMgr_SkipRule;

  // Base initialisation, then the spare-area check; the scheme sets the
  // range after this.
  void Initialize() override;
  // Fails every socket of the mask for a block inside the range; lists it
  // as the base does otherwise. 1 when a socket-fail call answered 0.
  int ReportBadBlock(uint16_t sktMask, uint32_t block) override;
  ~BBMgr_RequiredGoodSkip() override;

  uint32_t m_good_area_start = 0;
  uint32_t m_good_area_size = 0;

 protected:
  // The class name that starts the debug line of a refused block.
  virtual const char* SchemeClassName() const = 0;
};
