// Scheme "WSP NAND Training" (ID 148): the image over the whole device; its
// blocks below a reserved area go block for block, each bad one replaced by
// the next good reserved block, and its last two blocks (the table block
// templates) go to the socket's two highest good blocks with the socket's
// next replacement, bit mask of bad blocks and bad-block list patched into
// their pages (format in BBMgr_MTK_WSP.cpp).
#pragma once

#include <cstdint>

#include "bbm/BadBlockMgr.h"
#include "bbm/common/reserved_area.h"

class BBMgr_MTK_WSP : public BadBlockMgr {
 public:
  BBMgr_MTK_WSP(uint32_t dev_blocks, uint32_t image_blocks, uint32_t pages_per_blk,
                uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_size,
                FlashProgAPI* flashapi_p, uint8_t dev_width, uint32_t die_avail_start,
                uint32_t die_image_start, uint32_t die_avail_end, uint32_t die_image_end,
                uint32_t whole_avail_max, uint32_t bb_mark_offset);

  // The two table sizes (mandatory), the reserved area, the buffers, the
  // checks (error 553) and the host flags.
  void Initialize() override;
  // Table blocks to the socket's table blocks, user blocks in place or to
  // their replacement. Error 40 past the device.
  void BlockNumTranslate(uint32_t logBlock, uint32_t phys[4]) override;
  // The device's blocks.
  uint32_t NumBlocksProgGet() override;
  uint32_t NumBlocksReadGet() override;
  uint32_t NumWordsProgPerPageGet(uint32_t block, uint32_t page) override;
  uint32_t NumWordsReadPerPageGet(uint32_t block, uint32_t page) override;
  // The image; pages 0, 3 and the table pages of the two table blocks
  // patched per socket. Error 40 past the device or the block.
  void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, unsigned char* data[4],
                   ImagePageInfo& info) override;
  // The base check, then CalculateReplacementBlks.
  bool BadBlocksReadNotify() override;
  void NewImageDataNotify() override;
  ~BBMgr_MTK_WSP() override;

  // Each socket's table blocks, replacements, bit mask and bad-block
  // table; a socket whose replacements reach its lower table block, or
  // whose table cannot list them, is failed. True when a SocketFail call
  // was answered 0.
  virtual bool CalculateReplacementBlks();

  uint32_t m_rba_start_blk = 0;
  uint32_t m_rba_blk_amount = 0;
  uint32_t m_uba_start_blk = 0;
  uint32_t m_usBitMaskSize = 0;
  uint32_t m_usBBTSize = 0;
  uint32_t m_page_bytes = 0;
  uint32_t m_next_replacement[kSockets] = {0, 0, 0, 0};
  uint32_t m_user_blocks = 0;
  unsigned char* m_bbt_p[kSockets] = {nullptr, nullptr, nullptr, nullptr};
  unsigned char* m_bitmask_p[kSockets] = {nullptr, nullptr, nullptr, nullptr};
  unsigned char* m_page_p[kSockets] = {nullptr, nullptr, nullptr, nullptr};
  uint32_t m_table_blk[kSockets][2] = {{0, 0}, {0, 0}, {0, 0}, {0, 0}};

 private:
  void CheckLayout() const;
  uint32_t TablePages() const;
  bool Patched(uint32_t page) const;
  void PatchPage(uint32_t s, uint32_t page, const unsigned char* image);
  void PutEcc(unsigned char* page) const;

  bbm::ReservedAreaPlanner m_plan{*this};
};
