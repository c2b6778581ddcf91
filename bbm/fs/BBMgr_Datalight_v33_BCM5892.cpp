// Scheme "FlashFX Pro 3.3 with BCM5892" (ID 208): the FlashFX Pro 3.3
// header block (BBMgr_Datalight_v33.cpp) with the spare area of its header
// pages completed for the target's software ECC. Spare bytes in the
// target's byte order; every byte not named is the image's:
//
//   main bytes M  spare bytes        contents
//   512           0-3, 4             42 64 D9 12, status 0F
//   2048          1, 2-5             status 0F, 42 64 D9 12
//   both          E + 3k .. + 2      chunk k's NANDCalcSwEcc, bits 0-7,
//                                    8-15, 16-23, each complemented
//                                    (k = 0 .. M / 512 - 1)
//   both          E + 3K             bits 0-7 of the spare ECC, complemented
//   both          E + 3K + 1         bits 12-15 (in 0-3) and 16-19 (in 4-7)
//                                    of the complemented spare ECC
//
// E is "ECC store from" (default 32, or 8 for M = 512); the spare ECC is
// NANDCalcSwEcc over the spare area's first 8 (M = 512) or 32 (M = 2048)
// bytes, as they stand with the bytes above written, followed by 0xFF up
// to 512 bytes. Other page sizes stop with 553 when a header page is built.
#include <cstdio>
#include <cstring>

#include "LM_Phapi.h"
#include "bbm/ecc/nand_sw_ecc.h"
#include "bbm/fs/BBMgr_Datalight_v33.h"
#include "platform/ose.h"

class BBMgrDatalight_v33_BCM5892 : public BBMgrDatalight_v33 {
 public:
  BBMgrDatalight_v33_BCM5892(uint32_t dev_blocks, uint32_t image_blocks, uint32_t pages_per_blk,
                             uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_size,
                             FlashProgAPI* flashapi_p, uint8_t dev_width,
                             uint32_t die_avail_start, uint32_t die_image_start,
                             uint32_t die_avail_end, uint32_t die_image_end,
                             uint32_t whole_avail_max, uint32_t bb_mark_offset)
      : BBMgrDatalight_v33(dev_blocks, image_blocks, pages_per_blk, blk_bad_max, page_size,
                           spare_size, flashapi_p, dev_width, die_avail_start, die_image_start,
                           die_avail_end, die_image_end, whole_avail_max, bb_mark_offset),
        m_wECCPos(0) {
    dbgprintf("BBMgrDatalight_v33_BCM5892 construct\n");
  }

  void Initialize() override;
  void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, unsigned char* data[4],
                   ImagePageInfo& info) override;
  bool BadBlocksReadNotify() override { return BBMgrDatalight_v33::BadBlocksReadNotify(); }
  ~BBMgrDatalight_v33_BCM5892() override { dbgprintf("BBMgrDatalight_v33_BCM5892 Destruct()\n"); }

  uint16_t m_wECCPos;

 private:
  uint32_t SpareBytes() const { return m_spare_size * m_dev_word_size; }
  uint32_t Chunks() const { return MainBytes() / 512; }
  void CompleteSpare(unsigned char* page);
};

void BBMgrDatalight_v33_BCM5892::Initialize() {
  dbgprintf("BBMgrDatalight_v33_BCM5892 Initialize()\n");
  BBMgrDatalight_v33::Initialize();
  m_wECCPos = MainBytes() == 512 ? 8 : 32;
  // The chunk ECCs and the two spare ECC bytes must lie inside the spare
  // area: the last position that holds them is S - 3K - 2.
  const int32_t limit = static_cast<int32_t>(SpareBytes()) - 3 * static_cast<int32_t>(Chunks()) - 2;
  uint32_t wanted = m_wECCPos;
  if (m_flashapi_p->SFValueGet("ECC store from", &wanted) != 0) {
    if (limit >= 0 && wanted <= static_cast<uint32_t>(limit)) {
      m_wECCPos = static_cast<uint16_t>(wanted);
    } else {
      char line[96];
      snprintf(line, sizeof line,
               "WARNNING! The value %d of [ECC store from] is invalid, max #%d allowed\n",
               static_cast<int>(wanted), static_cast<int>(limit));
      EventLog(line);
    }
  }
  char line[96];
  snprintf(line, sizeof line, "ECC result store from #%d byte of spare area, 0 based.\n",
           static_cast<int>(m_wECCPos));
  EventLog(line);
}

void BBMgrDatalight_v33_BCM5892::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                                             unsigned char* data[4], ImagePageInfo& info) {
  BBMgrDatalight_v33::PageDataGet(block, page, mode, data, info);
  if (!IsHeaderPage(block, page)) return;
  for (uint32_t s = 0; s < kSockets; ++s) {
    BBMgr_SwapEndian(data[s], 0, nullptr, 0);
    CompleteSpare(data[s]);
    BBMgr_SwapEndian(data[s], 0, nullptr, 0);
  }
}

void BBMgrDatalight_v33_BCM5892::CompleteSpare(unsigned char* page) {
  static const unsigned char kMarker[] = {0x42, 0x64, 0xD9, 0x12};
  const uint32_t main = MainBytes();
  unsigned char* spare = page + main;
  uint32_t covered = 0;  // spare bytes under the spare ECC
  if (main == 512) {
    std::memcpy(spare, kMarker, sizeof kMarker);
    spare[4] = 0x0F;
    covered = 8;
  } else if (main == 2048) {
    spare[1] = 0x0F;
    std::memcpy(spare + 2, kMarker, sizeof kMarker);
    covered = 32;
  } else {
    RaiseError(LM_ERR_CONFIG, "Page size note supported yet!\n");
  }
  unsigned char* ecc = spare + m_wECCPos;
  for (uint32_t k = 0; k < Chunks(); ++k) {
    const uint32_t v = ~NANDCalcSwEcc(page + 512 * k, 512);
    ecc[3 * k] = static_cast<unsigned char>(v);
    ecc[3 * k + 1] = static_cast<unsigned char>(v >> 8);
    ecc[3 * k + 2] = static_cast<unsigned char>(v >> 16);
  }
  unsigned char chunk[512];
  std::memset(chunk, 0xFF, sizeof chunk);
  std::memcpy(chunk, spare, covered);
  const uint32_t v = ~NANDCalcSwEcc(chunk, sizeof chunk);
  ecc[3 * Chunks()] = static_cast<unsigned char>(v);
  ecc[3 * Chunks() + 1] = static_cast<unsigned char>(((v >> 12) & 0xFu) | ((v >> 16) & 0xFu) << 4);
}

namespace {
const int _BBDummy = RegisterBBScheme<BBMgrDatalight_v33_BCM5892, 208>(
    "FlashFX Pro 3.3 with BCM5892", "BBMgr_Datalight_v33_BCM5892");
}  // namespace
