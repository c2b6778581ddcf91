// Shared body of the page-addressed multi-partition schemes (the SMP
// family: IDs 66, 120, 149, 215).
//
// The user cuts a whole-device image into partitions given in pages
// ("SMP Partition Number", "SMP Partition 1 Start" .. "SMP Partition <N>
// Length"): a partition is the blocks Start / ppb .. End / ppb, and its
// first Length / ppb blocks (rounded up) carry data. Logical block L is
// image block L. In every socket the k-th logical block of a partition goes
// to the k-th good block from the partition's start (bbm/common/
// partition_map.h), so a bad block never pushes data into the next
// partition while the partition's reserve suffices; a socket short of
// blocks logs "Not enough blocks in partition %d on DUT%d" (index from 0)
// and is failed. The reserve blocks, and with most schemes every block
// outside the partitions, get the no-data flag (bbm/common/block_flags.h).
//
// `BBMgr_SmpFamily<N>` holds N partitions' members and the steps; it prints
// nothing of its own, so each scheme's destructor chain is its own line
// followed by "BBMgr_Skip: dtor" and "BadBlockMgr: dtor". Its destructor
// returns the maps and the mark record to the host.
#pragma once

#include "bbm/BBMgr_Skip.h"
#include "bbm/common/block_flags.h"
#include "bbm/common/partition_map.h"
#include "bbm/common/partition_set.h"

template <uint32_t N>
class BBMgr_SmpFamily : public BBMgr_Skip {
 public:
  using BBMgr_Skip::BBMgr_Skip;
  static constexpr uint32_t kParts = N;

  using BBMgr_Skip::BlockNumTranslate;
  // phys[s] = the socket's map at the logical block; past the device: 40.
  void BlockNumTranslate(uint32_t logBlock, uint32_t phys[4]) override;
  // The whole device: m_dev_blocks.
  uint32_t NumBlocksProgGet() override;
  ~BBMgr_SmpFamily() override;

  uint32_t m_part_start[kParts] = {};
  uint32_t m_part_end[kParts] = {};  // inclusive
  uint32_t m_part_length[kParts] = {};
  uint32_t m_part_size[kParts] = {};
  uint32_t m_part_bad[kSockets][kParts] = {};
  uint32_t m_part_count = 0;
  uint16_t* m_special_bb_mark = nullptr;  // host memory; null where the scheme has none
  uint32_t m_part_reserve[kParts] = {};
  uint32_t* m_block_map[kSockets] = {};  // host memory, m_dev_blocks entries each
  const char* m_sf_part_count = nullptr;
  const char* m_sf_part_length[kParts] = {};
  const char* m_sf_part_start[kParts] = {};
  const char* m_sf_part_end[kParts] = {};

 protected:
  bbm::PartitionSet Partitions();
  // The key names, "SMP Partition Number" (`least` up to kParts, else 553
  // "Partition Number is invalid value.") and the partitions in pages (end
  // check per partition).
  void ReadPartitions(uint32_t least = 0);
  // Refuses layouts the flags and maps cannot serve (553): end below start,
  // length above size, overlapping or out of order.
  void CheckLayout();
  // After BadBlockMgr::Initialize: ReadPartitions, CheckLayout, the flags
  // of the form, the maps and, with a rule, the mark record.
  void InitializeFamily(SMP_FLAGS_E form, const bbm::MarkRecordRule* record);
  // The base check; when it passes, the maps with the "on DUT" line and the
  // scheme's rules. True when no socket is left.
  bool NotifyAndMap(bbm::PartitionMapRules rules = bbm::PartitionMapRules());

  // The 64-entry record of the user's mark features
  // (SpecialBBmarkSetUserCodes).
  static const bbm::MarkRecordRule kUserCodes64;
};

extern template class BBMgr_SmpFamily<bbm::kQmpPartitions>;
extern template class BBMgr_SmpFamily<bbm::kSmpPartitions>;
