// Scheme "MTK NAND FDM 4.5" (ID 157): the file-trans layout of "MTK File
// Trans format" with physical budgets for code partitions ("Max blocks"),
// a FOTA super-block header, partition table and record page in the first
// block of partition 2, "RESB" marks and a second spare layout with
// three-byte codes per 256 bytes (formats in BBMgr_MTK_FDM45.cpp and
// bbm/fs/mtk_common.h).
#pragma once

#include <cstdint>

#include "bbm/fs/mtk_file_trans_family.h"

class BBMgr_MTK_FDM45 : public BBMgr_MtkFileTransFamily {
 public:
  BBMgr_MTK_FDM45(uint32_t dev_blocks, uint32_t image_blocks, uint32_t pages_per_blk,
                  uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_size,
                  FlashProgAPI* flashapi_p, uint8_t dev_width, uint32_t die_avail_start,
                  uint32_t die_image_start, uint32_t die_avail_end, uint32_t die_image_end,
                  uint32_t whole_avail_max, uint32_t bb_mark_offset);

  // The partition settings, "Version" and "Feature set" (all mandatory),
  // the file-system partition, the per-socket buffers and the host flags.
  void Initialize() override;
  ~BBMgr_MTK_FDM45() override;

  // The code area by Feature bit 0 (see BBMgr_MTK_FDM45.cpp).
  bool MapBlocks() override;
  void SetSpareAreaValues_Ver2(const unsigned char* data, unsigned char* spare, bool header,
                               int value);
  void make_ecc_256_ECC2(unsigned char* ecc, const unsigned char* data);
  void make_ecc_8_ECC2(unsigned char* ecc, const unsigned char* data);

  uint32_t m_dwPartitionMRFlag[bbm::mtk::kPartitions];
  uint32_t m_dwPartitionMaxblocks[bbm::mtk::kPartitions];
  uint32_t m_Version;
  uint32_t m_Feature;

 private:
  const uint32_t* FsBlockKeys() const override { return m_dwPartitionMaxblocks; }
  bool MtkCodeArea() const { return (m_Feature & 1u) != 0; }
  // The budgeted code area (Feature bit 0 clear) of one socket.
  bool PlaceBudgetArea(const bbm::mtk::CodeArea& area, uint32_t* map, bool& hostStop);
  bool Rewrite(uint32_t s, uint32_t block, uint32_t page, const unsigned char* image) override;
  void FreshSpare(unsigned char* buf, bool header, uint32_t value);
};
