// Shared body of the offset-image partition schemes (IDs 115 and 182).
//
// "QMP Max Partitions" (N, 1 up to the device's block count) partitions,
// "QMP Partition 0 Start" .. "QMP Partition <N-1> Length" in block numbers
// (a start of 0xFFFFFFFF: unused), and an image whose data begin "QMP Data
// Offset" device address units in (bus words, spare area included; a whole
// number of blocks, off blocks): image block start + off + x of a
// partition is its x-th data block and goes to the (x+1)-th good block at
// or after the partition's start (the walk begins its candidates off
// blocks below the start and takes those as they come). The data window
// start + off .. start + off + length - 1 must end inside the partition.
// Blocks below off and blocks in no partition's window get the no-data
// flag (bbm/common/block_flags.h), then one commit. A socket short of
// blocks logs "Not enough blocks in partition %d on DUT%d" (the index of the
// keys) and is failed.
//
// The 64-entry special bad-block mark record tests entry pre (5 on an
// 8-bit bus with 512-byte pages, else 0) and the entry of "BB Mark position"
// (bytes into the spare area; preset pre): code 3 on an 8-bit bus, code 1
// on a 16-bit bus at the position halved into words (the schemes say
// whether to halve it).
//
// `BBMgr_Qmp21Family` holds the members (N-entry arrays from the heap) and
// the steps; it prints nothing of its own. Its destructor releases the
// arrays and returns the maps and the record to the host.
#pragma once

#include "bbm/BBMgr_Qualcomm.h"
#include "bbm/common/partition_map.h"
#include "bbm/common/partition_set.h"

class BBMgr_Qmp21Family : public BBMgr_Qualcomm {
 public:
  using BBMgr_Qualcomm::BBMgr_Qualcomm;

  using BBMgr_Skip::BlockNumTranslate;
  // phys[s] = the socket's map at the logical block; past the device: 40.
  void BlockNumTranslate(uint32_t logBlock, uint32_t phys[4]) override;
  // The whole device: m_dev_blocks.
  uint32_t NumBlocksProgGet() override;
  bool HasSpecialBBmark() override;
  uint16_t* GetSpecialBBmark() override;
  ~BBMgr_Qmp21Family() override;

  uint32_t* m_part_start = nullptr;  // heap, m_part_count entries each
  uint32_t* m_part_end = nullptr;    // inclusive
  uint32_t* m_part_length = nullptr;
  uint32_t* m_part_size = nullptr;
  uint32_t* m_part_bad = nullptr;         // heap, per socket m_part_count counts
  uint16_t* m_special_bb_mark = nullptr;  // host memory, 64 entries
  uint32_t* m_block_map[kSockets] = {};   // host memory, m_dev_blocks entries each
  uint32_t m_part_count = 0;
  uint32_t m_data_offset = 0;         // device address units
  uint32_t m_data_offset_blocks = 0;  // m_data_offset / units per block

 protected:
  // How a scheme differs.
  struct Variant {
    // The first partition is kept in place (it must be used, and its
    // window ends below its end block).
    bool firstInPlace;
    // "BB Mark position" on a 16-bit bus is halved into a word entry.
    bool halveMarkPosition;
  };

  bbm::PartitionSet Partitions();
  // BadBlockMgr::Initialize, count, offset, partitions, the refusals, the
  // flags, the maps and the record.
  void InitializeFamily(const Variant& variant);
  // The base check; when it passes, the maps. True when no socket is left.
  bool NotifyAndMap(bbm::PartitionMapRules rules);

 private:
  void ReadCountAndOffset();
  void CheckWindows(const Variant& variant);
  void FreeArrays();
};
