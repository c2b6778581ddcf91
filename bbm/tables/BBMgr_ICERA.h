// Scheme "BBM ICERA" (ID 152): header copies in the first blocks (page 0 a
// header with the socket's boot-copy blocks and a checksum, page 1 the
// socket's bad-block bitmap, both with a 2-byte ECC per 528-byte
// fragment), boot-code copies after them and up to five file-system
// partitions, each placed by skipping bad blocks and checked against its
// reserve. A device programmed before has its bitmaps read back instead of
// its marks (format in BBMgr_ICERA.cpp).
#pragma once

#include <cstdint>

#include "bbm/BadBlockMgr.h"
#include "bbm/common/two_bit_bbt.h"

class BBMgr_ICERA : public BadBlockMgr {
 public:
  using BadBlockMgr::BadBlockMgr;

  // Areas and partitions from the settings, their checks, buffers and host
  // flags. Errors 553 (and 32 without memory for the read-back table).
  void Initialize() override;
  // Header blocks in place; boot copies skipped from H; partitions skipped
  // from their own start (from FS outside them).
  void BlockNumTranslate(uint32_t logBlock, uint32_t phys[4]) override;
  // min(m_image_blocks, D - m_blk_bad_max).
  uint32_t NumBlocksProgGet() override;
  uint32_t NumBlocksReadGet() override;
  // Pages 0 and 1 of the header blocks built per socket.
  void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, unsigned char* data[4],
                   ImagePageInfo& info) override;
  // The base check, then each socket's bad blocks against the reserves.
  bool BadBlocksReadNotify() override;
  bool BBMDisturbBlankCheck() override;
  BBMARK_STYLE_E BB_QueryStyle() override;
  int BB_InitialHandleBBMark() override;
  int BB_TableQueryPage(int index, int& block, int& page) override;
  // 0 for an index past the copies or a fragment whose ECC does not match.
  int BB_TableAnalyzeResult(int index, uint16_t* pages[4]) override;
  int BB_TableGetNumPages() override;
  int BB_GetBadBlockInfo(unsigned char* blockMap) override;
  ~BBMgr_ICERA() override;

  uint32_t CalculateChecksumI4(const unsigned char* data, int len) const;
  uint32_t mphalnand_ECCCalculate(const unsigned char* data, uint32_t len) const;
  // The first present partition whose data range holds the block; -1.
  int FindFSPartition(int block) const;

  static constexpr uint32_t kPartitions = 5;

  uint32_t m_dwRBAStartBlock = 0;
  uint32_t m_dwRBABlocks = 0;
  uint32_t m_dwUBAStartBlock = 0;
  int32_t m_dwLastTablePage = -1;
  bbm::BbtReader m_BadBlockInfo;  // the read-back table and its work page
  uint32_t m_dwNumHeaderCpy = 4;
  uint32_t m_dwMaxBBallowedWithinHeaderArea = 0;
  uint32_t m_dwBootCodeBlocks = 1;
  uint32_t m_dwBootCodeCopies = 4;
  uint32_t m_dwImageFSStartBlock = 16;
  uint32_t m_dwFSPartStart[kPartitions] = {};
  uint32_t m_dwFSPartDataBlocks[kPartitions] = {};
  uint32_t m_dwFSPartMaxBB[kPartitions] = {};
  uint32_t m_dwMaxBBInBootArea = 0;
  unsigned char* m_HeaderPage_p[kSockets] = {nullptr, nullptr, nullptr, nullptr};
  unsigned char* m_BBTablePage_p[kSockets] = {nullptr, nullptr, nullptr, nullptr};
  unsigned char* m_EccPage_p[kSockets] = {nullptr, nullptr, nullptr, nullptr};

 private:
  bool Present(uint32_t i) const;
  void ReadSettings();
  void ReadPartitions();
  void ComputeReserves();
  void CheckGeometry();
  void CheckReservedArea();
  void LogSettings() const;
  void ProgramFlags();
  void PutFragmentEcc(unsigned char* page) const;
  bool FragmentEccMatches(int index, uint32_t s, unsigned char* page) const;
  void BuildHeader(uint32_t s, uint32_t copy, const unsigned char* image, const uint32_t boot[4][4]);
  void BuildBitmap(uint32_t s);
  // The page (target order) to socket s's ECC buffer in the buffer order.
  unsigned char* Finish(uint32_t s, const unsigned char* page);
  bool FailWithLine(uint32_t s, const char* line);
};
