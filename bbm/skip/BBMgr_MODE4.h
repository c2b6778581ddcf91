// Scheme "Techsonic Mode4 style" (ID 53): skip placement behind a block
// offset, with the socket's bad-block table page "NAND128MMODE4" in its first good
// block when the offset is 0 (layout in mode_table_skip.h).
#pragma once

#include "bbm/skip/mode_table_skip.h"

class BBMgr_MODE4 : public BBMgr_ModeTableSkip {
 public:
  using BBMgr_ModeTableSkip::BBMgr_ModeTableSkip;

  ~BBMgr_MODE4() override;

 protected:
  const TableLayout& Layout() const override;
};
