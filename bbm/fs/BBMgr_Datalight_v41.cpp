// Scheme "Datalight FlashFX Pro 4.1" (ID 210): the FlashFX Pro 3.0 layout
// (BBMgr_Datalight_v3.h) with the BMP pages' spare areas completed: a
// block status byte 0x0F and two copies of the three-byte DclEccGenerate
// code of every 512-byte chunk of the main area (DclEcc3Bytes).
//
//   spare bytes (flash order)     contents
//   status (default ECC2 - 1)     0x0F, written in bus order, so on a
//                                 16-bit device it lands at status XOR 1
//   ECC1 + 3k .. + 2 (default 12) chunk k's code, when it ends in the spare
//   ECC2 + 3k .. + 2 (default 8)  the same again, written after the first
//                                 copy of the chunk (overlaps: later wins)
#include <cstdio>
#include <initializer_list>

#include "bbm/ecc/dcl_ecc.h"
#include "bbm/fs/BBMgr_Datalight_v3.h"
#include "platform/ose.h"

class BBMgrDatalight_v41 : public BBMgrDatalight_v3 {
 public:
  BBMgrDatalight_v41(uint32_t dev_blocks, uint32_t image_blocks, uint32_t pages_per_blk,
                     uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_size,
                     FlashProgAPI* flashapi_p, uint8_t dev_width, uint32_t die_avail_start,
                     uint32_t die_image_start, uint32_t die_avail_end, uint32_t die_image_end,
                     uint32_t whole_avail_max, uint32_t bb_mark_offset)
      : BBMgrDatalight_v3(dev_blocks, image_blocks, pages_per_blk, blk_bad_max, page_size,
                          spare_size, flashapi_p, dev_width, die_avail_start, die_image_start,
                          die_avail_end, die_image_end, whole_avail_max, bb_mark_offset) {
    dbgprintf("BBMgrDatalight_v41 construct\n");
  }

  void Initialize() override {
    dbgprintf("BBMgrDatalight_v41 Initialize()\n");
    BBMgrDatalight_v3::Initialize();
    const uint32_t last = SpareBytes() >= 3 ? SpareBytes() - 3 : 0;
    m_wECC1Pos = ReadPosition("ECC1 store from", 12, last);
    m_wECC2Pos = ReadPosition("ECC2 store from", 8, last);
    m_wStatusPos = static_cast<uint16_t>(m_wECC2Pos - 1);
    uint32_t status = m_wStatusPos;
    if (m_flashapi_p->SFValueGet("Block Status Position", &status) != 0) {
      m_wStatusPos = static_cast<uint16_t>(status);
    }
    char line[128];
    snprintf(line, sizeof line,
             "Two copies of ECC result stored from #%d and #%d of spare area, 0 based.\n",
             m_wECC1Pos, m_wECC2Pos);
    EventLog(line);
    if (m_wStatusPos < SpareBytes()) {
      snprintf(line, sizeof line,
               "Block Status is stored at #%dth byte of spare area, 0 based. will be updated\n",
               m_wStatusPos);
      EventLog(line);
    }
  }
  void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, unsigned char* data[4],
                   ImagePageInfo& info) override {
    BBMgrDatalight_v3::PageDataGet(block, page, mode, data, info);
    if (!IsBmpPage(block, page)) return;
    for (uint32_t s = 0; s < kSockets; ++s) Complete(data[s]);
  }
  bool BadBlocksReadNotify() override { return BBMgrDatalight_v3::BadBlocksReadNotify(); }
  ~BBMgrDatalight_v41() override { dbgprintf("BBMgrDatalight_v41 Destruct()\n"); }

  uint16_t m_wECC1Pos = 12;
  uint16_t m_wECC2Pos = 8;
  uint16_t m_wStatusPos = 7;

 private:
  uint16_t ReadPosition(const char* name, uint16_t preset, uint32_t last) {
    uint32_t value = preset;
    if (m_flashapi_p->SFValueGet(name, &value) != 0 && value <= last) return static_cast<uint16_t>(value);
    return preset;
  }

  void Complete(unsigned char* page) {
    const uint32_t main = MainBytes();
    const uint32_t spare = SpareBytes();
    if (m_wStatusPos < spare) page[main + m_wStatusPos] = 0x0F;
    BBMgr_SwapEndian(page, 0, nullptr, 0);
    for (uint32_t k = 0; k < main / 512; ++k) {
      unsigned char code[3];
      DclEcc3Bytes(DclEccGenerate(page + 512 * k, 512), code);
      for (const uint32_t at : {static_cast<uint32_t>(m_wECC1Pos), static_cast<uint32_t>(m_wECC2Pos)}) {
        if (at + 3 * k + 3 > spare) continue;
        for (uint32_t b = 0; b < 3; ++b) page[main + at + 3 * k + b] = code[b];
      }
    }
    BBMgr_SwapEndian(page, 0, nullptr, 0);
  }
};

namespace {
const int _BBDummy = RegisterBBScheme<BBMgrDatalight_v41, 210>("Datalight FlashFX Pro 4.1",
                                                               "BBMgr_Datalight_v41");
}  // namespace
