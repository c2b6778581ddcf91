#include "bbm/fs/mtk_file_trans_family.h"

#include "bbm/ecc/mtk_ecc.h"

using namespace bbm::mtk;

// The scheme's own keys are gone by now; freeing needs none.
BBMgr_MtkFileTransFamily::~BBMgr_MtkFileTransFamily() { View(nullptr).Free(); }

FileTrans BBMgr_MtkFileTransFamily::View(const uint32_t* fsBlocks) {
  return FileTrans{*this, m_dwPartitionStartBlock, m_dwPartitionSize, m_dwPartitionCodeFlag,
                   fsBlocks, m_dwBlockMap, m_PageBuf, m_BadBlksInRegion, m_Codepart_num,
                   m_FS_Start, m_region_num, m_logical_blk_num, m_FS_Exist};
}

FileTrans BBMgr_MtkFileTransFamily::Shared() { return View(FsBlockKeys()); }

FsArea BBMgr_MtkFileTransFamily::Fs() { return Shared().Fs(); }

SpareLayout BBMgr_MtkFileTransFamily::Layout() const {
  return SpareLayout{m_page_size == 2048, 2, true};
}

void BBMgr_MtkFileTransFamily::ReadPartitions(const char* flagKey, uint32_t* flags,
                                              uint32_t* maxBlocks) {
  for (uint32_t i = 0; i < kPartitions; ++i) {
    m_dwPartitionStartBlock[i] = ReadPartitionKey(*this, i + 1, "Start", true);
    m_dwPartitionSize[i] = ReadPartitionKey(*this, i + 1, "Size", true);
    m_dwPartitionCodeFlag[i] = ReadPartitionKey(*this, i + 1, "CodeFlag", true);
    flags[i] = ReadPartitionKey(*this, i + 1, flagKey, true);
    if (maxBlocks != nullptr) maxBlocks[i] = ReadPartitionKey(*this, i + 1, "Max blocks", true);
    CheckPartitionStart(*this, m_dwPartitionStartBlock[i]);
  }
}

uint32_t BBMgr_MtkFileTransFamily::NumBlocksProgGet() { return m_dev_blocks - m_blk_bad_max; }

void BBMgr_MtkFileTransFamily::BlockNumTranslate(uint32_t logBlock, uint32_t phys[4]) {
  Shared().Translate(logBlock, phys);
}

bool BBMgr_MtkFileTransFamily::BadBlocksReadNotify() {
  if (BadBlockMgr::BadBlocksReadNotify()) return true;
  if (Shared().CheckBudgets()) return true;
  return MapBlocks();
}

void BBMgr_MtkFileTransFamily::GetECCVal(const unsigned char* data, unsigned char* ecc) {
  ::GetECCVal(data, ecc);
}

void BBMgr_MtkFileTransFamily::SetSpareAreaValues(const unsigned char* data, unsigned char* spare,
                                                  bool header, int value) {
  SetSpareV1(Layout(), data, spare, m_spare_sz_bytes, header, static_cast<uint32_t>(value));
}

void BBMgr_MtkFileTransFamily::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                                           unsigned char* data[4], ImagePageInfo& info) {
  RewritePages(*this, m_dwBlockMap, m_PageBuf, block, page, mode, data, info,
               [&](uint32_t s, const unsigned char* image) {
                 return Rewrite(s, block, page, image);
               });
}
