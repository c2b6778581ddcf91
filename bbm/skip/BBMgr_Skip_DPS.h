// Scheme "Skip with DPS" (ID 84), for 8-bit devices with pages of 2048 + 64
// bytes: the skip rule for every logical block but the last four, which go
// to the top of the device (the last logical block on the highest good
// block, the others below it); page 0 of each of those four blocks (the DPS
// page) is rewritten per socket (format in BBMgr_Skip_DPS.cpp). The scheme
// hands the engine a special bad-block mark record: spare bytes 0 and 53.
#pragma once

#include "bbm/skip/skip_common.h"

class BBMgr_Skip_DPS : public BBMgr_SkipRule {
 public:
  using BBMgr_SkipRule::BBMgr_SkipRule;

  void Initialize() override;
  using BBMgr_SkipRule::BlockNumTranslate;
  void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, unsigned char* data[4],
                   ImagePageInfo& info) override;
  bool HasSpecialBBmark() override;
  uint16_t* GetSpecialBBmark() override;
  ~BBMgr_Skip_DPS() override;
  // The skip rule below the last four logical blocks; those four go to the
  // top of the device (start block unused there, no end check).
  void BlockNumTranslate(uint32_t logBlock, uint32_t phys[4], uint32_t startBlock) override;

  // The sector ECC of the DPS page over 256 16-bit words; 24 bits, inverted
  // (an erased or all-zero sector gives 0xFFFFFF). Bit 2j / 2j+1: parity of
  // the words whose index has bit j clear / set (j = 0..7); bit 16+2j /
  // 17+2j: parity of the bit positions whose number has bit j clear / set
  // (j = 0..3), over all words.
  static uint32_t make_ecc_256word(const uint16_t* words);

  // Host memory: one full page per socket, and the 56-entry mark record.
  unsigned char* m_dps_page[4] = {nullptr, nullptr, nullptr, nullptr};
  uint16_t* m_bb_mark_rec = nullptr;

 private:
  void RewriteDpsPage(uint32_t socket);
};
