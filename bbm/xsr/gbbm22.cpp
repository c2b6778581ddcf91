// GBBM v2.2 control pages: the XSR layout of xsr_layer.cpp with six
// control blocks (logical D to D + 5: two RBA blocks and two UPCBs from R,
// the first and second LPCB from the device end) and seven page buffers
// per socket, taken back to back from the host's work area:
//
//   special_block  page
//   0              "ULOCKPCH" naming the second UPCB
//   1              "XSRPARTI", version 0x00011000, "NumOfPartEntry" entries
//                  (start and length as set)
//   2              "LOCKPCHD" naming the second LPCB
//   3              unlocked-area map, L <= b < R, up to four sectors
//   4              locked-area map, b < L, up to four sectors
//   5              "ULOCKPCH" naming the first UPCB
//   6              EPIA page (below)
//
// EPIA page:
//
//   offset  size  content
//   0       4     "EPIAID", little-endian
//   4       4     "EPIASize", little-endian
//   8       504   the first 504 bytes of 252 bytes of "EPIAInf1" and 252
//                 bytes of "EPIAInf2" (FF where the host gave no text)
//
// A socket with more than 254 listed bad blocks, or more map entries than
// the map sectors of its pages hold, is failed.
//
// Control blocks, 2048-word pages (a:n is sector n of page buffer a; every
// sector stored twice, both slices of a sector with its EccGen3 code,
// inverted, in bytes 8-10):
//
//   block        page  sectors 0, 1  sectors 2, 3  slices 0, 1  slices 2, 3
//   first UPCB   0     0:0           6:0           from 0       from 0
//   first UPCB   1     3:0           3:1           from 3       from 3
//   second UPCB  0     5:0           6:0           from 0       from 0
//   second UPCB  1     3:0           3:1           from 3       from 3
//   first LPCB   0     2:0           1:0           from 2       from 1
//   first LPCB   1     4:0           4:1           from 4       from 4
//   these        2-    erased
//
// 1024-word pages: the same, but page 0 of the first UPCB has erased
// sectors 2 and 3 and slices (no code there), and the second UPCB is
// erased. 512-word pages: on an 8-bit bus the buffers themselves (first
// UPCB 0-1 special_block 0, 4- 3; first LPCB 0-1 2, 2-3 1, 4- 4); on a
// 16-bit bus each buffer with its sector twice (first UPCB 0: 0, 2-3: 3;
// first LPCB 0: 2, 1: 1, 2-3: 4; pages 4 and up erased).
// The RBA blocks are erased, the second LPCB erased.
//
// Spare values: 512 words, 8-bit: the small-page control spare (5 and 6
// as 4); 16-bit: FE at 5 and 21; larger: FF FF FF FF FF FE FF FF.
#include "bbm/xsr/gbbm22.h"

#include <cstdio>
#include <cstring>

#include "LM_Phapi.h"
#include "bbm/common/table_page.h"
#include "platform/ose.h"

namespace {

constexpr uint32_t kEpiaText = 252;
constexpr uint32_t kSfTextBuffer = 257;

}  // namespace

Gbbm22Scheme::Gbbm22Scheme(uint32_t dev_blocks, uint32_t image_blocks, uint32_t pages_per_blk,
                           uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_size,
                           FlashProgAPI* flashapi_p, uint8_t dev_width, uint32_t die_avail_start,
                           uint32_t die_image_start, uint32_t die_avail_end,
                           uint32_t die_image_end, uint32_t whole_avail_max,
                           uint32_t bb_mark_offset)
    : XsrScheme(dev_blocks, image_blocks, pages_per_blk, blk_bad_max, page_size, spare_size,
                flashapi_p, dev_width, die_avail_start, die_image_start, die_avail_end,
                die_image_end, whole_avail_max, bb_mark_offset),
      m_DataWidth(dev_width) {
  std::memset(m_EPIAInfo, 0xFF, sizeof m_EPIAInfo);
  SetSixBlockLayout("");
  m_layout.map_sectors = 4;
  m_layout.listed_limit = 254;
  m_layout.pages[kUnlockedHeader] = {Content::kUnlockedHeader, kUpcb2};
  m_layout.pages[kPartitionPage] = {Content::kPartition, 0};
  m_layout.pages[kLockedHeader] = {Content::kLockedHeader, kLpcb2};
  m_layout.pages[kUnlockedMap] = {Content::kUnlockedMap, 0};
  m_layout.pages[kLockedMap] = {Content::kLockedMap, 0};
  m_layout.pages[kSecondUnlockedHeader] = {Content::kUnlockedHeader, kUpcb1};
  m_layout.pages[kEpiaPage] = {Content::kScheme, 0};
}

void Gbbm22Scheme::InitializePartInfo() {
  uint32_t count = 0;
  Mandatory("NumOfPartEntry", &count);
  if (count > kMaxPartitions) Fail(LM_ERR_CONFIG, "NumOfPartEntry is above 31 partitions");
  m_partition_num = static_cast<uint8_t>(count);
  ReadPartitionKeys(count, false);
}

void Gbbm22Scheme::Initialize() {
  InitializePartInfo();
  ReadUnlockedAndBadMax();
  BadBlockMgr::Initialize();
  AllocatePages(true);
  ReadAreas();
  LogUnlockedStart();
  ReadEpia();
  CheckAreasAndCount();
  FlagControlBlocks(m_usRBAStartNo, ControlBlocks());
}

