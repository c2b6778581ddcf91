// "Samsung GBBM2_UPCB": the three-control-block XSR layout of "Samsung
// GBBM2" whose control pages are partly the image's own: both UPCBs and the
// LPCB start from a page of the image and get the scheme's header sectors
// over it (control page formats in xsr_layer.cpp). Logical blocks D,
// D + 1, D + 2 are the first UPCB, the second UPCB and the LPCB, and a read
// covers them too.
//
// "LPCB location in image file" says where the LPCB's image page lies:
//
//   value  programming                       reading
//   0      logical block D + 2                logical block D + 2
//   1      the image's block (device - 1)     the image's block (device - 1)
//   2      the image's block (device - 1)     logical block D + 2
//   other  as 0 (logged)
//
// What each control block carries (E: erased):
//
//   512-word pages     page 0, 1     pages 2, 3                pages 4 and up
//   first UPCB         "ULOCKPCH"    E                         unlocked-area map
//   second UPCB        E             E                         E
//   LPCB               "LOCKPCHD"    the LPCB's image pages    locked-area map
//
//   1024, 2048 words   page 0                                    page 1        2 and up
//   first UPCB         image page 0 of D under "ULOCKPCH"        unlocked map  E
//   second UPCB        image page 0 of D + 1 under "ULOCKPCH",   unlocked map  E
//                      its block fields naming the first UPCB
//   LPCB               the LPCB's image page 0 under "LOCKPCHD"  locked map    E
//
// So each UPCB's header names the other UPCB: the header page names the
// second, and the second UPCB's copy has bytes 10-11 and 522-523 (the block
// field of both header sectors) set to the first, exchanged with the rest
// of the page where the host asks for it. Spare values: the small-page
// control spare on 512-word pages of either width, FF FF FF FF FF FE FF FF
// on larger pages.
//
// An image page outside the engine's window comes from the host's
// ImageRead into a page buffer of the scheme's own.
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "LM_Phapi.h"
#include "bbm/xsr/xsr_layer.h"
#include "platform/ose.h"

class BBMgr_GBBM2_UPCB : public XsrScheme {
 public:
  BBMgr_GBBM2_UPCB(uint32_t dev_blocks, uint32_t image_blocks, uint32_t pages_per_blk,
                   uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_size,
                   FlashProgAPI* flashapi_p, uint8_t dev_width, uint32_t die_avail_start,
                   uint32_t die_image_start, uint32_t die_avail_end, uint32_t die_image_end,
                   uint32_t whole_avail_max, uint32_t bb_mark_offset)
      : XsrScheme(dev_blocks, image_blocks, pages_per_blk, blk_bad_max, page_size, spare_size,
                  flashapi_p, dev_width, die_avail_start, die_image_start, die_avail_end,
                  die_image_end, whole_avail_max, bb_mark_offset) {
    SetThreeBlockLayout("BBMgr_GBBM2_UPCB");
  }

  ~BBMgr_GBBM2_UPCB() override {
    dbgprintf("BBMgr_GBBM2_UPCB: dtor\n");
    HostFree(m_image_page);
  }

  void Initialize() override {
    ReadUnlockedAndBadMax();
    BadBlockMgr::Initialize();
    AllocatePages();
    if (m_image_page == nullptr) {
      m_image_page = static_cast<unsigned char*>(HostAllocOrRaise(m_page_sz_bytes, "image page"));
    }
    ReadAreas();
    uint32_t os = 0;
    Mandatory("OS: Start block", &os);
    Mandatory("OS: Number of blocks", &os);
    LogUnlockedStart();
    Mandatory("LPCB location in image file", &m_LPCB_Location);
    LogLocation();
    CheckAreasAndCount();
    // The control blocks are read too: nothing to flag.
    m_flashapi_p->BlockFlagsCommit();
  }

