// Scheme "Qualcomm MSM6100 EFS style" (ID 9): the EFS-area placement
// (efs_family.h) with the padding unplaced; a socket fails when block D
// is bad ("Device FS Start block is bad on DUT %d.") or when more of its
// bad blocks lie at or below D than the padding holds. Base of ID 56.
#pragma once

#include "bbm/partition/efs_family.h"

class BBMgr_QualcommEFS : public BBMgr_EfsFamily {
 public:
  using BBMgr_EfsFamily::BBMgr_EfsFamily;

  using BBMgr_EfsFamily::BlockNumTranslate;
  bool BadBlocksReadNotify() override;
  ~BBMgr_QualcommEFS() override;
};
