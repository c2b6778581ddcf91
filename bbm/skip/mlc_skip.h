// Shared part of the MLC skip schemes that leave fixed pages of logical
// block 0 unprogrammed (IDs 98, 138, 176, 186).
//
// The image is placed by the skip rule. A page left out gets null data
// pointers, so the engine neither programs nor verifies it in any socket
// and it keeps its erased state; reading it goes on as for any other page.
// Each scheme names its pages; pages 126 and 127 exist only on devices
// with 128 pages per block.
#pragma once

#include "bbm/skip/skip_common.h"

// Pages 4 to 9, 126 and 127: the pages the MLC2, MLC4 and MLC5 schemes
// leave out.
extern const uint32_t kMlcLatePages[8];

class BBMgr_SkipMlcPages : public BBMgr_SkipRule {
 public:
  using BBMgr_SkipRule::BBMgr_SkipRule;

  // The base page data (bounds checks first), mode DATA_MODE_IMAGE, and
  // null pointers for the scheme's pages of logical block 0.
  void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, unsigned char* data[4],
                   ImagePageInfo& info) override;
  ~BBMgr_SkipMlcPages() override;

 protected:
  // The pages of logical block 0 left out; returns their number.
  virtual uint32_t OmittedPages(const uint32_t** pages) const = 0;

  // OmittedPages for a fixed list: points *pages at it, returns its length.
  template <uint32_t N>
  static uint32_t PageList(const uint32_t (&list)[N], const uint32_t** pages) {
    *pages = list;
    return N;
  }
};
