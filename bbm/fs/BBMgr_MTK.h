// Scheme "MTK File Trans format" (ID 99): a file-trans image of up to 16
// partitions (code partitions placed by skipping bad blocks from block 0,
// one file-system partition in regions of 256 physical blocks), with the
// boot header, the partition record page, the code partitions' block
// tables and the region headers rewritten per socket, each with a fresh
// spare area (formats in BBMgr_MTK.cpp and bbm/fs/mtk_common.h).
#pragma once

#include <cstdint>

#include "bbm/fs/mtk_file_trans_family.h"

class BBMgr_MTK : public BBMgr_MtkFileTransFamily {
 public:
  BBMgr_MTK(uint32_t dev_blocks, uint32_t image_blocks, uint32_t pages_per_blk,
            uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_size,
            FlashProgAPI* flashapi_p, uint8_t dev_width, uint32_t die_avail_start,
            uint32_t die_image_start, uint32_t die_avail_end, uint32_t die_image_end,
            uint32_t whole_avail_max, uint32_t bb_mark_offset);

  // The partition settings (all mandatory), the file-system partition, the
  // per-socket buffers and the host flags.
  void Initialize() override;
  ~BBMgr_MTK() override;

  // The code area by skipping bad blocks from block 0.
  bool MapBlocks() override;
  static uint32_t SwapEndian(uint32_t v);
  static uint16_t SwapEndian(uint16_t v);

  uint32_t m_dwPartitionMFlag[bbm::mtk::kPartitions];

 private:
  const uint32_t* FsBlockKeys() const override { return m_dwPartitionMFlag; }
  bool Rewrite(uint32_t s, uint32_t block, uint32_t page, const unsigned char* image) override;
};
