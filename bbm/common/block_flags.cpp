#include "bbm/common/block_flags.h"

void BlockFlagsSetRange(FlashProgAPI* api, uint32_t first, uint32_t last, uint32_t flag) {
  if (first > last) return;
  for (uint32_t b = first;; ++b) {
    api->BlockFlagSet(1, b, flag);
    if (b == last) break;
  }
}
