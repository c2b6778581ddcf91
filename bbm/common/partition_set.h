// Partition sets: the user's partitions of a multi-partition scheme, each a
// range of physical blocks and the number of image blocks it holds.
//
// The arrays belong to the scheme (they are its members, in its own order);
// a `PartitionSet` points at them so the shared reading, checks, flags and
// maps work on every scheme's layout. Values are block numbers; a start of
// 0xFFFFFFFF marks an unused partition.
//
// Key families (p is the 0-based partition index):
//   QMP    "QMP Partition <p+1> Start" / "End" / "Length", p = 0..15
//   IMP    "IMP Partition <p+1> Start" / "End" / "Length", p = 0..15
//   QMP0   "QMP Partition <p> Start" / "End" / "Length", numbered from 0
//   SMP    "SMP Partition <p+1> Start" / "End" / "Length", p = 0..15 (or
//          more), with the count key "SMP Partition Number"
// A partition's three keys are read in the order Start, End, Length.
//
// Families whose values count smaller units than blocks (SMP: pages or
// main-area bytes) are converted as they are read, `unit` units to a
// block: start block = Start / unit, length = Length / unit rounded up,
// end block = End / unit (End names a unit inside the last block) or
// (End + 1) / unit - 1 (End names the last unit; an End below unit - 1
// gives 0xFFFFFFFF). All in 32-bit arithmetic.
#pragma once

#include <cstddef>
#include <cstdint>

#include "bbm/BadBlockMgr.h"

namespace bbm {

constexpr uint32_t kPartUnused = 0xFFFFFFFFu;
constexpr uint32_t kQmpPartitions = 16;
constexpr uint32_t kSmpPartitions = 28;

enum PARTITION_KEYS_E : uint32_t {
  PARTITION_KEYS_QMP = 0,
  PARTITION_KEYS_IMP = 1,
  PARTITION_KEYS_QMP0 = 2,
  PARTITION_KEYS_SMP = 3,
};

enum PARTITION_FIELD_E : uint32_t {
  PARTITION_FIELD_START = 0,
  PARTITION_FIELD_END = 1,
  PARTITION_FIELD_LENGTH = 2,
};

// The 16 fixed QMP key names of one field ("QMP Partition 1 Start" to
// "QMP Partition 16 Start"), for schemes that keep name arrays.
const char* const* QmpKeyNames(PARTITION_FIELD_E field);
// The 28 fixed SMP key names of one field ("SMP Partition 1 Start" to
// "SMP Partition 28 Start").
const char* const* SmpKeyNames(PARTITION_FIELD_E field);
// Formats the key of partition p in a family into buf (cap bytes).
const char* PartitionKeyName(PARTITION_KEYS_E keys, uint32_t p, PARTITION_FIELD_E field, char* buf,
                             size_t cap);

struct PartitionSet {
  uint32_t* start;
  uint32_t* end;     // inclusive
  uint32_t* length;  // image blocks of the partition
  uint32_t* size;    // end - start + 1 (32-bit arithmetic)
  uint32_t count;
  // With `lengthDecides`, a partition is used only when it also holds
  // image blocks: a length of 0 or 0xFFFFFFFF marks it unused.
  bool lengthDecides = false;

  bool Used(uint32_t p) const {
    if (start[p] == kPartUnused) return false;
    return !lengthDecides || (length[p] != 0 && length[p] != 0xFFFFFFFFu);
  }
  // start + length, without wrapping.
  uint64_t DataEnd(uint32_t p) const { return static_cast<uint64_t>(start[p]) + length[p]; }
};

// How a scheme reads its keys.
struct PartitionKeyRule {
  PARTITION_KEYS_E keys = PARTITION_KEYS_QMP;
  // Mandatory keys go through SFValueGetPrivate (553 "Missing parameter: %s");
  // optional ones keep the defaults below when absent.
  bool mandatory = true;
  uint32_t defaultStart = kPartUnused;
  uint32_t defaultEnd = kPartUnused;
  uint32_t defaultLength = 0;
  // Units to a block (see the top of the file); 1: the values are blocks.
  uint32_t unit = 1;
  // End names the partition's last unit rather than a unit of its last block.
  bool endIsLastUnit = false;
};

// The count key of a family ("SMP Partition Number"); null for families
// without one.
const char* PartitionCountKeyName(PARTITION_KEYS_E keys);
// Reads the family's mandatory count key (553 "Missing parameter: %s" with
// the caller's line and file) and refuses, with 553 "Partition Number is
// invalid value.", a count outside min..max.
uint32_t PartitionCountRead(BadBlockMgr& scheme, PARTITION_KEYS_E keys, uint32_t min,
                            uint32_t max, uint32_t line = __builtin_LINE(),
                            const char* file = __builtin_FILE());

// Reads partition p's Start, End and Length, converts them to blocks by
// the rule's unit and sets its size. Missing
// mandatory keys are raised with the caller's line and file.
void PartitionRead(BadBlockMgr& scheme, const PartitionSet& set, uint32_t p,
                   const PartitionKeyRule& rule, uint32_t line = __builtin_LINE(),
                   const char* file = __builtin_FILE());
// 553 "Partition End Address exceeds device size." when partition p's end
// is not 0xFFFFFFFF and lies above the device's block count (an end equal
// to it passes; the map building refuses it with error 32).
void PartitionEndCheck(BadBlockMgr& scheme, const PartitionSet& set, uint32_t p);
// The strict form: 553 with the same text when the end is not 0xFFFFFFFF
// and lies at or above the device's block count (an end equal to it too).
void PartitionEndCheckStrict(BadBlockMgr& scheme, const PartitionSet& set, uint32_t p);
// For a used partition p, with its inclusive end: 553 "Partition End
// Address exceeds device size." when it has no end (0xFFFFFFFF), 553
// "Partition Start address exceeds end address." when it starts after its
// end, 553 "Partition Length exceeds partition size." when its length
// exceeds end - start + 1. Nothing for an unused partition.
void PartitionBoundsCheck(BadBlockMgr& scheme, const PartitionSet& set, uint32_t p);
// Every partition in index order: read, then the end check (used or not).
void PartitionSetRead(BadBlockMgr& scheme, const PartitionSet& set, const PartitionKeyRule& rule,
                      uint32_t line = __builtin_LINE(), const char* file = __builtin_FILE());

// 553 "Partition Start Address is invalid value." when partition p's start
// is negative as a signed value or above the device's block count, and 553
// "Partition Length is invalid value." when start + length is (taken
// without wrapping).
void PartitionDataRangeCheck(BadBlockMgr& scheme, const PartitionSet& set, uint32_t p);

// Refuses, with 553, layouts the flags and maps cannot serve: a used
// partition whose end lies below its start, whose length exceeds its size,
// whose data run past the device end, or that starts at or before the end
// of the used partition before it (overlapping or out of order). With
// `contiguous`, also a used partition after an unused one (the gap walk
// counts each gap from the partition just before).
void PartitionSetCheckLayout(BadBlockMgr& scheme, const PartitionSet& set, bool contiguous);

}  // namespace bbm
