// Scheme "Monahans with AtmelECC" (ID 201): the relocation table of
// "Monahans BBM", its spare area protected by two three-byte Hamming codes
// per 512 bytes (ECC_Monahans_2_3BByte); "ECC Byte Swap Enable" keeps a
// 16-bit device's ECC bytes unexchanged (monahans_relocation.h).
#pragma once

#include "bbm/tables/monahans_relocation.h"

class BBMgr_Monahans_AtmelECC : public MonahansRelocation {
 public:
  using MonahansRelocation::MonahansRelocation;

  void Initialize() override;
  ~BBMgr_Monahans_AtmelECC() override;
};
