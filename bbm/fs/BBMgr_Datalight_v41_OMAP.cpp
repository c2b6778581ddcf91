// Scheme "FlashFX Pro 4.1 with OMAP" (ID 212): the FlashFX Pro 3.0 layout
// (BBMgr_Datalight_v3.h) with flash spare byte 3 of the BMP pages 0x00,
// and the blocks below "OMAP ECC Block Cnt" (default 4) reported to the
// engine as protected by the target processor's own ECC (on-chip ECC state
// 0; every other block 15). "ECC store from" is only logged.
#include <cstdio>

#include "bbm/fs/BBMgr_Datalight_v3.h"
#include "platform/ose.h"

class BBMgrDatalight_v41_OMAP : public BBMgrDatalight_v3 {
 public:
  BBMgrDatalight_v41_OMAP(uint32_t dev_blocks, uint32_t image_blocks, uint32_t pages_per_blk,
                          uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_size,
                          FlashProgAPI* flashapi_p, uint8_t dev_width, uint32_t die_avail_start,
                          uint32_t die_image_start, uint32_t die_avail_end,
                          uint32_t die_image_end, uint32_t whole_avail_max,
                          uint32_t bb_mark_offset)
      : BBMgrDatalight_v3(dev_blocks, image_blocks, pages_per_blk, blk_bad_max, page_size,
                          spare_size, flashapi_p, dev_width, die_avail_start, die_image_start,
                          die_avail_end, die_image_end, whole_avail_max, bb_mark_offset) {
    dbgprintf("BBMgrDatalight_v41_OMAP construct\n");
  }

  void Initialize() override {
    dbgprintf("BBMgrDatalight_v41_OMAP Initialize()\n");
    BBMgrDatalight_v3::Initialize();
    m_dwOMAPECCBlocks = 4;
    m_flashapi_p->SFValueGet("OMAP ECC Block Cnt", &m_dwOMAPECCBlocks);
    m_wECCPos = 2;
    uint32_t wanted = m_wECCPos;
    const int32_t limit = static_cast<int32_t>(SpareBytes()) - 3 * static_cast<int32_t>(MainBytes() / 512);
    char line[128];
    if (m_flashapi_p->SFValueGet("ECC store from", &wanted) != 0) {
      if (static_cast<int64_t>(wanted) < limit) {
        m_wECCPos = static_cast<uint16_t>(wanted);
      } else {
        snprintf(line, sizeof line,
                 "WARNNING! The value %d of [ECC store from] is invalid, max #%d allowed\n",
                 static_cast<int>(wanted), static_cast<int>(limit - 1));
        EventLog(line);
      }
    }
    snprintf(line, sizeof line, "OMAP ECC result store from #%d byte of spare area, 0 based.\n",
             m_wECCPos);
    EventLog(line);
  }
  void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, unsigned char* data[4],
                   ImagePageInfo& info) override {
    BBMgrDatalight_v3::PageDataGet(block, page, mode, data, info);
    if (!IsBmpPage(block, page)) return;
    for (uint32_t s = 0; s < kSockets; ++s) {
      BBMgr_SwapEndian(data[s], 0, nullptr, 0);
      data[s][MainBytes() + 3] = 0x00;
      BBMgr_SwapEndian(data[s], 0, nullptr, 0);
    }
  }
  bool BadBlocksReadNotify() override { return BBMgrDatalight_v3::BadBlocksReadNotify(); }
  // Compared as signed values.
  int QueryExpOnChipECCState(uint32_t block) override {
    return static_cast<int32_t>(block) < static_cast<int32_t>(m_dwOMAPECCBlocks) ? 0 : 15;
  }
  ~BBMgrDatalight_v41_OMAP() override { dbgprintf("BBMgrDatalight_v41_OMAP Destruct()\n"); }

  uint16_t m_wECCPos = 2;
  uint32_t m_dwOMAPECCBlocks = 4;
};

namespace {
const int _BBDummy = RegisterBBScheme<BBMgrDatalight_v41_OMAP, 212>("FlashFX Pro 4.1 with OMAP",
                                                                    "BBMgr_Datalight_v41_OMAP");
}  // namespace