void Gbbm22Scheme::ReadEpia() {
  Mandatory("EPIAID", &m_EPIAID);
  Mandatory("EPIASize", &m_EPIASize);
  std::memset(m_EPIAInfo, 0xFF, sizeof m_EPIAInfo);
  ReadEpiaText("EPIAInf1", 0);
  ReadEpiaText("EPIAInf2", kEpiaText);
}

// The text buffer starts erased, so that bytes the host did not fill stay
// 0xFF; a text the host does not have leaves the info as it is.
void Gbbm22Scheme::ReadEpiaText(const char* name, uint32_t offset) {
  char buffer[kSfTextBuffer];
  std::memset(buffer, 0xFF, sizeof buffer);
  char* text = buffer;
  if (m_flashapi_p->SFTextGet(name, &text) == 0 || text == nullptr) return;
  std::memcpy(m_EPIAInfo + offset, text, kEpiaText);
}

uint32_t Gbbm22Scheme::NumBlocksReadGet() { return m_DataBlkAmount; }

int Gbbm22Scheme::PCBBufferGenerate() {
  FillPartitionTable(false);
  return XsrScheme::PCBBufferGenerate();
}

void Gbbm22Scheme::BuildSchemePage(uint32_t, uint32_t, unsigned char* page) {
  bbm::TablePageWriter w(page, m_PCBPageSize, bbm::TablePageWriter::Start::kKeep);
  w.Le32(0, m_EPIAID);
  w.Le32(4, m_EPIASize);
  w.Bytes(8, m_EPIAInfo, 504);
  if (!w.AllFit()) Fail(LM_ERR_HARDWARE, "EPIA page does not fit the page");
}

void Gbbm22Scheme::WriteSpare(unsigned char* page, unsigned char* spare, uint32_t special_block) {
  if (CheckPageForm() == PageForm::kLarge) {
    if (special_block > kEpiaPage) {
      dbgprintf("special_block = %d\n", static_cast<int>(special_block));
      Fail(LM_ERR_HARDWARE, "Not a special block.");
    }
    MarkerSpare(spare);
  } else if (m_DataWidth == 8) {
    SmallPageControlSpare(page, spare, special_block);
  } else {
    WideSmallSpare(spare);
  }
}

void Gbbm22Scheme::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                               unsigned char* data[4], ImagePageInfo& info) {
  if (m_rebuild_at_first_page && block == 0 && page == 0) {
    m_rebuild = true;
    PCBBufferGenerate();
    m_rebuild = false;
  }
  uint32_t d = 0;
  if (ServeDataBlock(block, page, mode, data, info, &d)) return;
  if (ServeSixBlockErased(d, false, mode, data)) return;
  if (CheckPageForm() == PageForm::kLarge) {
    LargePage(d, page, mode, data);
  } else if (d == kUpcb2) {
    ServeErased(mode, data);
  } else {
    ServeSixBlockSmallPage(d == kUpcb1, page, mode, data);
  }
}

void Gbbm22Scheme::LargePage(uint32_t d, uint32_t page, DATA_MODE_E& mode, unsigned char* data[4]) {
  static constexpr uint8_t kAll = 0x0F;
  static constexpr Recipe kUpcbMap = {
      {{kUnlockedMap, 0}, {kUnlockedMap, 0}, {kUnlockedMap, 1}, {kUnlockedMap, 1}},
      {kUnlockedMap, kUnlockedMap, kUnlockedMap, kUnlockedMap},
      kAll};
  static constexpr Recipe kLpcbMap = {
      {{kLockedMap, 0}, {kLockedMap, 0}, {kLockedMap, 1}, {kLockedMap, 1}},
      {kLockedMap, kLockedMap, kLockedMap, kLockedMap},
      kAll};
  static constexpr Recipe kFirstUpcbHeader = {
      {{kUnlockedHeader, 0}, {kUnlockedHeader, 0}, {kEpiaPage, 0}, {kEpiaPage, 0}},
      {kUnlockedHeader, kUnlockedHeader, kUnlockedHeader, kUnlockedHeader},
      kAll};
  static constexpr Recipe kFirstUpcbHeaderSmall = {
      {{kUnlockedHeader, 0}, {kUnlockedHeader, 0}, {kErased, 0}, {kErased, 0}},
      {kUnlockedHeader, kUnlockedHeader, kErased, kErased},
      0x03};
  static constexpr Recipe kSecondUpcbHeader = {
      {{kSecondUnlockedHeader, 0}, {kSecondUnlockedHeader, 0}, {kEpiaPage, 0}, {kEpiaPage, 0}},
      {kUnlockedHeader, kUnlockedHeader, kUnlockedHeader, kUnlockedHeader},
      kAll};
  static constexpr Recipe kLpcbHeader = {
      {{kLockedHeader, 0}, {kLockedHeader, 0}, {kPartitionPage, 0}, {kPartitionPage, 0}},
      {kLockedHeader, kLockedHeader, kPartitionPage, kPartitionPage},
      kAll};
  const bool small = m_page_size == 1024;
  if (page > 1 || (small && d == kUpcb2)) {
    ServeErased(mode, data);
  } else if (d == kLpcb1) {
    ServeComposed(page == 0 ? kLpcbHeader : kLpcbMap, nullptr, mode, data);
  } else if (page == 1) {
    ServeComposed(kUpcbMap, nullptr, mode, data);
  } else if (d == kUpcb1) {
    ServeComposed(small ? kFirstUpcbHeaderSmall : kFirstUpcbHeader, nullptr, mode, data);
  } else {
    ServeComposed(kSecondUpcbHeader, nullptr, mode, data);
  }
}
