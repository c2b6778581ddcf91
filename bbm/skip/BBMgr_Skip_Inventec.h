// Scheme "Skip_Inventec" (ID 88): the skip rule with blocks 0 to 9 required
// good in every socket (see required_good_skip.h). Choosing this ID also
// makes the engine mark bad blocks on the first Program call.
#pragma once

#include "bbm/skip/required_good_skip.h"

class BBMgr_Skip_Inventec : public BBMgr_RequiredGoodSkip {
 public:
  using BBMgr_RequiredGoodSkip::BBMgr_RequiredGoodSkip;

  void Initialize() override;
  ~BBMgr_Skip_Inventec() override;

 protected:
  const char* SchemeClassName() const override { return "BBMgr_Skip_Inventec"; }
};
