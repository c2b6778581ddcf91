// Scheme "PAN No Map Config style" (ID 169): the PAN boot-area layout (see
// pan_no_map_common.h); a socket with more listed bad blocks inside the
// boot area than "# of Allowable Bad Blocks in Boot Area" (default: the
// replacement area's size) is failed. The feature changes only the limit,
// not the layout.
#pragma once

#include "bbm/skip/pan_no_map_common.h"

class BBMgrPAN_No_Map_Config : public BBMgr_PanNoMapCommon {
 public:
  using BBMgr_PanNoMapCommon::BBMgr_PanNoMapCommon;

  // Base Initialize, the optional limit feature, then the no-data flags.
  void Initialize() override;
  ~BBMgrPAN_No_Map_Config() override;

  uint32_t m_allowed_bb_cfg = m_num_allowed_bb;  // bad blocks allowed inside the boot area

 protected:
  bool LimitExceeded(uint32_t socket, char* text, size_t size) override;
};
