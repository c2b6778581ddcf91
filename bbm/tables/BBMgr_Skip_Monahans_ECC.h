// Scheme "Skip With Monahans ECC" (ID 192): in spite of its name a plain
// skip scheme: each logical block moves up past the bad blocks of its
// socket, spare areas come from the image unchanged, nothing else is
// written. It derives from BadBlockMgr (not BBMgr_Skip) and reads no
// setting of its own.
#pragma once

#include "bbm/BBMgr_Skip.h"

class BBMgr_Skip_Monahans_ECC : public BBMgr_SkipRule {
 public:
  using BBMgr_SkipRule::BBMgr_SkipRule;

  ~BBMgr_Skip_Monahans_ECC() override;
};
