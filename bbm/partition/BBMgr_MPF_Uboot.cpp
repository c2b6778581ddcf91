// Scheme "Multiple Partition Uboot" (ID 184): the generic multiple-
// partition scheme (BBMgr_GenericMPF.h) plus, per socket, a flash bad-block
// table of two bits per block (bbm/common/two_bit_bbt.h): the main copy
// "Bbt0" in page 0 of the device's last block D - 1, the mirror "1tbB" in
// the block before it; every other page of those two blocks is erased.
// Bad blocks are found by the engine's page check.
//
// Table page, with M main bytes and F full-page bytes, built first as
// main area then spare area:
//
//   offset          bytes  contents
//   0               M      body: block b in byte b/4 (11 good, 00 listed bad);
//                          FF past the device
//   M               4      "Bbt0" (block D - 1) or "1tbB" (block D - 2)
//   M + 4           1      version 01
//   M + 5           2      FF FF
//   M + 16i .. +6   7      (subpage i) the protected spare bytes: the five
//                          above for i = 0, FF otherwise
//   M + 16i + 7     9      NAND controller sector code of subpage i: its
//                          512 main bytes and 7 spare bytes (calc_ecc)
//
// and then rearranged into M/512 groups of 528 bytes, each subpage's 512
// main bytes followed by its 16 spare bytes (on a 2048-byte page the four
// groups of 2112 bytes); F - M must hold 16 bytes a subpage. Only the
// socket's listed bad blocks are marked, the table blocks are not.
//
// The page check reads page 0 of every block and compares three marks
// with the erased value: bytes 512 and 517 of the rearranged page and the
// device's spare unit 0; a block is bad in a socket only where all three
// show a mark. A listed bad block among the last four blocks fails its
// socket (reason 7); partitions may not reach those four blocks.
#include <cstdio>
#include <cstring>
#include <new>

#include "LM_Phapi.h"
#include "bbm/common/bad_list.h"
#include "bbm/common/block_socket_table.h"
#include "bbm/common/two_bit_bbt.h"
#include "bbm/ecc/NfcSectorEcc.h"
#include "bbm/partition/BBMgr_GenericMPF.h"
#include "platform/ose.h"

namespace {

constexpr uint32_t kSubpage = 512;
constexpr uint32_t kSubpageSpare = 16;
constexpr uint32_t kGroup = kSubpage + kSubpageSpare;
constexpr uint32_t kTableArea = 4;  // the last four blocks
const char* const kNoMemory = "Not Enough Available memory.";

}  // namespace

class BBMgr_MPF_Uboot : public BBMgr_GenericMPF {
 public:
  using BBMgr_GenericMPF::BBMgr_GenericMPF;

  void Initialize() override;
  using BBMgr_GenericMPF::BlockNumTranslate;
  void BlockNumTranslate(uint32_t logBlock, uint32_t phys[4]) override;
  void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, unsigned char* data[4],
                   ImagePageInfo& info) override;
  bool BadBlocksReadNotify() override;
  BBMARK_STYLE_E BB_QueryStyle() override { return BBMARK_PAGECHECK; }
  int BB_InitialHandleBBMark() override;
  int BB_MarkQueryPage(int index, int block, int& page, uint16_t* expected,
                       uint16_t* masks) override;
  uint16_t BB_MarkAnalyzePageResult(int index, int block, uint16_t* data) override;
  int BB_MarkGetNumPages(int) override { return 1; }
  int BB_GetBadBlockInfo(unsigned char* out) override { return m_block_bad.CopyTo(out); }
  ~BBMgr_MPF_Uboot() override;

  void GetBlankPage(DATA_MODE_E& mode, unsigned char** data);
  void GetBBTable(int copy, DATA_MODE_E& mode, unsigned char** data);
  void GenerateBBTable(int copy, unsigned char* page, uint32_t socket);
  void InsertECCInPage(unsigned char* page);
  void RearrangePageBuffer(unsigned char* page);

  unsigned char* m_blank_page = nullptr;          // heap, F bytes of FF
  unsigned char* m_page_bufs[kSockets] = {};      // heap, F bytes each
  uint16_t* m_mark_expect = nullptr;              // heap, full-page words
  uint16_t* m_mark_mask = nullptr;                // heap, full-page words
  bbm::BlockSocketTable m_block_bad;              // the page check's findings
  unsigned char* m_scratch = nullptr;             // heap, F bytes: the rearrangement's copy

 private:
  // The three mark units (bus units of the engine's page) and their masks.
  struct Mark {
    uint32_t unit;
    uint16_t mask;
  };
  uint32_t Marks(Mark out[3]) const;
  uint32_t Subpages() const { return m_mainarea_sz_bytes / kSubpage; }
  template <class T>
  T* Take(uint32_t count) {
    T* p = new (std::nothrow) T[count];
    if (p == nullptr) RaiseError(LM_ERR_CONFIG, kNoMemory);
    return p;
  }
};

