// Scheme "Techsonic Mode5 style" (ID 72): skip placement behind a block
// offset, with the socket's bad-block table page "NAND002GMODE5" in its first good
// block when the offset is 0 (layout in mode_table_skip.h).
#pragma once

#include "bbm/skip/mode_table_skip.h"

class BBMgr_MODE5 : public BBMgr_ModeTableSkip {
 public:
  using BBMgr_ModeTableSkip::BBMgr_ModeTableSkip;

  // Also tells the host that the last logical block carries data.
  void Initialize() override;
  ~BBMgr_MODE5() override;

 protected:
  const TableLayout& Layout() const override;
};
