// Scheme "Skip bad blocks MLC2" (ID 138): the skip rule, with pages 4 to 9, 126 and 127 of
// logical block 0 left out (see mlc_skip.h).
#pragma once

#include "bbm/skip/mlc_skip.h"

class BBMgr_Skip_MLC2 : public BBMgr_SkipMlcPages {
 public:
  using BBMgr_SkipMlcPages::BBMgr_SkipMlcPages;

  ~BBMgr_Skip_MLC2() override;

 protected:
  uint32_t OmittedPages(const uint32_t** pages) const override;
};