uint32_t BBMgr_MPF_Uboot::Marks(Mark out[3]) const {
  // A page byte x is unit x on an 8-bit bus; on a 16-bit bus unit x/2, its
  // upper byte for even x, its lower byte for odd x.
  const uint32_t bytes[2] = {512, 517};
  uint32_t n = 0;
  for (uint32_t x : bytes) {
    const Mark m = m_dev_word_size == 1 ? Mark{x, 0xFF00}
                                        : Mark{x / 2, static_cast<uint16_t>(x % 2 ? 0xFF00 : 0x00FF)};
    if (m.unit < m_full_page_size) out[n++] = m;
  }
  const uint16_t spareMask = m_dev_word_size == 1 ? 0xFF00 : 0x0000;
  if (m_page_size < m_full_page_size) out[n++] = Mark{m_page_size, spareMask};
  return n;
}

void BBMgr_MPF_Uboot::Initialize() {
  BBMgr_GenericMPF::Initialize();
  const uint32_t D = m_dev_blocks;
  if (D / 4 > m_mainarea_sz_bytes) {
    RaiseError(LM_ERR_CONFIG, "Bad block manager does not support creating tables larger than 1 page.");
  }
  if (Subpages() == 0 || m_spare_sz_bytes < Subpages() * kSubpageSpare || D < kTableArea) {
    RaiseError(LM_ERR_CONFIG, "Bad block table does not fit the page.");
  }
  for (uint32_t p = 0; p < kParts; ++p) {
    if (IsPartitionUsed(p) && m_part_end[p] >= D - kTableArea) {
      RaiseError(LM_ERR_CONFIG, "Partition reaches the bad-block table area.");
    }
  }
  const uint32_t F = m_full_page_sz_bytes;
  if (m_blank_page == nullptr) {
    m_blank_page = Take<unsigned char>(F);
    std::memset(m_blank_page, 0xFF, F);
  }
  for (unsigned char*& page : m_page_bufs) {
    if (page == nullptr) page = Take<unsigned char>(F);
  }
  if (m_scratch == nullptr) m_scratch = Take<unsigned char>(F);
  if (m_mark_expect == nullptr) {
    m_mark_expect = Take<uint16_t>(m_full_page_size);
    m_mark_mask = Take<uint16_t>(m_full_page_size);
    for (uint32_t w = 0; w < m_full_page_size; ++w) m_mark_expect[w] = m_mark_mask[w] = 0xFFFF;
    Mark marks[3];
    const uint32_t n = Marks(marks);
    for (uint32_t k = 0; k < n; ++k) m_mark_mask[marks[k].unit] = marks[k].mask;
  }
  if (!m_block_bad.Allocate(m_flashapi_p, D)) RaiseError(LM_ERR_CONFIG, kNoMemory);
  for (uint32_t b = D - 2; b < D; ++b) {
    m_flashapi_p->BlockFlagSet(1, b, 1);
    m_flashapi_p->BlockFlagsCommit();
  }
}

void BBMgr_MPF_Uboot::BlockNumTranslate(uint32_t logBlock, uint32_t phys[4]) {
  if (logBlock + 2 >= m_dev_blocks && logBlock < m_dev_blocks) {
    for (uint32_t s = 0; s < kSockets; ++s) phys[s] = logBlock;
    return;
  }
  BBMgr_GenericMPF::BlockNumTranslate(logBlock, phys);
}

void BBMgr_MPF_Uboot::GetBlankPage(DATA_MODE_E& mode, unsigned char** data) {
  mode = DATA_MODE_IMAGE;
  for (uint32_t s = 0; s < kSockets; ++s) data[s] = m_blank_page;
}

void BBMgr_MPF_Uboot::GenerateBBTable(int copy, unsigned char* page, uint32_t socket) {
  const uint32_t M = m_mainarea_sz_bytes;
  std::memset(page, 0xFF, m_full_page_sz_bytes);
  if (copy == 1 || copy == 2) {
    bbm::BbtHeaderWrite(page + M, copy == 1 ? bbm::BbtCopy::kMain : bbm::BbtCopy::kMirror);
    page[M + 7] = 0x00;
  }
  bbm::BbtBodyWriteSocket(*this, socket, page, M, 0);
}

