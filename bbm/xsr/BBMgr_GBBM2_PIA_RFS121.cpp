// "Samsung GBBM2.2 For PIA File": the XSR layout with six control blocks,
// four from the bottom of the RBA (two RBA blocks, the first and second
// UPCB) and two from the device end (the first and second LPCB), and an
// "XSRPARTI" partition page of up to 31 partitions given as special
// features (control page formats in xsr_layer.cpp). Logical blocks D to
// D + 5 are, in order, the two RBA blocks, the two UPCBs and the two
// LPCBs; every control page is the scheme's.
//
// The "ULOCKPCH" page names the second UPCB, "LOCKPCHD" the first LPCB;
// the partition page has version 0x00011000 and 1 + (partitions read with
// a non-zero start) entries, at most the partitions read.
//
// What the control blocks carry (E: erased; "twice": the 512-byte content
// twice in the 1024-byte main area, then the buffer's own spare):
//
//   block        512 words, 8-bit          512 words, 16-bit            1024 / 2048 words
//   RBA 1, 2     E                         E                            E
//   first UPCB   0-1 "ULOCKPCH"; 2-3 E;    0 "ULOCKPCH" twice; 1 E;     0 "ULOCKPCH", "ULOCKPCH", E, E;
//                4- unlocked map           2-3 unlocked map twice;      1 composed unlocked map; 2- E
//                                          4- E
//   second UPCB  E                         E                            E
//   first LPCB   0-1 "LOCKPCHD";           0 "LOCKPCHD" twice;          0 "LOCKPCHD", "LOCKPCHD",
//                2-3 "XSRPARTI";           1 "XSRPARTI" twice;          "XSRPARTI", "XSRPARTI";
//                4- locked map             2-3 locked map twice;        1 composed locked map; 2- E
//                                          4- E
//   second LPCB  E                         E                            E
//
// Spare values: 512 words, 8-bit: the small-page control spare (the
// partition page all FF); 512 words, 16-bit: FE at bytes 5 and 21; larger
// pages: FF FF FF FF FF FE FF FF, the four-byte partition-page code of the
// page's first 512 bytes (bbm/ecc/xsr_ecc.h), FF FF FF FF.
#include <cstdio>
#include <cstring>

#include "LM_Phapi.h"
#include "bbm/ecc/xsr_ecc.h"
#include "bbm/xsr/xsr_layer.h"
#include "platform/ose.h"

class BBMgr_GBBM2_PIA_RFS121 : public XsrScheme {
 public:
  BBMgr_GBBM2_PIA_RFS121(uint32_t dev_blocks, uint32_t image_blocks, uint32_t pages_per_blk,
                         uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_size,
                         FlashProgAPI* flashapi_p, uint8_t dev_width, uint32_t die_avail_start,
                         uint32_t die_image_start, uint32_t die_avail_end,
                         uint32_t die_image_end, uint32_t whole_avail_max, uint32_t bb_mark_offset)
      : XsrScheme(dev_blocks, image_blocks, pages_per_blk, blk_bad_max, page_size, spare_size,
                  flashapi_p, dev_width, die_avail_start, die_image_start, die_avail_end,
                  die_image_end, whole_avail_max, bb_mark_offset),
        m_DataWidth(dev_width) {
    SetSixBlockLayout("BBMgr_GBBM2_PIA_RFS121");
    m_layout.pages[kUnlockedHeader] = {Content::kUnlockedHeader, kUpcb2};
    m_layout.pages[kPartitionPage] = {Content::kPartition, 0};
    m_layout.pages[kLockedHeader] = {Content::kLockedHeader, kLpcb1};
    m_layout.pages[kUnlockedMap] = {Content::kUnlockedMap, 0};
    m_layout.pages[kLockedMap] = {Content::kLockedMap, 0};
    dbgprintf("BBMgr_GBBM2_PIA_RFS121::ctor\n");
  }

  ~BBMgr_GBBM2_PIA_RFS121() override { dbgprintf("BBMgr_GBBM2_PIA_RFS121: dtor\n"); }

  void Initialize() override {
    InitializePartInfo();
    ReadUnlockedAndBadMax();
    BadBlockMgr::Initialize();
    AllocatePages();
    ReadAreas();
    LogUnlockedStart();
    CheckAreasAndCount();
    FlagControlBlocks(m_usRBAStartNo, ControlBlocks());
  }

  int PCBBufferGenerate() override {
    FillPartitionTable(true);
    return XsrScheme::PCBBufferGenerate();
  }

  void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, unsigned char* data[4],
                   ImagePageInfo& info) override {
    uint32_t d = 0;
    if (ServeDataBlock(block, page, mode, data, info, &d)) return;
    const PageForm form = CheckPageForm();
    if (ServeSixBlockErased(d, true, mode, data)) return;
    if (form == PageForm::kLarge) {
      LargePage(d == kUpcb1, page, mode, data);
    } else {
      ServeSixBlockSmallPage(d == kUpcb1, page, mode, data);
    }
  }

  // Partitions 1 to 31 up to the first with a key missing; the page's
  // count is 1 + the partitions read with a non-zero start, at most the
  // partitions read.
  void InitializePartInfo() {
    const uint32_t n = ReadPartitionKeys(kMaxPartitions, true);
    uint32_t count = 1;
    for (uint32_t i = 0; i < n; ++i) {
      if (m_PartitionStart[i] != 0) ++count;
    }
    m_partition_num = static_cast<uint8_t>(count < n ? count : n);
    dbgprintf("m_partition_num = %d\n", static_cast<int>(m_partition_num));
  }

 protected:
  void WriteSpare(unsigned char* page, unsigned char* spare, uint32_t special_block) override {
    if (CheckPageForm() == PageForm::kLarge) {
      MarkerSpare(spare);
      xsr_ecc::PartitionPageEcc(page, spare + 8);
    } else if (m_DataWidth == 8) {
      SmallPageControlSpare(page, spare, special_block);
    } else {
      WideSmallSpare(spare);
    }
  }

 private:
  void LargePage(bool upcb, uint32_t page, DATA_MODE_E& mode, unsigned char* data[4]) {
    static constexpr Recipe kLockedHeaderAndPartition = {
        {{kLockedHeader, 0}, {kLockedHeader, 0}, {kPartitionPage, 0}, {kPartitionPage, 0}},
        {kLockedHeader, kLockedHeader, kPartitionPage, kPartitionPage},
        0};
    if (page > 1) {
      ServeErased(mode, data);
    } else if (page == 1) {
      ServeComposed(MapRecipe(upcb ? kUnlockedMap : kLockedMap), nullptr, mode, data);
    } else {
      ServeComposed(upcb ? HeaderRecipe(kUnlockedHeader) : kLockedHeaderAndPartition, nullptr,
                    mode, data);
    }
  }

  uint8_t m_DataWidth;
};

namespace {
const int _BBDummy = RegisterBBScheme<BBMgr_GBBM2_PIA_RFS121, 0x4D>(
    "Samsung GBBM2.2 For PIA File", "BBMgr_GBBM2_PIA_RFS121");
}  // namespace
