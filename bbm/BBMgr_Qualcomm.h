// Scheme "Qualcomm MSM6100 style" (ID 6): a plain skip scheme, and the thin
// base of the multi-partition schemes, which inherit its constructor,
// destructor and skip behaviour and add their own partition code.
#pragma once

#include "bbm/BBMgr_Skip.h"

class BBMgr_Qualcomm : public BBMgr_Skip {
 public:
  using BBMgr_Skip::BBMgr_Skip;

  void NewImageDataNotify() override;
  ~BBMgr_Qualcomm() override;
};
