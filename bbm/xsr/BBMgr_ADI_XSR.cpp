// "XSR with ADI solution": the six-control-block XSR layout (xsr_layer.cpp)
// behind a fixed boot area. Blocks 0 to 7 hold a boot loader of
// "BootCode SizeBlock" blocks, placed by skipping bad blocks (block 0 is
// never skipped), the blocks left over being padding the host does not
// program; the XSR area starts at block 8. The image covers the device:
// logical block n is block n or its replacement, and logical R to R + 5
// are the control blocks (two RBA blocks and two UPCBs from R, the first
// and second LPCB from the device end).
//
// Control pages (special_block):
//
//   0  "ULOCKPCH" naming the second UPCB
//   1  "XSRPARTI", version 0x00010000, the partitions read (start and
//      length in blocks, converted from bytes when "Partition Table
//      Format start size" is non-zero)
//   2  "LOCKPCHD" naming the second LPCB
//   3  unlocked-area map, L <= b < R (one sector)
//   4  locked-area map, 8 <= b < L (one sector; boot-area blocks get no
//      replacement and are in neither map)
//   5  an empty map sector (FE FC 01 00, then FF), one for all sockets
//
// Control blocks on 1024- and 2048-word pages (a:n is sector n of page
// buffer a; slices copied as they stand, no code added):
//
//   block        page  sectors 0, 1  sectors 2, 3  slices 0, 1  slices 2, 3
//   first UPCB   0     0:0           erased        from 0       erased
//   first UPCB   1     3:0           5:0           from 3       from 5
//   first LPCB   0     2:0           1:0           from 2       from 1
//   first LPCB   1     4:0           5:0           from 4       from 5
//   these        2-    erased
//
// 512-word pages as the other six-block schemes (xsr_layer.h). RBA blocks
// erased, the second UPCB and LPCB erased.
//
// Spare values: 512 words, 8-bit: the small-page control spare (5 as 4);
// 16-bit: FE at 5 and 21; larger: FF FF FF FF FF FE FF FF, then the
// scheme's three-byte code of the page's first 512 bytes (bbm/ecc/xsr_ecc.h)
// in bytes 8-10.
#include <cstdio>

#include "LM_Phapi.h"
#include "bbm/common/socket_fail.h"
#include "bbm/ecc/xsr_ecc.h"
#include "bbm/xsr/xsr_layer.h"
#include "platform/ose.h"

class BBMgr_ADI_XSR : public XsrScheme {
 public:
  static constexpr uint32_t kBootArea = 8;  // blocks 0 .. 7
  static constexpr uint32_t kEmptyMapPage = 5;

  BBMgr_ADI_XSR(uint32_t dev_blocks, uint32_t image_blocks, uint32_t pages_per_blk,
                uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_size,
                FlashProgAPI* flashapi_p, uint8_t dev_width, uint32_t die_avail_start,
                uint32_t die_image_start, uint32_t die_avail_end, uint32_t die_image_end,
                uint32_t whole_avail_max, uint32_t bb_mark_offset)
      : XsrScheme(dev_blocks, image_blocks, pages_per_blk, blk_bad_max, page_size, spare_size,
                  flashapi_p, dev_width, die_avail_start, die_image_start, die_avail_end,
                  die_image_end, whole_avail_max, bb_mark_offset),
        m_DataWidth(dev_width) {
    SetSixBlockLayout("BBMgr_ADI_XSR");
    m_layout.boot_blocks = kBootArea;
    m_layout.locked_map_from = kBootArea;
    m_layout.partition_version = 0x00010000u;
    m_layout.pages[kUnlockedHeader] = {Content::kUnlockedHeader, kUpcb2};
    m_layout.pages[kPartitionPage] = {Content::kPartition, 0};
    m_layout.pages[kLockedHeader] = {Content::kLockedHeader, kLpcb2};
    m_layout.pages[kUnlockedMap] = {Content::kUnlockedMap, 0};
    m_layout.pages[kLockedMap] = {Content::kLockedMap, 0};
    m_layout.pages[kEmptyMapPage] = {Content::kEmptyMap, 0};
  }

  ~BBMgr_ADI_XSR() override { dbgprintf("BBMgr_ADI_XSR: dtor\n"); }

