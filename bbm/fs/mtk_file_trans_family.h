// Shared body of the file-trans schemes "MTK File Trans format" (ID 99)
// and "MTK NAND FDM 4.5" (ID 157): the partition arrays and the per-socket
// state the file-trans steps of bbm/fs/mtk_common.h work on, and the
// scheme calls that are the same for both. A scheme names its file
// system's block-count key per partition (FsBlockKeys), reads its own
// settings, places its code area (MapBlocks) and rewrites its pages
// (Rewrite). The family prints nothing of its own; its destructor returns
// the maps and buffers to the host.
#pragma once

#include <cstdint>

#include "bbm/BBMgr_Qualcomm.h"
#include "bbm/fs/mtk_common.h"

class BBMgr_MtkFileTransFamily : public BBMgr_Qualcomm {
 public:
  using BBMgr_Qualcomm::BBMgr_Qualcomm;
  ~BBMgr_MtkFileTransFamily() override;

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

  // Builds m_dwBlockMap and m_BadBlksInRegion; true when a SocketFail call
  // was answered 0.
  virtual bool MapBlocks() = 0;
  void GetECCVal(const unsigned char* data, unsigned char* ecc);
  void SetSpareAreaValues(const unsigned char* data, unsigned char* spare, bool header,
                          int value);

  uint32_t m_dwPartitionStartBlock[bbm::mtk::kPartitions] = {};
  uint32_t m_dwPartitionSize[bbm::mtk::kPartitions] = {};
  uint32_t m_dwPartitionCodeFlag[bbm::mtk::kPartitions] = {};
  uint32_t* m_dwBlockMap[kSockets] = {};
  unsigned char* m_PageBuf[kSockets] = {};
  uint32_t m_Codepart_num = 0;
  uint32_t m_FS_Start = m_dev_blocks;
  uint32_t m_region_num = 0;
  uint32_t m_logical_blk_num = 0;
  uint32_t* m_BadBlksInRegion[kSockets] = {};
  bool m_FS_Exist = false;

 protected:
  // Per partition: the key that gives the file system's block count.
  virtual const uint32_t* FsBlockKeys() const = 0;
  // Socket s's rewrite of page `page` of `block` into its buffer; false
  // when the page keeps the image.
  virtual bool Rewrite(uint32_t s, uint32_t block, uint32_t page, const unsigned char* image) = 0;

  // The members the shared file-trans steps work on.
  bbm::mtk::FileTrans Shared();
  bbm::mtk::FsArea Fs();
  bbm::mtk::SpareLayout Layout() const;
  // "MTK Partition n Start", "Size", "CodeFlag", then `flagKey` into flags
  // and, with maxBlocks, "Max blocks" (n = 1 to 16, all mandatory), each
  // Start checked.
  void ReadPartitions(const char* flagKey, uint32_t* flags, uint32_t* maxBlocks);

 private:
  bbm::mtk::FileTrans View(const uint32_t* fsBlocks);
};
