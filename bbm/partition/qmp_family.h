// Shared body of the block-number multi-partition schemes (the QMP family:
// IDs 26, 116, 114, 129, 136, 153, 190, 217, 221).
//
// The user divides the device into up to 16 partitions, each a fixed range
// of physical blocks given in block numbers ("QMP Partition 1 Start" ..
// "QMP Partition 16 Length", or the IMP family), and says how many image
// blocks each holds. Image block n is logical block n: partition p's data
// are logical blocks start[p] .. start[p] + length[p] - 1. In every socket
// the k-th logical block of a partition goes to the k-th good block from the
// partition's start (bbm/common/partition_map.h), so bad blocks push data
// towards the partition's end, never into the next partition while its
// spare blocks suffice. Blocks that receive no image data get the no-data
// flag at initialisation; the scheme hands the engine a special bad-block
// mark record.
//
// `BBMgr_QmpFamily` holds the members and the steps; it prints nothing of
// its own, so each scheme's destructor chain is its own line followed by
// "BBMgr_Qualcomm: dtor", "BBMgr_Skip: dtor" and "BadBlockMgr: dtor". Its
// destructor returns the maps and the record to the host.
#pragma once

#include "bbm/BBMgr_Qualcomm.h"
#include "bbm/common/partition_map.h"
#include "bbm/common/partition_set.h"

class BBMgr_QmpFamily : public BBMgr_Qualcomm {
 public:
  using BBMgr_Qualcomm::BBMgr_Qualcomm;
  static constexpr uint32_t kParts = bbm::kQmpPartitions;

  using BBMgr_Skip::BlockNumTranslate;
  // phys[s] = the socket's map at the logical block; past the device: 40.
  void BlockNumTranslate(uint32_t logBlock, uint32_t phys[4]) override;
  // The whole device: m_dev_blocks.
  uint32_t NumBlocksProgGet() override;
  bool HasSpecialBBmark() override;
  uint16_t* GetSpecialBBmark() override;
  ~BBMgr_QmpFamily() override;

  bool IsPartitionUsed(uint32_t p) const { return m_part_start[p] != bbm::kPartUnused; }

  uint32_t m_part_start[kParts] = {};
  uint32_t m_part_end[kParts] = {};  // inclusive
  uint32_t m_part_length[kParts] = {};
  uint32_t m_part_size[kParts] = {};
  uint32_t m_part_bad[kSockets][kParts] = {};
  uint16_t* m_special_bb_mark = nullptr;  // host memory
  uint32_t m_gap_blocks[kParts] = {};
  uint32_t* m_block_map[kSockets] = {};  // host memory, m_dev_blocks entries each
  const char* m_sf_part_length[kParts] = {};
  const char* m_sf_part_start[kParts] = {};
  const char* m_sf_part_end[kParts] = {};

 protected:
  using MarkRecordRule = bbm::MarkRecordRule;

  bbm::PartitionSet Partitions();
  // BadBlockMgr::Initialize, the key names and the 48 mandatory keys (end
  // check per partition).
  void ReadPartitions(bbm::PARTITION_KEYS_E keys);
  // The layout check (`contiguous` for schemes whose flags walk the gaps).
  void CheckLayout(bool contiguous);
  // The common Initialize of the gap-walk schemes: ReadPartitions, the
  // contiguous layout check, the gap flags, AllocMapsAndRecord.
  void InitializeGapWalk(bbm::PARTITION_KEYS_E keys, const MarkRecordRule& rule);
  // The maps (553 without host memory) and, once per object, the record
  // (553 without host memory).
  void AllocMapsAndRecord(const MarkRecordRule& rule);
  // The base check; when it passes, the maps are rebuilt with the given
  // not-enough line. True when either the base or a SocketFail answer says
  // no socket is left.
  bool NotifyAndMap(const char* notEnough);

  // Record rules of the family.
  static const MarkRecordRule kUserCodesBySpare;  // spare units x word size entries
  static const MarkRecordRule kUserCodes64;       // 64 entries
  // 9 entries, fixed: on an 8-bit bus code 3 at entries 0 and 5, on a
  // 16-bit bus code 1 there; the end code at entry 6; 0 elsewhere.
  static const MarkRecordRule kFixedCodes9;
};