  void Initialize() override {
    dbgprintf("BBMgr_ADI_XSR::Initialize\n");
    InitializePartInfo();
    ReadUnlockedAndBadMax();
    BadBlockMgr::Initialize();
    AllocatePages();
    Mandatory("RBA area: Start block", &m_usRBAStartNo);
    Mandatory("RBA area: Number of blocks", &m_usRBABlkAmount);
    Mandatory("BootCode SizeBlock", &m_dwBootLoaderBlks);
    char line[96];
    std::snprintf(line, sizeof line, "m_usRBAStartNo=%d, m_usRBABlkAmount=%d m_dwBootLoaderBlks = %d",
                  static_cast<int>(m_usRBAStartNo), static_cast<int>(m_usRBABlkAmount),
                  static_cast<int>(m_dwBootLoaderBlks));
    m_flashapi_p->EventLogWrite(line);
    LogUnlockedStart();
    CheckAreas();
    m_DataBlkAmount = m_image_blocks - m_usRBABlkAmount;
    Flags();
  }

  void BlockNumTranslate(uint32_t logBlock, uint32_t phys[4]) override {
    if (logBlock > NumBlocksProgGet()) Fail(LM_ERR_OUT_OF_RANGE, nullptr);
    if (logBlock >= kBootArea) {
      XsrScheme::BlockNumTranslate(logBlock, phys);
      return;
    }
    for (uint32_t s = 0; s < kSockets; ++s) phys[s] = BootBlock(s, logBlock);
  }

  bool BadBlocksReadNotify() override {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    bool ended = false;
    for (uint32_t s = 0; s < kSockets; ++s) {
      const uint32_t listed = m_bad_blks[s] == nullptr ? 0 : m_bad_blks_listed[s];
      uint32_t inBoot = 0;
      for (uint32_t j = 0; j < listed; ++j) {
        if (m_bad_blks[s][j].blk < kBootArea) ++inBoot;
      }
      if (inBoot <= kBootArea - m_dwBootLoaderBlks) continue;
      char text[128];
      std::snprintf(text, sizeof text,
                    "There are too many bad blocks in BootLoader Area on the device need:%d "
                    "blocks of padding on DUT%d \n",
                    static_cast<int>(inBoot), static_cast<int>(SocketNumChange(s + 1)));
      if (bbm::FailSocketWithLine(*this, s, text)) ended = true;
    }
    if (ended) return true;
    return PCBBufferGenerate() != 0;
  }

  int PCBBufferGenerate() override {
    FillPartitionTable(true);
    return XsrScheme::PCBBufferGenerate();
  }

