// Scheme "Skip_iMX51_2Kpage" (ID 197): i.MX51 systems on 2048-byte pages.
// The image is placed by skipping bad blocks from block 0; the user's
// partitions ("SMP Partition ..." in bytes of main-area data) decide which
// blocks the host programs; page 0 of the last two blocks carries the
// socket's two-bit bad-block table with its 4-error BCH code (format in
// BBMgr_Skip_iMX51_2Kpage.cpp).
#pragma once

#include <cstdint>

#include "bbm/BBMgr_Skip.h"
#include "bbm/common/partition_set.h"

class BBMgr_Skip_iMX51_2Kpage : public BBMgr_Skip {
 public:
  // "Bad Block Marker Offset", when set, is the mark offset (553 at or past
  // the spare units).
  BBMgr_Skip_iMX51_2Kpage(uint32_t dev_blocks, uint32_t image_blocks, uint32_t pages_per_blk,
                          uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_size,
                          FlashProgAPI* flashapi_p, uint8_t dev_width, uint32_t die_avail_start,
                          uint32_t die_image_start, uint32_t die_avail_end,
                          uint32_t die_image_end, uint32_t whole_avail_max,
                          uint32_t bb_mark_offset);

  // Partitions and their checks, the page geometry, maps, host flags and
  // empty tables. Errors 553 for the settings, 40 for another page size.
  void Initialize() override;
  // phys[s] = the socket's map entry.
  void BlockNumTranslate(uint32_t logBlock, uint32_t phys[4]) override;
  using BBMgr_Skip::BlockNumTranslate;
  // D.
  uint32_t NumBlocksProgGet() override;
  uint32_t NumBlocksReadGet() override;
  // Page 0 of blocks D - 2 and D - 1: the socket's table pages.
  void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, unsigned char* data[4],
                   ImagePageInfo& info) override;
  void NewDevicesNotify() override;
  // The base check, then the maps and each socket's two table pages.
  bool BadBlocksReadNotify() override;
  ~BBMgr_Skip_iMX51_2Kpage() override;

  static constexpr uint32_t kPartitions = 16;
  static constexpr uint32_t kTablePageBytes = 2112;
  static constexpr uint32_t kBitmapBytes = 512;
  static constexpr uint32_t kMaxBlocks = kBitmapBytes * 4;

  uint32_t m_main_bytes;
  uint32_t m_spare_bytes;
  uint32_t m_page_bytes;
  uint32_t m_block_bytes;  // main-area bytes per block: what the partition keys count
  uint32_t* m_map[kSockets] = {nullptr, nullptr, nullptr, nullptr};
  uint32_t m_phys[kSockets] = {0, 0, 0, 0};
  uint32_t m_part_start[kPartitions] = {};
  uint32_t m_part_end[kPartitions] = {};
  uint32_t m_part_length[kPartitions] = {};
  uint32_t m_part_size[kPartitions] = {};
  uint32_t m_part_count = 0;
  // Socket s: page A (block D - 2) at 4224 s, page B (block D - 1) after it.
  unsigned char* m_table_buf = nullptr;

 private:
  bbm::PartitionSet Set();
  void ReadPartitions();
  void ProgramFlags();
  unsigned char* TablePage(uint32_t s, uint32_t which) const;
  void BuildTables(uint32_t s);
};
