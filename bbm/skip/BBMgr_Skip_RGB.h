// Scheme "Skip with Required Good Blocks" (ID 94): the skip rule with the
// range of the mandatory features "Required good block area: Start block"
// and "Required good block area: Number of blocks" required good in every
// socket (see required_good_skip.h).
#pragma once

#include "bbm/skip/required_good_skip.h"

class BBMgr_Skip_RGB : public BBMgr_RequiredGoodSkip {
 public:
  using BBMgr_RequiredGoodSkip::BBMgr_RequiredGoodSkip;

  void Initialize() override;
  ~BBMgr_Skip_RGB() override;

 protected:
  const char* SchemeClassName() const override { return "BBMgr_Skip_RGB"; }
};