  void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, unsigned char* data[4],
                   ImagePageInfo& info) override {
    uint32_t d = 0;
    if (ServeDataBlock(block, page, mode, data, info, &d)) return;
    if (CheckPageForm() == PageForm::kSmall) {
      SmallPage(d, page, mode, data, info);
      return;
    }
    if (page > 1) {
      ServeErased(mode, data);
      return;
    }
    if (page == 1) {
      ServeComposed(MapRecipe(d == kLpcb ? kLockedMap : kUnlockedMap), nullptr, mode, data);
      return;
    }
    unsigned char* image[4];
    if (d == kLpcb) {
      LpcbImagePage(0, image, info);
    } else {
      BadBlockMgr::PageDataGet(block, 0, mode, image, info);
    }
    ServeComposed(HeaderRecipe(d == kLpcb ? kLockedHeader : kUnlockedHeader), image[0], mode,
                  data);
    if (d == kSecondUpcb) NameFirstUpcb(data);
  }

  // With the LPCB taken from the image's last block, its read goes there.
  void PageDataGetRead(uint32_t block, uint32_t page, unsigned char*& data,
                       ImagePageInfo& info) override {
    DATA_MODE_E mode;
    unsigned char* all[4];
    if (m_LPCB_Location == 1 && block == m_DataBlkAmount + kLpcb) {
      PageDataGetExtra(m_dev_blocks - 1, page, mode, all, info);
    } else {
      BadBlockMgr::PageDataGet(block, page, mode, all, info);
    }
    data = all[0];
  }

  // The image page of any image block, also outside the window (then read
  // through the host into the scheme's page buffer). Error 40 past the
  // image, past the pages or when the host gives less than a page.
  virtual void PageDataGetExtra(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                                unsigned char* data[4], ImagePageInfo& info) {
    mode = DATA_MODE_IMAGE;
    const uint64_t pageBytes = m_page_sz_bytes;
    const uint64_t offset = (static_cast<uint64_t>(block) * m_pages_per_blk + page) * pageBytes;
    const uint64_t imageBytes =
        static_cast<uint64_t>(m_image_blocks) * m_pages_per_blk * pageBytes;
    if (offset >= imageBytes || page >= m_pages_per_blk) Fail(LM_ERR_OUT_OF_RANGE, nullptr);
    unsigned char* address = nullptr;
    const uint64_t windowBytes =
        info.pBufferLast >= info.pBuffer ? static_cast<uint64_t>(info.pBufferLast - info.pBuffer) + 1
                                         : 0;
    if (offset >= info.imageOffset && offset - info.imageOffset + pageBytes <= windowBytes) {
      address = reinterpret_cast<unsigned char*>(
          info.pBuffer + static_cast<uintptr_t>(offset - info.imageOffset));
    } else {
      void* buffer = m_image_page;
      const uint32_t got = m_flashapi_p->ImageRead(static_cast<uint32_t>(offset), &buffer,
                                                   m_page_sz_bytes);
      if (got < m_page_sz_bytes || buffer == nullptr) Fail(LM_ERR_OUT_OF_RANGE, nullptr);
      address = static_cast<unsigned char*>(buffer);
    }
    for (uint32_t s = 0; s < kSockets; ++s) data[s] = address;
  }

  uint32_t m_LPCB_Location = 0;

 protected:
  void WriteSpare(unsigned char* page, unsigned char* spare, uint32_t special_block) override {
    if (CheckPageForm() == PageForm::kSmall) {
      SmallPageControlSpare(page, spare, special_block);
      return;
    }
    ThreeBlockLargeSpare(spare, special_block);
  }

 private:
  void LogLocation() {
    const char* line = nullptr;
    switch (m_LPCB_Location) {
      case 0:
        line = "m_LPCB_Location=0, Next block after UPCB#2";
        break;
      case 1:
        line = "m_LPCB_Location=1, Last block of device image";
        break;
      case 2:
        line = "m_LPCB_Location=2, Last block of device image (DLL handle)";
        break;
      default: {
        char text[64];
        std::snprintf(text, sizeof text, "Error: m_LPCB_Location = %d is larger than 2",
                      static_cast<int>(m_LPCB_Location));
        m_flashapi_p->EventLogWrite(text);
        m_LPCB_Location = 0;
        return;
      }
    }
    m_flashapi_p->EventLogWrite(line);
  }

  // The LPCB's image page for programming.
  void LpcbImagePage(uint32_t page, unsigned char* data[4], ImagePageInfo& info) {
    DATA_MODE_E mode;
    if (m_LPCB_Location == 0) {
      BadBlockMgr::PageDataGet(m_DataBlkAmount + kLpcb, page, mode, data, info);
    } else {
      PageDataGetExtra(m_dev_blocks - 1, page, mode, data, info);
    }
  }

  void SmallPage(uint32_t d, uint32_t page, DATA_MODE_E& mode, unsigned char* data[4],
                 ImagePageInfo& info) {
    if (ServeThreeBlockSmallPage(d, page, mode, data)) return;
    LpcbImagePage(page, data, info);
    mode = DATA_MODE_IMAGE;
  }

  // The second UPCB's header sectors name the first UPCB.
  void NameFirstUpcb(unsigned char* data[4]) {
    const bool exchange = ExchangePairs();
    for (uint32_t s = 0; s < kSockets; ++s) {
      const uint32_t first = ControlBlock(s, kFirstUpcb);
      const unsigned char lo = static_cast<unsigned char>(first);
      const unsigned char hi = static_cast<unsigned char>(first >> 8);
      for (uint32_t at : {10u, 522u}) {
        data[s][at] = exchange ? hi : lo;
        data[s][at + 1] = exchange ? lo : hi;
      }
    }
  }

  unsigned char* m_image_page = nullptr;
};

namespace {
const int _BBDummy =
    RegisterBBScheme<BBMgr_GBBM2_UPCB, 0x1C>("Samsung GBBM2_UPCB", "BBMgr_GBBM2_UPCB");
}  // namespace
