// Scheme "Lexmark RBA style" (ID 222): the image block for block, each bad
// block replaced by a good block counted down from "Lex: Next Block of
// Reserved Area", the top "Lex: Number of Reserved blocks" blocks never
// programmed from the image, and on devices with 512- or 2048-byte pages
// the replacement list with a few device parameters in two table pages of
// block 0 (format in BBMgr_Lexmark_RBA.cpp). Bad blocks are read back from
// the table that a device already holds (table style).
#pragma once

#include <cstdint>

#include "bbm/BadBlockMgr.h"
#include "bbm/common/reserved_area.h"
#include "bbm/common/two_bit_bbt.h"

class BBMgrLexmarkRBA : public BadBlockMgr {
 public:
  BBMgrLexmarkRBA(uint32_t dev_blocks, uint32_t image_blocks, uint32_t pages_per_blk,
                  uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_size,
                  FlashProgAPI* flashapi_p, uint8_t dev_width, uint32_t die_avail_start,
                  uint32_t die_image_start, uint32_t die_avail_end, uint32_t die_image_end,
                  uint32_t whole_avail_max, uint32_t bb_mark_offset);

  // Settings and their checks (error 553), the no-data flags of the top R
  // blocks, the per-socket buffers and the read-back memory.
  void Initialize() override;
  // BlockNumTranslate(block, phys, 0) through the object.
  void BlockNumTranslate(uint32_t logBlock, uint32_t phys[4]) override;
  // min(m_image_blocks, m_dev_blocks - R).
  uint32_t NumBlocksProgGet() override;
  uint32_t NumBlocksReadGet() override;
  // The image; the two table pages of block 0 patched per socket. Error
  // 40 past the programmed blocks or pages.
  void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, unsigned char* data[4],
                   ImagePageInfo& info) override;
  // The plain image location, without table patching.
  void PageDataGetRead(uint32_t block, uint32_t page, unsigned char*& data,
                       ImagePageInfo& info) override;
  // The base check, then each socket's replacements and info page; a
  // socket with more bad blocks than R is failed alone.
  bool BadBlocksReadNotify() override;
  BBMARK_STYLE_E BB_QueryStyle() override;
  int BB_InitialHandleBBMark() override;
  int BB_TableQueryPage(int index, int& block, int& page) override;
  // Takes the bad blocks of page 0's entries from every active socket
  // whose table's spare codes check.
  int BB_TableAnalyzeResult(int index, uint16_t* pages[4]) override;
  int BB_TableGetNumPages() override;
  // The bad blocks read, once every active socket's table was found.
  int BB_GetBadBlockInfo(unsigned char* blockMap) override;
  ~BBMgrLexmarkRBA() override;

  // Each socket's replacement of `logBlock` (the block itself when it is
  // not listed); `startBlock` is not used. Error 40 at or past the device
  // end, except for a socket the scheme failed.
  virtual void BlockNumTranslate(uint32_t logBlock, uint32_t phys[4], uint32_t startBlock);

  uint32_t m_reserved_blocks = 0;       // R
  uint32_t m_next_reserved_block = 0;   // X
  uint32_t m_data_swap_mode = 2;
  unsigned char* m_info_page_p[kSockets] = {nullptr, nullptr, nullptr, nullptr};
  uint32_t m_manufacturer_id = 0xFF;
  uint32_t m_device_id = 0xFF;
  uint32_t m_table_offset = 0;
  int32_t m_table_read_state[kSockets] = {-1, -1, -1, -1};
  unsigned char* m_table_page_p[kSockets] = {nullptr, nullptr, nullptr, nullptr};

 private:
  uint32_t SecondPage() const;
  void CheckSettings() const;
  void BuildInfoPage(uint32_t s);
  void PutSpareCodes(unsigned char* page, uint32_t sector, uint32_t slot) const;
  bool TableChecks(const uint8_t* page) const;
  void DecodeEntries(uint32_t s, const uint8_t* page);

  bbm::ReservedAreaPlanner m_plan{*this};
  bbm::BbtReader m_reader;
};
