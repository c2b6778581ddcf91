// Scheme "MTK File Trans format" (ID 99): a file-trans image of up to 16
// partitions (code partitions placed by skipping bad blocks from block 0,
// one file-system partition in regions of 256 physical blocks), with the
// boot header, the partition record page, the code partitions' block
// tables and the region headers rewritten per socket, each with a fresh
// spare area (formats in BBMgr_MTK.cpp and bbm/fs/mtk_common.h).
#pragma once

#include <cstdint>

#include "bbm/BBMgr_Qualcomm.h"
#include "bbm/fs/mtk_common.h"

class BBMgr_MTK : public BBMgr_Qualcomm {
 public:
  BBMgr_MTK(uint32_t dev_blocks, uint32_t image_blocks, uint32_t pages_per_blk,
            uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_size,
            FlashProgAPI* flashapi_p, uint8_t dev_width, uint32_t die_avail_start,
            uint32_t die_image_start, uint32_t die_avail_end, uint32_t die_image_end,
            uint32_t whole_avail_max, uint32_t bb_mark_offset);

  // The partition settings (all mandatory), the file-system partition, the
  // per-socket buffers and the host flags.
  void Initialize() override;
  // phys[s] = m_dwBlockMap[s][block]; unmapped: the last device block.
  void BlockNumTranslate(uint32_t logBlock, uint32_t phys[4]) override;
  using BBMgr_Skip::BlockNumTranslate;
  // m_dev_blocks - m_blk_bad_max.
  uint32_t NumBlocksProgGet() override;
  // The image page, or the socket's rewritten copy; null for a socket that
  // maps no physical block to the logical block.
  void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, unsigned char* data[4],
                   ImagePageInfo& info) override;
  // The base check, the bad-block budgets, then MapBlocks.
  bool BadBlocksReadNotify() override;
  ~BBMgr_MTK() override;

  // Builds m_dwBlockMap and m_BadBlksInRegion; true when a SocketFail call
  // was answered 0.
  bool MapBlocks();
  void GetECCVal(const unsigned char* data, unsigned char* ecc);
  void SetSpareAreaValues(const unsigned char* data, unsigned char* spare, bool header,
                          int value);
  static uint32_t SwapEndian(uint32_t v);
  static uint16_t SwapEndian(uint16_t v);

  uint32_t m_dwPartitionStartBlock[bbm::mtk::kPartitions];
  uint32_t m_dwPartitionSize[bbm::mtk::kPartitions];
  uint32_t m_dwPartitionCodeFlag[bbm::mtk::kPartitions];
  uint32_t m_dwPartitionMFlag[bbm::mtk::kPartitions];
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
  // The rewrite of page `page` of `block` into socket s's buffer; false
  // when the page keeps the image.
  bool Rewrite(uint32_t s, uint32_t block, uint32_t page, const unsigned char* image);
};
