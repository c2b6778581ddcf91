// Scheme "MTK NAND FDM 4.5" (ID 157): the file-trans layout of "MTK File
// Trans format" with physical budgets for code partitions ("Max blocks"),
// a FOTA super-block header, partition table and record page in the first
// block of partition 2, "RESB" marks and a second spare layout with
// three-byte codes per 256 bytes (formats in BBMgr_MTK_FDM45.cpp and
// bbm/fs/mtk_common.h).
#pragma once

#include <cstdint>

#include "bbm/BBMgr_Qualcomm.h"
#include "bbm/fs/mtk_common.h"

class BBMgr_MTK_FDM45 : public BBMgr_Qualcomm {
 public:
  BBMgr_MTK_FDM45(uint32_t dev_blocks, uint32_t image_blocks, uint32_t pages_per_blk,
                  uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_size,
                  FlashProgAPI* flashapi_p, uint8_t dev_width, uint32_t die_avail_start,
                  uint32_t die_image_start, uint32_t die_avail_end, uint32_t die_image_end,
                  uint32_t whole_avail_max, uint32_t bb_mark_offset);

  // The partition settings, "Version" and "Feature set" (all mandatory),
  // the file-system partition, the per-socket buffers and the host flags.
  void Initialize() override;
  // phys[s] = m_dwBlockMap[s][block]; unmapped: the last device block.
  void BlockNumTranslate(uint32_t logBlock, uint32_t phys[4]) override;
  using BBMgr_Skip::BlockNumTranslate;
  // m_dev_blocks - m_blk_bad_max.
  uint32_t NumBlocksProgGet() override;
  void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, unsigned char* data[4],
                   ImagePageInfo& info) override;
  bool BadBlocksReadNotify() override;
  ~BBMgr_MTK_FDM45() override;

  bool MapBlocks();
  void GetECCVal(const unsigned char* data, unsigned char* ecc);
  void SetSpareAreaValues(const unsigned char* data, unsigned char* spare, bool header,
                          int value);
  void SetSpareAreaValues_Ver2(const unsigned char* data, unsigned char* spare, bool header,
                               int value);
  void make_ecc_256_ECC2(unsigned char* ecc, const unsigned char* data);
  void make_ecc_8_ECC2(unsigned char* ecc, const unsigned char* data);

  uint32_t m_dwPartitionStartBlock[bbm::mtk::kPartitions];
  uint32_t m_dwPartitionSize[bbm::mtk::kPartitions];
  uint32_t m_dwPartitionCodeFlag[bbm::mtk::kPartitions];
  uint32_t m_dwPartitionMRFlag[bbm::mtk::kPartitions];
  uint32_t m_dwPartitionMaxblocks[bbm::mtk::kPartitions];
  uint32_t m_Version;
  uint32_t m_Feature;
  uint32_t* m_dwBlockMap[kSockets];
  unsigned char* m_PageBuf[kSockets];
  uint32_t m_Codepart_num;
  uint32_t m_FS_Start;
  uint32_t m_region_num;
  uint32_t m_logical_blk_num;
  uint32_t* m_BadBlksInRegion[kSockets];
  bool m_FS_Exist;

 private:
  // The members the shared file-trans steps work on.
  bbm::mtk::FileTrans Shared();
  bbm::mtk::FsArea Fs();
  bbm::mtk::SpareLayout Layout() const;
  bool MtkCodeArea() const { return (m_Feature & 1u) != 0; }
  // The budgeted code area (Feature bit 0 clear) of one socket.
  bool PlaceBudgetArea(const bbm::mtk::CodeArea& area, uint32_t* map, bool& hostStop);
  bool Rewrite(uint32_t s, uint32_t block, uint32_t page, const unsigned char* image);
  void FreshSpare(unsigned char* buf, bool header, uint32_t value);
};
