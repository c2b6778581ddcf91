// Scheme "Monahans BBM" (ID 108): the relocation table of Monahans-family
// systems in the last page of block 0, its spare area protected by the
// six-byte ECC_Monahans_6BYTE per 512 bytes (monahans_relocation.h).
#pragma once

#include "bbm/tables/monahans_relocation.h"

class BBMgr_Monahans : public MonahansRelocation {
 public:
  using MonahansRelocation::MonahansRelocation;

  void Initialize() override;
  ~BBMgr_Monahans() override;
};
