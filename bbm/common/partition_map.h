// Partition block maps: per socket, the physical block of every logical
// block of the device.
//
// Each socket has a table of m_dev_blocks u32 entries in host memory,
// indexed by logical block: the physical block that receives it, or
// 0xFFFFFFFF for none (identity mode: the block itself). The scheme keeps
// the four pointers and the per-partition bad counts as its members; it
// allocates the tables in Initialize, rebuilds them after every bad-block
// report whose base check passed, translates by reading them and returns
// them in its destructor.
//
// Building one socket's table, for each used partition p in index order:
//   1. count the socket's listed bad blocks inside start..end;
//   2. more than the partition's spare blocks (size - length, or the
//      scheme's own limit): the not-enough line (partition index from 0,
//      socket number 4 - s) to the event log and SocketFail (6, 1 << s, 0,
//      1); mapping goes on;
//   3. end at or past the device end: error 32 "assert failed:
//      endPart<m_dev_blocks"; a first logical block negative as a signed
//      value: error 32 "assert failed: logBlock>=0";
//   4. the walk: logical blocks first .. end in increasing order take the
//      candidate physical blocks from start on that are not listed bad, one
//      each (in a pair range two adjacent good blocks each). Every candidate
//      is tested against the socket's whole list, so the result is the
//      merge of a sorted list and also right on any list. Candidates below
//      the start (a walk that begins below it) are taken as they come: a
//      listed block there neither counts nor moves the data. The last
//      logical blocks of a partition with bad blocks map past its end; they
//      carry the no-data flag;
//   5. with the fit test, a partition whose last data block maps past the
//      block its data may reach (a pair walk can give up good blocks the
//      count does not see) fails the socket as in 2, once per partition.
//
// Identity mode for the last used partition (`lastIdentity`, a table
// partition): it is counted and checked as above but not walked; its
// blocks keep the identity, and logical block `tableBlock` goes to the
// highest good block of the partition (BadListView::PrevGood from its end,
// never below its start). When that is not the table block's own number,
// the `tableMoved` line (socket number, block) goes to the event log, and
// the logical block whose identity it was takes the table block's former
// physical block, so no physical block serves two logical blocks; a
// displaced block that carries the partition's data (below start + length)
// fails the socket with the not-enough line instead. A partition of one
// block (start >= end), or one whose every block is bad, writes the
// `tooMany` line (bad count, partition index, socket number) and fails the
// socket with SocketFail (6, 1 << s, bad count, 0x4444).
#pragma once

#include <cstdint>

#include "bbm/BadBlockMgr.h"
#include "bbm/common/bad_list.h"
#include "bbm/common/partition_set.h"

namespace bbm {

// The two forms of the not-enough line: (partition index, socket number).
extern const char* const kNotEnoughOnSkt;
extern const char* const kNotEnoughOnDut;

enum MAP_FILL_E : uint32_t {
  MAP_FILL_NONE = 0,      // entries outside the partitions read 0xFFFFFFFF
  MAP_FILL_IDENTITY = 1,  // entries outside the partitions map to themselves
};

// What differs between the schemes' walks; the defaults are the plain walk.
struct PartitionMapRules {
  const char* notEnough = kNotEnoughOnSkt;
  MAP_FILL_E fill = MAP_FILL_NONE;
  // Per partition: most bad blocks it takes; null: size - length.
  const uint32_t* maxBad = nullptr;
  // Per partition: the first logical block lies this far below the start;
  // null: logical blocks begin at the start.
  const uint32_t* logicalBack = nullptr;
  // The first candidate lies this far below the start (candidates below
  // block 0 store 0xFFFFFFFF).
  uint32_t candidateBack = 0;
  // The value stored for a candidate (a renumbering); null: the candidate.
  uint32_t (*transform)(uint32_t candidate, const void* context) = nullptr;
  const void* transformContext = nullptr;
  // Logical blocks pairFirst .. pairLast (an even count) take two adjacent
  // good candidates per two logical blocks. The range applies in every
  // partition whose walk reaches it: a scheme that pairs inside one
  // partition sets it only when that partition holds the whole range.
  uint32_t pairFirst = kPartUnused;
  uint32_t pairLast = 0;
  // The fit test after each partition's walk: its last data block (first
  // logical block + length - 1) must map at or below fitEnd[p] (null: the
  // partition's end).
  bool fitCheck = false;
  const uint32_t* fitEnd = nullptr;
  // Partition 0 kept in place, neither counted nor checked: logical blocks
  // start .. end - 1 map to themselves less candidateBack, 0xFFFFFFFF where
  // that block is listed; the end block stays unmapped.
  bool firstInPlace = false;
  // A block every socket needs good: after each counted partition's check,
  // a socket that lists it gets `requiredGoodLine` (socket number) and is
  // failed as in step 2. 0xFFFFFFFF: none.
  uint32_t requiredGood = kPartUnused;
  const char* requiredGoodLine = nullptr;
  // Identity mode of the last used partition (see above).
  bool lastIdentity = false;
  uint32_t tableBlock = kPartUnused;
  const char* tableMoved = "Mapped socket: %d  BB/PP-table blocks to: %d ";
  const char* tooMany = "Too many bad (%d) blocks in partition %d on DUT%d";
  // Four per-socket lists to walk against; null: the scheme's own lists.
  const BadListView* lists = nullptr;
  const char* endAssert = "assert failed: endPart<m_dev_blocks";
  const char* startAssert = "assert failed: logBlock>=0";
};

// How a scheme's special bad-block mark record is sized and filled.
struct MarkRecordRule {
  uint32_t (*entries)(const BadBlockMgr& scheme);
  // Fills a record that tests nothing yet.
  void (*fill)(BadBlockMgr& scheme, uint16_t* record, uint32_t entries);
};

// Takes each missing table (m_dev_blocks entries) from the host, every
// entry 0xFFFFFFFF until the first build; 553 when the host has no memory
// for one.
void PartitionMapsAlloc(BadBlockMgr& scheme, uint32_t* maps[4]);
// Returns every table to the host.
void PartitionMapsFree(BadBlockMgr& scheme, uint32_t* maps[4]);
// The maps (PartitionMapsAlloc) and, when *record is still null, the record
// of the rule: taken from the host (553 without memory) and filled.
void PartitionMapsAndRecordAlloc(BadBlockMgr& scheme, uint32_t* maps[4], uint16_t** record,
                                 const MarkRecordRule& rule);

// Rebuilds the four tables. partBad holds `stride` counters per socket
// (u32[4][stride], stride >= set.count). True when the host answered a
// SocketFail with 0 (no socket left).
bool PartitionMapsBuild(BadBlockMgr& scheme, const PartitionSet& set, uint32_t* const maps[4],
                        uint32_t* partBad, uint32_t stride,
                        const PartitionMapRules& rules = PartitionMapRules());

// What a partition scheme's BadBlocksReadNotify does: the base check of
// BadBlockMgr; when it passes, the maps rebuilt. True when the base check
// or a SocketFail answer says no socket is left.
bool PartitionNotifyAndBuild(BadBlockMgr& scheme, const PartitionSet& set,
                             uint32_t* const maps[4], uint32_t* partBad, uint32_t stride,
                             const PartitionMapRules& rules = PartitionMapRules());

// phys[s] = maps[s][logical]. A logical block past the tables is error 40
// (no text); tables not yet taken are error 32.
void PartitionMapsTranslate(const BadBlockMgr& scheme, uint32_t* const maps[4], uint32_t logical,
                            uint32_t phys[4]);

}  // namespace bbm
