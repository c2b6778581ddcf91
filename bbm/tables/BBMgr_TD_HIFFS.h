// Scheme "MTK_MTD_MP" (ID 214): the image block for block, each bad block
// below a reserved area of the top m_blk_bad_max + 2 blocks replaced by a
// good reserved block from the top down, and two copies of a map page in
// the two lowest good reserved blocks listing what each reserved block
// stands for (format in BBMgr_TD_HIFFS.cpp). Two logical blocks just below
// the image's top m_blk_bad_max blocks stand for the map blocks.
#pragma once

#include <cstdint>

#include "bbm/BadBlockMgr.h"
#include "bbm/common/reserved_area.h"

class BBMgr_TD_HIFFS : public BadBlockMgr {
 public:
  BBMgr_TD_HIFFS(uint32_t dev_blocks, uint32_t image_blocks, uint32_t pages_per_blk,
                 uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_size,
                 FlashProgAPI* flashapi_p, uint8_t dev_width, uint32_t die_avail_start,
                 uint32_t die_image_start, uint32_t die_avail_end, uint32_t die_image_end,
                 uint32_t whole_avail_max, uint32_t bb_mark_offset);

  // Page buffers, the checks (error 553), the map logical blocks and their
  // program flags.
  void Initialize() override;
  // The block or its listed replacement; the map logical blocks go to the
  // socket's map blocks.
  void BlockNumTranslate(uint32_t logBlock, uint32_t phys[4]) override;
  // min(m_image_blocks, m_dev_blocks).
  uint32_t NumBlocksProgGet() override;
  uint32_t NumBlocksReadGet() override;
  // Page 0 of each map logical block: the sockets' copies of the map page.
  void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, unsigned char* data[4],
                   ImagePageInfo& info) override;
  // The base check, then the map blocks, replacements and map pages.
  bool BadBlocksReadNotify() override;
  ~BBMgr_TD_HIFFS() override;

  // Entry slots of the map page.
  static constexpr uint32_t kMapEntries = 120;

  uint32_t m_map_log_blk_1 = 0;  // stands for map copy 0
  uint32_t m_map_log_blk_2 = 0;  // stands for map copy 1
  uint32_t m_reserved_start = 0;
  uint32_t m_Map_PhyBlk_1[kSockets] = {0, 0, 0, 0};
  uint32_t m_Map_PhyBlk_2[kSockets] = {0, 0, 0, 0};
  unsigned char* m_map_copy0_p[kSockets] = {nullptr, nullptr, nullptr, nullptr};
  unsigned char* m_map_copy1_p[kSockets] = {nullptr, nullptr, nullptr, nullptr};

 private:
  void BuildMapPages(uint32_t s);

  bbm::ReservedAreaPlanner m_plan{*this};
};
