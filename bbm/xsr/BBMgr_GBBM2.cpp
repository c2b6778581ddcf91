// "Samsung GBBM2": the XSR layout with three control blocks, two UPCBs at
// the bottom of the RBA and one LPCB at the device end (control page
// formats in xsr_layer.cpp). Logical blocks D, D + 1, D + 2 are the first
// UPCB, the second UPCB and the LPCB.
//
// What each control block carries, by page size (E: erased):
//
//   512-word pages     page 0, 1       pages 2, 3          pages 4 and up
//   first UPCB         "ULOCKPCH"      E                   unlocked-area map
//   second UPCB        E               E                   E
//   LPCB               "LOCKPCHD"      the image's pages   locked-area map
//
//   1024-word pages    page 0                               page 1        2 and up
//   first UPCB         "ULOCKPCH" twice, then E             unlocked map  E
//   second UPCB        E                                    E             E
//   LPCB               the image's page 0 under "LOCKPCHD"  locked map    E
//
// (composed pages as in xsr_layer.cpp). The "ULOCKPCH" page names the
// second UPCB, the "LOCKPCHD" page the LPCB itself. Spare values: on an
// 8-bit device with 512-word pages the small-page control spare, on a
// 16-bit one none; on 1024- and 2048-word pages FF FF FF FF FF FE FF FF.
// Pages of 2048 words are not served: the control blocks raise 552
// "Under development.".
#include <cstdio>

#include "LM_Phapi.h"
#include "bbm/xsr/xsr_layer.h"
#include "platform/ose.h"

class BBMgr_GBBM2 : public XsrScheme {
 public:
  BBMgr_GBBM2(uint32_t dev_blocks, uint32_t image_blocks, uint32_t pages_per_blk,
              uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_size,
              FlashProgAPI* flashapi_p, uint8_t dev_width, uint32_t die_avail_start,
              uint32_t die_image_start, uint32_t die_avail_end, uint32_t die_image_end,
              uint32_t whole_avail_max, uint32_t bb_mark_offset)
      : XsrScheme(dev_blocks, image_blocks, pages_per_blk, blk_bad_max, page_size, spare_size,
                  flashapi_p, dev_width, die_avail_start, die_image_start, die_avail_end,
                  die_image_end, whole_avail_max, bb_mark_offset),
        m_DataWidth(dev_width) {
    SetThreeBlockLayout("BBMgr_GBBM2");
  }

  ~BBMgr_GBBM2() override { dbgprintf("BBMgr_GBBM2: dtor\n"); }

  void Initialize() override {
    ReadUnlockedAndBadMax();
    BadBlockMgr::Initialize();
    AllocatePages();
    ReadAreas();
    // Both must be given; the layout does not use them.
    uint32_t os = 0;
    Mandatory("OS: Start block", &os);
    Mandatory("OS: Number of blocks", &os);
    LogUnlockedStart();
    CheckAreasAndCount();
    FlagControlBlocks(NumBlocksReadGet(), NumBlocksProgGet() - NumBlocksReadGet());
  }

  // A read covers the data blocks only.
  uint32_t NumBlocksReadGet() override { return m_DataBlkAmount; }

  void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, unsigned char* data[4],
                   ImagePageInfo& info) override {
    uint32_t d = 0;
    if (ServeDataBlock(block, page, mode, data, info, &d)) return;
    if (m_page_size == 2048) Fail(LM_ERR_HARDWARE, "Under development.");
    if (CheckPageForm() == PageForm::kSmall) {
      SmallPage(block, d, page, mode, data, info);
      return;
    }
    if (d == kSecondUpcb || page > 1) {
      ServeErased(mode, data);
    } else if (d == kFirstUpcb) {
      ServeComposed(page == 0 ? HeaderRecipe(kUnlockedHeader) : MapRecipe(kUnlockedMap), nullptr,
                    mode, data);
    } else if (page == 1) {
      ServeComposed(MapRecipe(kLockedMap), nullptr, mode, data);
    } else {
      unsigned char* image[4];
      BadBlockMgr::PageDataGet(block, 0, mode, image, info);
      ServeComposed(HeaderRecipe(kLockedHeader), image[0], mode, data);
    }
  }

 protected:
  void WriteSpare(unsigned char* page, unsigned char* spare, uint32_t special_block) override {
    if (CheckPageForm() == PageForm::kSmall) {
      if (m_DataWidth == 8) SmallPageControlSpare(page, spare, special_block);
      return;
    }
    ThreeBlockLargeSpare(spare, special_block);
  }

 private:
  void SmallPage(uint32_t block, uint32_t d, uint32_t page, DATA_MODE_E& mode,
                 unsigned char* data[4], ImagePageInfo& info) {
    if (!ServeThreeBlockSmallPage(d, page, mode, data)) {
      BadBlockMgr::PageDataGet(block, page, mode, data, info);
    }
  }

  uint8_t m_DataWidth;
};

namespace {
const int _BBDummy = RegisterBBScheme<BBMgr_GBBM2, 0x21>("Samsung GBBM2", "BBMgr_GBBM2");
}  // namespace
