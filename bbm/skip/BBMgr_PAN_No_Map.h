// Scheme "PAN No Map style" (ID 127): the PAN boot-area layout (see
// pan_no_map_common.h); a socket with more listed bad blocks than the
// replacement area holds, anywhere in the device, is failed.
#pragma once

#include "bbm/skip/pan_no_map_common.h"

class BBMgrPAN_No_Map : public BBMgr_PanNoMapCommon {
 public:
  using BBMgr_PanNoMapCommon::BBMgr_PanNoMapCommon;

  ~BBMgrPAN_No_Map() override;

 protected:
  bool LimitExceeded(uint32_t socket, char* text, size_t size) override;
};