void BBMgr_MPF_Uboot::InsertECCInPage(unsigned char* page) {
  const uint32_t M = m_mainarea_sz_bytes;
  unsigned char subpage[kSubpage + 7];
  unsigned char ecc[kSubpageSpare];
  for (uint32_t i = 0; i < Subpages(); ++i) {
    std::memcpy(subpage, page + kSubpage * i, kSubpage);
    std::memcpy(subpage + kSubpage, page + M + kSubpageSpare * i, 7);
    calc_ecc(subpage, ecc);
    std::memcpy(page + M + kSubpageSpare * i + 7, ecc + 7, 9);
  }
  RearrangePageBuffer(page);
}

void BBMgr_MPF_Uboot::RearrangePageBuffer(unsigned char* page) {
  const uint32_t M = m_mainarea_sz_bytes;
  const uint32_t groups = Subpages();
  // Built in place from a copy of the main and spare bytes the groups take.
  const uint32_t used = groups * kGroup;
  unsigned char* copy = m_scratch;
  std::memcpy(copy, page, M);
  std::memcpy(copy + M, page + M, groups * kSubpageSpare);
  for (uint32_t q = 0; q < used; ++q) {
    const uint32_t g = q / kGroup;
    const uint32_t r = q % kGroup;
    page[q] = r < kSubpage ? copy[kSubpage * g + r] : copy[M + kSubpageSpare * g + r - kSubpage];
  }
}

void BBMgr_MPF_Uboot::GetBBTable(int copy, DATA_MODE_E& mode, unsigned char** data) {
  mode = DATA_MODE_SCHEME;
  for (uint32_t s = 0; s < kSockets; ++s) {
    GenerateBBTable(copy, m_page_bufs[s], s);
    InsertECCInPage(m_page_bufs[s]);
    data[s] = m_page_bufs[s];
  }
}

void BBMgr_MPF_Uboot::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                                  unsigned char* data[4], ImagePageInfo& info) {
  const uint32_t D = m_dev_blocks;
  if (block + 2 < D || block >= D) {
    BadBlockMgr::PageDataGet(block, page, mode, data, info);
    return;
  }
  if (page == 0) {
    GetBBTable(static_cast<int>(D - block), mode, data);
  } else {
    GetBlankPage(mode, data);
  }
}

bool BBMgr_MPF_Uboot::BadBlocksReadNotify() {
  bool result = BBMgr_GenericMPF::BadBlocksReadNotify();
  for (uint32_t s = 0; s < kSockets; ++s) {
    const bbm::BadListView list = bbm::BadListView::OfSocket(*this, s);
    for (uint32_t k = 0; k < list.Size(); ++k) {
      const uint32_t b = list.At(k);
      if (b + kTableArea < m_dev_blocks) continue;
      char line[96];
      snprintf(line, sizeof line, "Device failed due to bad block in table area: skt:%d blkNum:%d",
               static_cast<int>(s), static_cast<int>(b));
      EventLog(line);
      if (m_flashapi_p->SocketFail(7, 1u << s, 0, 0) == 0) result = true;
      break;
    }
  }
  return result;
}

int BBMgr_MPF_Uboot::BB_InitialHandleBBMark() {
  m_block_bad.Clear();
  return 1;
}

int BBMgr_MPF_Uboot::BB_MarkQueryPage(int, int, int& page, uint16_t* expected, uint16_t* masks) {
  page = 0;
  std::memcpy(expected, m_mark_expect, m_full_page_size * sizeof(uint16_t));
  std::memcpy(masks, m_mark_mask, m_full_page_size * sizeof(uint16_t));
  return 1;
}

uint16_t BBMgr_MPF_Uboot::BB_MarkAnalyzePageResult(int, int block, uint16_t* data) {
  Mark marks[3];
  const uint32_t n = Marks(marks);
  uint16_t v = n == 3 ? 0xFFFF : 0;
  for (uint32_t k = 0; k < n; ++k) v = static_cast<uint16_t>(v & data[marks[k].unit]);
  if ((v & 0xFF) != 0) m_block_bad.Mark(static_cast<uint32_t>(block), static_cast<uint8_t>(v & 0xF));
  return 0;
}

BBMgr_MPF_Uboot::~BBMgr_MPF_Uboot() {
  dbgprintf("BBMgr_MPF_Uboot: dtor\n");
  delete[] m_scratch;
  for (unsigned char*& page : m_page_bufs) delete[] page;
  delete[] m_blank_page;
  delete[] m_mark_expect;
  delete[] m_mark_mask;
  m_block_bad.Free();
}

namespace {
const int _BBDummy =
    RegisterBBScheme<BBMgr_MPF_Uboot, 184>("Multiple Partition Uboot", "BBMgr_MPF_Uboot");
}  // namespace
