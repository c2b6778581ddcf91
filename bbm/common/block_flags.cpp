#include "bbm/common/block_flags.h"

#include "bbm/common/partition_set.h"

void BlockFlagsSetRange(FlashProgAPI* api, uint32_t first, uint32_t last, uint32_t flag) {
  if (first > last) return;
  for (uint32_t b = first;; ++b) {
    api->BlockFlagSet(1, b, flag);
    if (b == last) break;
  }
}

void BlockFlagsSetDown(FlashProgAPI* api, uint32_t below, uint32_t n, uint32_t flag) {
  for (uint32_t k = 1; k <= n; ++k) api->BlockFlagSet(1, below - k, flag);
}

void PartitionGapFlags(FlashProgAPI* api, const bbm::PartitionSet& set, uint32_t devBlocks,
                       uint32_t* gapBlocks, GAP_FLAGS_E form) {
  const bool commitEach = form == GAP_FLAGS_COMMIT_EACH;
  for (uint32_t p = set.count; p-- > 0;) {
    uint32_t gap = 0;
    uint32_t below = 0;
    if (set.Used(p)) {
      const uint32_t dataEnd = set.start[p] + set.length[p];
      if (commitEach && p + 1 == set.count && devBlocks != dataEnd) {
        BlockFlagsSetDown(api, devBlocks, devBlocks - dataEnd, 0);
      }
      below = set.start[p];
      gap = p == 0 ? set.start[0] : set.start[p] - (set.start[p - 1] + set.length[p - 1]);
    } else if (p > 0 && set.Used(p - 1)) {
      below = devBlocks;
      gap = devBlocks - (set.start[p - 1] + set.length[p - 1]);
    }
    if (gapBlocks != nullptr) gapBlocks[p] = gap;
    BlockFlagsSetDown(api, below, gap, 0);
    if (commitEach) api->BlockFlagsCommit();
  }
  if (!commitEach) api->BlockFlagsCommit();
}

void PartitionDataFlags(FlashProgAPI* api, const bbm::PartitionSet& set, uint32_t devBlocks,
                        BadBlockMgr* checker) {
  if (devBlocks > 0) BlockFlagsSetRange(api, 0, devBlocks - 1, 0);
  for (uint32_t p = 0; p < set.count; ++p) {
    if (!set.Used(p)) continue;
    if (checker != nullptr) bbm::PartitionDataRangeCheck(*checker, set, p);
    // Data flags stop at the device end whatever the length says.
    const uint64_t dataEnd = set.DataEnd(p) < devBlocks ? set.DataEnd(p) : devBlocks;
    if (dataEnd <= set.start[p]) continue;
    BlockFlagsSetRange(api, set.start[p], static_cast<uint32_t>(dataEnd - 1), 1);
  }
}

void PartitionReserveFlags(FlashProgAPI* api, const bbm::PartitionSet& set, uint32_t devBlocks,
                           SMP_FLAGS_E form, uint32_t* reserve) {
  uint32_t first = 0;
  if (form == SMP_FLAGS_BOOT_AREA && set.count > 0) {
    if (set.end[0] > set.start[0]) BlockFlagsSetRange(api, set.start[0], set.end[0] - 1, 1);
    api->BlockFlagSet(1, set.end[0], 0);
    if (reserve != nullptr) reserve[0] = 0;
    first = 1;
  }
  for (uint32_t p = set.count; p-- > first;) {
    const uint32_t n = set.end[p] - (set.start[p] + set.length[p] - 1);
    if (reserve != nullptr) reserve[p] = n;
    BlockFlagsSetDown(api, set.end[p] + 1, n, 0);
  }
  if (form == SMP_FLAGS_ALL) {
    uint32_t j = 0;
    for (uint32_t k = 0; k < devBlocks; ++k) {
      if (j == set.count || k < set.start[j]) {
        api->BlockFlagSet(1, k, 0);
      } else {
        k = set.end[j];
        ++j;
      }
    }
  }
  api->BlockFlagsCommit();
}

namespace {

// True when block k lies in a data window of the set (signed comparisons).
bool InSomeWindow(const bbm::PartitionSet& set, uint32_t k, uint32_t offsetBlocks) {
  const int64_t block = static_cast<int32_t>(k);
  for (uint32_t p = 0; p < set.count; ++p) {
    const int64_t first = static_cast<int32_t>(set.start[p] + offsetBlocks);
    const int64_t last = static_cast<int32_t>(set.start[p] + set.length[p] + offsetBlocks - 1);
    if (block >= first && block <= last) return true;
  }
  return false;
}

}  // namespace

void PartitionWindowFlags(FlashProgAPI* api, const bbm::PartitionSet& set, uint32_t devBlocks,
                          uint32_t offsetBlocks) {
  if (offsetBlocks > 0) BlockFlagsSetRange(api, 0, offsetBlocks - 1, 0);
  for (uint32_t k = 0; k < devBlocks; ++k) {
    if (k < offsetBlocks || !InSomeWindow(set, k, offsetBlocks)) api->BlockFlagSet(1, k, 0);
  }
  api->BlockFlagsCommit();
}
