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

// BlockFlagSet (1, b, flag) for b = below - 1, below - 2, down to
// below - n, in that order ("n blocks below `below`"); nothing when n is 0.
void BlockFlagsSetDown(FlashProgAPI* api, uint32_t below, uint32_t n, uint32_t flag);

class BadBlockMgr;
namespace bbm {
struct PartitionSet;
}

// The gap walk of the block-number partition schemes: partitions visited
// from the last down to the first, each visit ending with one
// BlockFlagsCommit, the no-data flag given to
//   last partition, used:   the blocks from its data end up to the device
//                           end (device end - 1 first), then its gap;
//   a used partition p:     its gap, the blocks between the data end of
//                           partition p - 1 (block 0 for p = 0) and its
//                           start, highest first;
//   unused p after a used one: the blocks from that one's data end up to
//                           the device end.
// gapBlocks[p] (may be null) receives the number of blocks of p's visit
// below its start, or below the device end for an unused partition. The
// walk takes used partitions in block order, none after an unused one
// (PartitionSetCheckLayout with `contiguous`).
//
// `GAP_FLAGS_ONE_COMMIT` is the walk's other form: no tail behind a used
// last partition, and one BlockFlagsCommit after the whole walk instead of
// one per visit.
enum GAP_FLAGS_E : uint32_t {
  GAP_FLAGS_COMMIT_EACH = 0,
  GAP_FLAGS_ONE_COMMIT = 1,
};
void PartitionGapFlags(FlashProgAPI* api, const bbm::PartitionSet& set, uint32_t devBlocks,
                       uint32_t* gapBlocks, GAP_FLAGS_E form = GAP_FLAGS_COMMIT_EACH);

// The flags of the page-addressed partition schemes, then one commit:
//   1. (SMP_FLAGS_BOOT_AREA only) partition 0 is a boot area: its blocks
//      start .. end - 1 get the data flag (increasing), its end block the
//      no-data flag;
//   2. reserve flags: for each partition from the last down to the first
//      (down to index 1 with a boot area), its reserve, end - (start +
//      length - 1) blocks, gets the no-data flag from the end block down;
//   3. (SMP_FLAGS_ALL only) every block below the first partition,
//      between two partitions and after the last gets the no-data flag, in
//      increasing order.
// reserve[p] (may be null) receives partition p's reserve (0 for a boot
// area). The partitions lie in block order without overlap
// (PartitionSetCheckLayout).
enum SMP_FLAGS_E : uint32_t {
  SMP_FLAGS_ALL = 0,        // reserve and outside flags
  SMP_FLAGS_NO_OUTSIDE = 1,  // reserve flags only
  SMP_FLAGS_BOOT_AREA = 2,  // boot area, reserve flags of the others
};
void PartitionReserveFlags(FlashProgAPI* api, const bbm::PartitionSet& set, uint32_t devBlocks,
                           SMP_FLAGS_E form, uint32_t* reserve);

// The flags of an image whose data begin `offsetBlocks` blocks in, then one
// commit: blocks 0 .. offsetBlocks - 1 get the no-data flag (increasing),
// then every device block k, in increasing order, that lies below the
// offset or in no partition's data window start + offset .. start + length
// + offset - 1 (signed comparisons, every partition of the set, used or
// not).
void PartitionWindowFlags(FlashProgAPI* api, const bbm::PartitionSet& set, uint32_t devBlocks,
                          uint32_t offsetBlocks);

// Every device block first gets the no-data flag (increasing order), then
// the data blocks of each used partition, in partition order, get the data
// flag (start to start + length - 1, never past the device end). With a `checker`, each used
// partition's start and data end are checked (PartitionDataRangeCheck)
// just before its data flags. No commit.
void PartitionDataFlags(FlashProgAPI* api, const bbm::PartitionSet& set, uint32_t devBlocks,
                        BadBlockMgr* checker = nullptr);
