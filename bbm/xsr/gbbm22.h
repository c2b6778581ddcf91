// The GBBM v2.2 partition-control layout shared by "GBBM v2.2 for SMD
// Image Format" and "AMAX GBBM v2.2" (formats in gbbm22.cpp and
// xsr_layer.cpp). The two differ in one point: the AMAX scheme builds its
// control pages once more whenever the engine asks for logical block 0,
// page 0.
#pragma once

#include <cstdint>

#include "bbm/xsr/xsr_layer.h"

class Gbbm22Scheme : public XsrScheme {
 public:
  Gbbm22Scheme(uint32_t dev_blocks, uint32_t image_blocks, uint32_t pages_per_blk,
               uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_size,
               FlashProgAPI* flashapi_p, uint8_t dev_width, uint32_t die_avail_start,
               uint32_t die_image_start, uint32_t die_avail_end, uint32_t die_image_end,
               uint32_t whole_avail_max, uint32_t bb_mark_offset);

  // Partitions, areas, the EPIA settings and the work-area page buffers;
  // the six control blocks from R are flagged. Errors 553.
  void Initialize() override;
  // A read covers the data blocks only.
  uint32_t NumBlocksReadGet() override;
  void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, unsigned char* data[4],
                   ImagePageInfo& info) override;
  int PCBBufferGenerate() override;

  // "NumOfPartEntry" (at most 31), then that many partitions' keys.
  void InitializePartInfo();

  uint32_t m_EPIAID = 0;
  uint32_t m_EPIASize = 0;
  unsigned char m_EPIAInfo[512];

  static constexpr uint32_t kSecondUnlockedHeader = 5;
  static constexpr uint32_t kEpiaPage = 6;

 protected:
  // Set by the AMAX scheme: block 0, page 0 rebuilds the control pages.
  bool m_rebuild_at_first_page = false;

  void WriteSpare(unsigned char* page, unsigned char* spare, uint32_t special_block) override;
  void BuildSchemePage(uint32_t s, uint32_t special_block, unsigned char* page) override;

 private:
  void ReadEpia();
  void ReadEpiaText(const char* name, uint32_t offset);
  void LargePage(uint32_t d, uint32_t page, DATA_MODE_E& mode, unsigned char* data[4]);

  uint8_t m_DataWidth;
};
