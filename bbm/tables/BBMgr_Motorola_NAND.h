// Scheme "Motorola NAND" (ID 174): the image block for block, each bad
// block of the data area replaced by a good block from the bottom of a
// reserved area at the top of the device, and per socket five table blocks
// in the five highest good blocks: three copies of a two-bit bad-block
// table and two copies of a replacement map, each page with a three-byte
// Hamming ECC per 512 bytes and page 0 with a marker (format in
// BBMgr_Motorola_NAND.cpp).
#pragma once

#include <cstdint>

#include "bbm/BadBlockMgr.h"
#include "bbm/common/reserved_area.h"

class BBMgr_Motorola_NAND : public BadBlockMgr {
 public:
  using BadBlockMgr::BadBlockMgr;

  // Table buffers, the checks (error 553) and the mark record.
  void Initialize() override;
  // Data blocks in place or to their replacement, the five table blocks to
  // the socket's highest good blocks.
  void BlockNumTranslate(uint32_t logBlock, uint32_t phys[4]) override;
  // min(m_image_blocks, m_dev_blocks - m_blk_bad_max).
  uint32_t NumBlocksProgGet() override;
  uint32_t NumBlocksReadGet() override;
  // The table pages of the five table blocks, the image elsewhere.
  void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, unsigned char* data[4],
                   ImagePageInfo& info) override;
  // The base check, then the host flags and the tables; one commit.
  bool BadBlocksReadNotify() override;
  bool HasSpecialBBmark() override;
  uint16_t* GetSpecialBBmark() override;
  ~BBMgr_Motorola_NAND() override;

  // Every socket's bad-block tables, replacements and maps. Error 553 for
  // a device of more than 8192 blocks.
  virtual void MapTableGenerate();
  // The (j + 1)-th good block upward from the reserved area's first block.
  virtual uint32_t FindReplacement(uint32_t block, uint16_t index, int socket);
  virtual void UPDATE_BBT(uint32_t block, unsigned char* table);
  virtual void UPDATE_BBM(uint32_t block, unsigned char* map, uint32_t replacement);
  // Byte mb + 1 = 00 and the block's marker at the end of the page.
  virtual void InsertTableMarker(uint32_t block, unsigned char* page);

  static const char* const BBM1_MARKER;
  static const char* const BBM0_MARKER;
  static const char* const BBT1_MARKER;
  static const char* const BBT0_MARKER;
  static const char* const NFI_MARKER;
  static constexpr uint32_t kTableBlocks = 5;

  unsigned char* m_blank_page = nullptr;
  uint32_t m_bbt_pages = 0;
  uint16_t m_marker_len = 4;                                // strlen(BBM1_MARKER)
  uint32_t m_pool_floor = m_dev_blocks - m_blk_bad_max - 1;  // below the last N blocks
  unsigned char* m_bbt_buf[kSockets] = {nullptr, nullptr, nullptr, nullptr};
  unsigned char* m_bbm_buf[kSockets] = {nullptr, nullptr, nullptr, nullptr};
  uint16_t* m_special_bb_mark = nullptr;

 private:
  uint32_t BbmPages() const;
  uint32_t ProgBlocks() const;
  uint32_t TableStart() const;
  uint32_t ReservedStart() const { return m_pool_floor - 4; }
  void CheckLayout() const;
  void PutEcc(unsigned char* page) const;

  bbm::ReservedAreaPlanner m_plan{*this};
};