  void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, unsigned char* data[4],
                   ImagePageInfo& info) override {
    uint32_t d = 0;
    if (ServeDataBlock(block, page, mode, data, info, &d)) return;
    if (ServeSixBlockErased(d, true, mode, data)) return;
    if (CheckPageForm() == PageForm::kSmall) {
      ServeSixBlockSmallPage(d == kUpcb1, page, mode, data);
    } else if (page > 1) {
      ServeErased(mode, data);
    } else {
      ServeComposed(LargeRecipe(d == kUpcb1, page), nullptr, mode, data);
    }
  }

  // Partitions 1 to 31 up to the first with a key missing.
  void InitializePartInfo() {
    m_partition_num = static_cast<uint8_t>(ReadPartitionKeys(kMaxPartitions, true));
    dbgprintf("m_partition_num = %d\n", static_cast<int>(m_partition_num));
  }

  uint32_t m_dwBootLoaderBlks = 0;

 protected:
  void WriteSpare(unsigned char* page, unsigned char* spare, uint32_t special_block) override {
    if (CheckPageForm() == PageForm::kLarge) {
      MarkerSpare(spare);
      xsr_ecc::BootAreaSchemeEcc(page, m_dev_word_size, spare + 8);
    } else if (m_DataWidth == 8) {
      SmallPageControlSpare(page, spare, special_block);
    } else {
      WideSmallSpare(spare);
    }
  }

 private:
  // The checks of the boot area and the XSR area (553). The image must
  // cover the device and the RBA end at the device end, so that the
  // control blocks are logical R to R + 5.
  void CheckAreas() {
    const uint64_t rbaEnd = static_cast<uint64_t>(m_usRBAStartNo) + m_usRBABlkAmount;
    if (m_image_blocks > m_dev_blocks) Fail(LM_ERR_CONFIG, "Image blks exceed device blks");
    if (rbaEnd > m_dev_blocks) Fail(LM_ERR_CONFIG, "RBA area exceeds device size.");
    if (rbaEnd != m_dev_blocks || m_image_blocks != m_dev_blocks) {
      Fail(LM_ERR_CONFIG, "RBA area is not at the end of the device");
    }
    if (m_UnlockedAreaStartBlk < kBootArea) {
      Fail(LM_ERR_CONFIG, "Start of second partition is below UBA start");
    }
    if (m_UnlockedAreaStartBlk >= m_usRBAStartNo) {
      Fail(LM_ERR_CONFIG, "Start of second partition overlaps with RBA area");
    }
    if (m_dwBootLoaderBlks >= kBootArea) {
      Fail(LM_ERR_CONFIG, "bootloader block size overlaps with XSR area");
    }
  }

  // The boot area's padding is not programmed; of the RBA only the control
  // blocks are.
  void Flags() const {
    for (uint32_t b = m_dwBootLoaderBlks; b < kBootArea; ++b) m_flashapi_p->BlockFlagSet(1, b, 0);
    for (uint32_t b = m_usRBAStartNo; b < m_usRBAStartNo + ControlBlocks(); ++b) {
      m_flashapi_p->BlockFlagSet(1, b, 1);
    }
    for (uint32_t b = m_usRBAStartNo + ControlBlocks(); b < m_dev_blocks; ++b) {
      m_flashapi_p->BlockFlagSet(1, b, 0);
    }
    m_flashapi_p->BlockFlagsCommit();
  }

  // Skip translation inside the boot area; a listed block 0 is not
  // skipped.
  uint32_t BootBlock(uint32_t s, uint32_t logBlock) const {
    const uint32_t listed = m_bad_blks[s] == nullptr ? 0 : m_bad_blks_listed[s];
    uint32_t candidate = logBlock;
    uint32_t lower = 0;
    for (;;) {
      uint32_t count = 0;
      for (uint32_t j = 0; j < listed; ++j) {
        const uint32_t b = m_bad_blks[s][j].blk;
        if (b != 0 && b >= lower && b <= candidate) ++count;
      }
      lower = candidate + 1;
      candidate += count;
      if (count == 0) return candidate;
    }
  }

  static Recipe LargeRecipe(bool upcb, uint32_t page) {
    static constexpr Recipe kUpcbHeader = {
        {{kUnlockedHeader, 0}, {kUnlockedHeader, 0}, {kErased, 0}, {kErased, 0}},
        {kUnlockedHeader, kUnlockedHeader, kErased, kErased},
        0};
    static constexpr Recipe kUpcbMap = {
        {{kUnlockedMap, 0}, {kUnlockedMap, 0}, {kEmptyMapPage, 0}, {kEmptyMapPage, 0}},
        {kUnlockedMap, kUnlockedMap, kEmptyMapPage, kEmptyMapPage},
        0};
    static constexpr Recipe kLpcbHeader = {
        {{kLockedHeader, 0}, {kLockedHeader, 0}, {kPartitionPage, 0}, {kPartitionPage, 0}},
        {kLockedHeader, kLockedHeader, kPartitionPage, kPartitionPage},
        0};
    static constexpr Recipe kLpcbMap = {
        {{kLockedMap, 0}, {kLockedMap, 0}, {kEmptyMapPage, 0}, {kEmptyMapPage, 0}},
        {kLockedMap, kLockedMap, kEmptyMapPage, kEmptyMapPage},
        0};
    if (upcb) return page == 0 ? kUpcbHeader : kUpcbMap;
    return page == 0 ? kLpcbHeader : kLpcbMap;
  }

  uint8_t m_DataWidth;
};

namespace {
const int _BBDummy =
    RegisterBBScheme<BBMgr_ADI_XSR, 0xAC>("XSR with ADI solution", "BBMgr_ADI_XSR");
}  // namespace
