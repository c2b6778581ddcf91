// Runs of per-block program flags for the host.
//
// A scheme tells the host which logical blocks receive image data with
// `FlashProgAPI::BlockFlagSet` (1, block, flag): flag 1 the block carries
// data, flag 0 it receives none (the no-data flag), so the host leaves it
// out of its program run. Schemes set these in `Initialize`, usually for
// whole runs of blocks, some followed by one `BlockFlagsCommit`.
#pragma once

#include <cstdint>

#include "FlashProgAPI.h"

// BlockFlagSet (1, b, flag) for b = first up to last inclusive, in
// increasing order; nothing when first > last.
void BlockFlagsSetRange(FlashProgAPI* api, uint32_t first, uint32_t last, uint32_t flag);
