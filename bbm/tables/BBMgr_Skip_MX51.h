// Scheme "Skip_MX51" (ID 177): the DPS structure of i.MX51 systems on
// 4096 + 224-byte pages (imx_dps.h), its two 524-byte chunks protected by
// the 14-byte BCH code, and the BADT page of the image, which receives each
// socket's bad-block list.
#pragma once

#include <cstdint>

#include "bbm/tables/imx_dps.h"

class BBMgr_Skip_MX51 : public ImxDpsScheme {
 public:
  // "Bad Block Marker Offset" 0, 2 or 3 puts the mark at spare byte 0, 96
  // or 183 on 4096-unit pages; on other pages any of them is 553.
  BBMgr_Skip_MX51(uint32_t dev_blocks, uint32_t image_blocks, uint32_t pages_per_blk,
                  uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_size,
                  FlashProgAPI* flashapi_p, uint8_t dev_width, uint32_t die_avail_start,
                  uint32_t die_image_start, uint32_t die_avail_end, uint32_t die_image_end,
                  uint32_t whole_avail_max, uint32_t bb_mark_offset);

  // The structure, then the BADT block, the mark record and the BADT pages.
  void Initialize() override;
  // The copies, and page 0 of the BADT block built per socket.
  void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, unsigned char* data[4],
                   ImagePageInfo& info) override;
  // The DPS work; then a socket whose list does not fit the BADT page is
  // failed.
  bool BadBlocksReadNotify() override;
  bool HasSpecialBBmark() override;
  uint16_t* GetSpecialBBmark() override;
  ~BBMgr_Skip_MX51() override;

  static constexpr uint32_t kMarkEntries = 200;
  // Listed blocks the BADT page holds before its code bytes.
  static constexpr uint32_t kBadtMax = (524 - 8) / 4;

  uint16_t* m_special_bb_mark = nullptr;
  uint32_t m_badt_block = kNone;
  unsigned char* m_badt_page[kSockets] = {nullptr, nullptr, nullptr, nullptr};

 protected:
  void ProgramFlags() override;
  void PatchCopy(uint32_t s, unsigned char* copy) override;

 private:
  void FindBadtBlock();
  // Socket s's BADT page from the image page; false when the host answered
  // a failed signature with 0 (the remaining sockets keep the image page).
  bool BuildBadtPage(uint32_t s, const unsigned char* image);
};
