// Scheme "Skip Bad Blocks for MLC" (ID 98): the skip rule, with pages 2 to 5, 126 and 127 of
// logical block 0 left out (see mlc_skip.h).
#pragma once

#include "bbm/skip/mlc_skip.h"

class BBMgr_Skip_MLC : public BBMgr_SkipMlcPages {
 public:
  using BBMgr_SkipMlcPages::BBMgr_SkipMlcPages;

  ~BBMgr_Skip_MLC() override;

 protected:
  uint32_t OmittedPages(const uint32_t** pages) const override;
};
