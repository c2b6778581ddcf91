// Leaving blank pages out.
//
// In host operating mode 3 (the first word of the host's option record) a
// page whose image data are 0xFF in every main and spare byte need not be
// programmed: the scheme hands the engine null data pointers for it, so it
// is neither programmed nor verified in any socket and keeps its erased
// state. Reading goes on as for any other page.
#pragma once

#include <cstdint>

#include "bbm/BadBlockMgr.h"

namespace bbm {

// A heap page of m_page_sz_bytes bytes of 0xFF, to compare against; 553
// when the heap has none. The caller frees it with delete[].
unsigned char* BlankPageNew(const BadBlockMgr& scheme);

enum BLANK_SKIP_E : uint32_t {
  // Only in host mode 3, with the debug line.
  BLANK_SKIP_IN_MODE_3 = 0,
  // In every mode, without a line.
  BLANK_SKIP_ALWAYS = 1,
};

// In mode 3, when data[0] equals `blank` over the whole page: the four
// pointers become null and "Page Skip on Blk = %d, Page = %d\n" goes to the
// debug output. Asks the host for its options on every call.
// With BLANK_SKIP_ALWAYS, a blank page is left out whatever the mode.
void BlankPageSkip(const BadBlockMgr& scheme, const unsigned char* blank, uint32_t block,
                   uint32_t page, unsigned char* data[4], BLANK_SKIP_E when = BLANK_SKIP_IN_MODE_3);

}  // namespace bbm
