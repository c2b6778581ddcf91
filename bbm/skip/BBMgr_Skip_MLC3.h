// Scheme "Skip bad blocks MLC3" (ID 139): the skip rule; when the host runs
// in operating mode 3 (first word of its option record), every page whose
// image data (main and spare area) are all 0xFF is left out: it gets null
// data pointers, so the engine neither programs nor verifies it in any
// socket. Reading it goes on as for any other page.
#pragma once

#include "bbm/common/blank_page.h"
#include "bbm/skip/skip_common.h"

class BBMgr_Skip_MLC3 : public BBMgr_SkipRule {
 public:
  using BBMgr_SkipRule::BBMgr_SkipRule;

  void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, unsigned char* data[4],
                   ImagePageInfo& info) override;
  ~BBMgr_Skip_MLC3() override;

  // One erased page (m_page_sz_bytes bytes of 0xFF), the pattern of a blank page.
  unsigned char* m_blank_page = bbm::BlankPageNew(*this);
};
