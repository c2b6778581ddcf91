// Scheme "Samsung Windows CE style" (ID 16): every good block of the data
// area in place, each bad block replaced by a good block taken downward
// from below the socket's BBFI block (its highest good block), which holds
// the image's first page and the replacement table (format in
// BBMgr_SamMS.cpp). The image is stored one page early: page p of a block
// holds image page p + 1, its last page page 0 of the next image block.
// 16-bit devices only.
#pragma once

#include <cstdint>

#include "bbm/BadBlockMgr.h"
#include "bbm/common/reserved_area.h"

class BBMgr_SamMS : public BadBlockMgr {
 public:
  // The base construction with bad-mark offset 2.
  BBMgr_SamMS(uint32_t dev_blocks, uint32_t image_blocks, uint32_t pages_per_blk,
              uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_size,
              FlashProgAPI* flashapi_p, uint8_t dev_width, uint32_t die_avail_start,
              uint32_t die_image_start, uint32_t die_avail_end, uint32_t die_image_end,
              uint32_t whole_avail_max, uint32_t bb_mark_offset);

  // The image's first page and its spare area, the table buffers, the
  // checks (error 553), then the base step.
  void Initialize() override;
  // Logical block T: the socket's BBFI block; others: the table's entry.
  void BlockNumTranslate(uint32_t logBlock, uint32_t phys[4]) override;
  // min(m_image_blocks, m_dev_blocks - m_blk_bad_max).
  uint32_t NumBlocksProgGet() override;
  uint32_t NumBlocksReadGet() override;
  // The BBFI block's pages, and every other block's pages one image page
  // late.
  void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, unsigned char* data[4],
                   ImagePageInfo& info) override;
  // The base check, then each socket's BBFI block and table; a socket
  // whose count reaches m_blk_bad_max is failed alone.
  bool BadBlocksReadNotify() override;
  ~BBMgr_SamMS() override;

  // Block `block`'s entry in a table buffer (`GetPointerToBlockInBBFI`).
  unsigned char* GetPointerToBlockInBBFI(unsigned char* table, uint32_t block) const;

  struct SocketRecord {
    uint32_t m_bbfi_block = 0;
    uint32_t m_bbfi_count = 0;
    uint32_t m_next_repl_block = 0;
    unsigned char* m_bbfi_p = nullptr;
  };
  SocketRecord m_skt[kSockets];
  unsigned char* m_first_page_p = nullptr;
  unsigned char* m_next_page_p = nullptr;
  unsigned char* m_spare_tmpl_p = nullptr;
  uint32_t m_bbfi_bytes = 0;
  uint32_t m_spare_bytes = 0;

 private:
  uint32_t EntryOffset(uint32_t block) const;
  void ReadImagePage(uint32_t offset, unsigned char*& page);
  bool FailSocket(uint32_t s, bool* result);
  void ClosePages(uint32_t s);

  bbm::ReservedAreaPlanner m_plan{*this};
};
