// Scheme "Mixed style Multiple Partition" (ID 156): up to sixteen
// partitions ("QMP Partition %d Start", "End", "Length", "Attribute",
// "Style", "maxBB", all optional), each treating bad blocks by its style:
//
//   style  bad blocks                          table
//   0      left in place, not written          -
//   1      skipped forward from the start      -
//   2      skipped backward from the end       a copy in every block
//   3      left in place, not written          a copy in every block
//
// A partition is used when its start is set and its length is neither 0 nor
// 0xFFFFFFFF. "Attribute" gives the style in bits 0-6 (low byte 0xFF: none,
// style 1), bit 7 "stored without padding" (the image holds only the
// partition's length, and later partitions' data start that much earlier)
// and the most bad blocks in bits 16-31 (0xFFFF: none; then end - start for
// style 0, end - start - 1 for style 3, end - start - length + 1 else).
// A "Style" or "maxBB" value other than 0xFFFFFFFF overrides the attribute.
//
// Table copy: each socket's two-bit table (bbm/common/two_bit_bbt.h) in
// the first pages of every block of the table partition (style 2 or 3):
// page p of a copy covers the blocks from p x (main bytes x 4). The page is
// cut into 528-byte sectors of 512 data and 16 spare bytes; sector j holds
// the blocks from Q = p x (main bytes x 4) + j x 2048:
//
//   sector bytes  contents
//   0 .. 511      body of the 2048 blocks from Q (FF where none lie)
//   512           sector 1: version 01; other sectors: the image's
//   513           the image's
//   514 .. 517    sector 0: "Bbt0" in the copy of logical block
//                 m_dev_blocks - 1, "1tbB" in every other; other sectors:
//                 the image's
//   518 .. 527    Reed-Solomon parity of bytes 0 .. 511
//                 (bbm/ecc/ReedSolomonEncoder.h)
//
// The bytes are built in page order; on a 16-bit device the page is
// exchanged pair by pair before and after building. Only pages whose first
// block lies below the device's end are table pages; a page shorter than a
// sector is refused (553) when a table partition is set.
//
// Reading at power-up (table style): the copies' pages, physical blocks
// from the partition's start (style 3) or its last blocks (style 2). A page
// passes in a socket when sector 0 carries a signature and every sector in
// range carries the parity of its data; its bad pairs (every code but 11)
// are marked. The tables are complete once every page index of a copy has
// passed, in some copy, in every active socket.
//
// With host operation 3 or 10 the last table-partition block and logical
// block 0 change places.
#include <cstdio>
#include <cstring>
#include <new>

#include "LM_Phapi.h"
#include "bbm/BadBlockMgr.h"
#include "bbm/common/bad_list.h"
#include "bbm/common/partition_set.h"
#include "bbm/common/two_bit_bbt.h"
#include "bbm/ecc/ReedSolomonEncoder.h"
#include "platform/ose.h"

namespace {

constexpr uint32_t kParts = 16;
constexpr uint32_t kSector = 528;
constexpr uint32_t kSectorData = 512;
constexpr uint32_t kSectorBlocks = kSectorData * bbm::kBbtBlocksPerByte;
constexpr uint32_t kSignatureAt = 514;  // sector 0
constexpr uint32_t kParityAt = 518;
constexpr uint32_t kNone = 0xFFFFFFFFu;

enum STYLE_E : uint32_t { STYLE_NONE = 0, STYLE_SKIP = 1, STYLE_MAP_SKIP = 2, STYLE_MAP_NONE = 3 };

bool IsTableStyle(uint32_t style) { return style == STYLE_MAP_SKIP || style == STYLE_MAP_NONE; }

}  // namespace

class BBMgr_MixedStyleMPF : public BadBlockMgr {
 public:
  BBMgr_MixedStyleMPF(uint32_t dev_blocks, uint32_t image_blocks, uint32_t pages_per_blk,
                      uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_size,
                      FlashProgAPI* flashapi_p, uint8_t dev_width, uint32_t die_avail_start,
                      uint32_t die_image_start, uint32_t die_avail_end, uint32_t die_image_end,
                      uint32_t whole_avail_max, uint32_t bb_mark_offset)
      : BadBlockMgr(dev_blocks, image_blocks, pages_per_blk, blk_bad_max, page_size, spare_size,
                    flashapi_p, dev_width, die_avail_start, die_image_start, die_avail_end,
                    die_image_end, whole_avail_max, bb_mark_offset) {
    // The encoder's field tables (some 6 KB) would crowd the static
    // buffer; the encoder lives on the heap.
    m_rs = new (std::nothrow) ReedSolomonEncoder();
    if (m_rs == nullptr) RaiseError(LM_ERR_CONFIG, "No enough memory for the table code");
    dbgprintf("BBMgr_MixedStyleMPF: construct\n");
  }

  void Initialize() override;
  void BlockNumTranslate(uint32_t logBlock, uint32_t phys[4]) override;
  uint32_t NumBlocksProgGet() override;
  uint32_t NumBlocksReadGet() override;
  void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, unsigned char* data[4],
                   ImagePageInfo& info) override;
  bool BadBlocksReadNotify() override;
  bool BBMDisturbBlankCheck() override;
  BBMARK_STYLE_E BB_QueryStyle() override;
  int BB_InitialHandleBBMark() override;
  int BB_TableQueryPage(int index, int& block, int& page) override;
  int BB_TableAnalyzeResult(int index, uint16_t* pages[4]) override;
  int BB_TableGetNumPages() override;
  int BB_GetBadBlockInfo(unsigned char* info) override;
  ~BBMgr_MixedStyleMPF() override;
  // Backward skip from `end`: per socket, the block with exactly
  // end - logBlock good blocks above it up to end.
  virtual void Skip_Rev(uint32_t logBlock, uint32_t phys[4], uint32_t end);

  // The first used partition holding logical block L in its data window;
  // 16 for none.
  uint32_t FindPartition(uint32_t L) const;
  bool IsPartitionUsed(uint32_t p) const {
    return m_part_start[p] != kNone && m_part_length[p] != 0 && m_part_length[p] != kNone;
  }

  uint32_t m_datafile_start[kParts] = {};
  uint32_t m_part_start[kParts] = {};
  uint32_t m_part_end[kParts] = {};
  uint32_t m_part_length[kParts] = {};
  uint32_t m_part_style[kParts] = {};
  uint32_t m_part_max_bb[kParts] = {};
  unsigned char* m_page_buf[kSockets] = {};  // host memory, a full page each
  int32_t m_BBTablepages = 0;
  int32_t m_BBTablepagesPerBlock = 1;
  bbm::BbtReader m_reader;  // the information array and the pages passed
  ReedSolomonEncoder* m_rs = nullptr;  // heap
  uint32_t m_bbmark_location = 0;
  uint16_t m_bbmarkmask = 0;
  int32_t m_bbmap_block = -1;
  unsigned char* m_page_swap = nullptr;  // host memory, a full page

 private:
  bbm::PartitionSet Partitions();
  // The first used partition of style 2 or 3; 16 for none.
  uint32_t TablePartition() const;
  bool BlockExchange() const;
  void ReadPartition(uint32_t p, bool* noPadding);
  void BuildTablePage(uint32_t socket, uint32_t page, uint32_t physical);
  // Whether sector j of page p starts below the device's end.
  bool SectorInRange(uint32_t page, uint32_t j) const;
  uint32_t SectorFirstBlock(uint32_t page, uint32_t j) const;
  uint32_t Sectors() const { return m_full_page_sz_bytes / kSector; }

  uint32_t m_part_size[kParts] = {};
  int m_disturb = -1;  // BBMDisturbBlankCheck, worked out on first call
};

bbm::PartitionSet BBMgr_MixedStyleMPF::Partitions() {
  bbm::PartitionSet set = {m_part_start, m_part_end, m_part_length, m_part_size, kParts};
  set.lengthDecides = true;
  return set;
}

uint32_t BBMgr_MixedStyleMPF::TablePartition() const {
  for (uint32_t p = 0; p < kParts; ++p) {
    if (IsPartitionUsed(p) && IsTableStyle(m_part_style[p])) return p;
  }
  return kParts;
}

uint32_t BBMgr_MixedStyleMPF::FindPartition(uint32_t L) const {
  for (uint32_t p = 0; p < kParts; ++p) {
    if (!IsPartitionUsed(p) || L < m_part_start[p] || L > m_part_end[p]) continue;
    const bool inWindow =
        m_part_style[p] == STYLE_MAP_SKIP
            ? L > m_part_end[p] - m_part_length[p]
            : L >= m_datafile_start[p] &&
                  static_cast<uint64_t>(L) <
                      static_cast<uint64_t>(m_datafile_start[p]) + m_part_length[p];
    if (inWindow) return p;
  }
  return kParts;
}

void BBMgr_MixedStyleMPF::ReadPartition(uint32_t p, bool* noPadding) {
  char name[48];
  auto key = [&](const char* field) {
    snprintf(name, sizeof name, "QMP Partition %u %s", static_cast<unsigned>(p + 1), field);
    return name;
  };
  m_part_start[p] = kNone;
  m_part_end[p] = kNone;
  m_part_length[p] = 0;
  SFValueGetOptional(key("Start"), &m_part_start[p]);
  SFValueGetOptional(key("End"), &m_part_end[p]);
  SFValueGetOptional(key("Length"), &m_part_length[p]);
  m_part_size[p] = m_part_end[p] - m_part_start[p] + 1;
  m_datafile_start[p] = m_part_start[p];
  uint32_t style = kNone;
  uint32_t maxBB = kNone;
  SFValueGetOptional(key("Style"), &style);
  SFValueGetOptional(key("maxBB"), &maxBB);
  uint32_t attribute = 0;
  const bool haveAttribute = SFValueGetOptional(key("Attribute"), &attribute);
  *noPadding = false;
  if (style == kNone) {
    style = STYLE_SKIP;
    if (haveAttribute && (attribute & 0xFFu) != 0xFFu) {
      style = attribute & 0x7Fu;
      *noPadding = (attribute & 0x80u) != 0;
    }
  }
  m_part_style[p] = style;
  if (maxBB == kNone) {
    const uint32_t span = m_part_end[p] - m_part_start[p];
    if (haveAttribute && (attribute >> 16) != 0xFFFFu) {
      maxBB = attribute >> 16;
    } else if (style == STYLE_NONE) {
      maxBB = span;
    } else if (style == STYLE_MAP_NONE) {
      maxBB = span == 0 ? 0 : span - 1;
    } else {
      maxBB = span - m_part_length[p] + 1;
    }
  }
  m_part_max_bb[p] = maxBB;
}

void BBMgr_MixedStyleMPF::Initialize() {
  dbgprintf("*******StdNand was built at %s*******************\n", __DATE__ " " __TIME__);
  BadBlockMgr::Initialize();
  m_bbmap_block = -1;
  for (unsigned char*& page : m_page_buf) {
    if (page == nullptr) {
      page = static_cast<unsigned char*>(HostAllocOrRaise(m_full_page_sz_bytes, "table page"));
    }
  }
  if (m_page_swap == nullptr) {
    m_page_swap = static_cast<unsigned char*>(HostAllocOrRaise(m_full_page_sz_bytes, "swap page"));
  }
  bool noPadding[kParts] = {};
  for (uint32_t p = 0; p < kParts; ++p) ReadPartition(p, &noPadding[p]);
  // A partition stored without padding takes only its length in the image.
  for (uint32_t j = 0; j < kParts; ++j) {
    if (!IsPartitionUsed(j) || !noPadding[j]) continue;
    const uint32_t gap = m_part_end[j] - m_part_start[j] - m_part_length[j] + 1;
    for (uint32_t i = 0; i < kParts; ++i) {
      if (IsPartitionUsed(i) && m_part_start[i] > m_part_start[j]) m_datafile_start[i] -= gap;
    }
  }
  const bbm::PartitionSet set = Partitions();
  for (uint32_t p = 0; p < kParts; ++p) {
    if (!IsPartitionUsed(p)) continue;
    bbm::PartitionEndCheckStrict(*this, set, p);
    bbm::PartitionBoundsCheck(*this, set, p);
    char line[256];
    snprintf(line, sizeof line,
             "Partition#%d: start = 0x%X, end = 0x%X, length = 0x%X, (datafile start = #%d) "
             "%sstyle = 0x%X, maxBB = #%d [IN BLOCK]\n",
             static_cast<int>(p), static_cast<unsigned>(m_part_start[p]),
             static_cast<unsigned>(m_part_end[p]), static_cast<unsigned>(m_part_length[p]),
             static_cast<int>(m_datafile_start[p]), noPadding[p] ? "NO PADDING " : "",
             static_cast<unsigned>(m_part_style[p]), static_cast<int>(m_part_max_bb[p]));
    EventLog(line);
  }
  EventLog("style: 0x00, None; 0x01, skip bb; 0x02, BB map skip; 0x03, BB map none; other, not "
           "supportted!\n");
  const uint32_t blocks = NumBlocksProgGet();
  for (uint32_t L = 0; L < blocks; ++L) {
    const uint32_t p = FindPartition(L);
    if (p == kParts) {
      m_flashapi_p->BlockFlagSet(1, L, 0);
      m_flashapi_p->BlockFlagsCommit();
    } else if (IsTableStyle(m_part_style[p])) {
      m_bbmap_block = static_cast<int32_t>(L);
      dbgprintf("Found BBMAP block, setting program flag for block #%d\n", static_cast<int>(L));
      m_flashapi_p->BlockFlagSet(1, L, 1);
      m_flashapi_p->BlockFlagsCommit();
    }
  }
  const uint32_t perPage = m_mainarea_sz_bytes * bbm::kBbtBlocksPerByte;
  m_BBTablepagesPerBlock = static_cast<int32_t>((m_dev_blocks + perPage - 1) / perPage);
  if (!m_reader.Allocate(m_flashapi_p, m_dev_blocks, m_full_page_size,
                         static_cast<uint32_t>(m_BBTablepagesPerBlock))) {
    RaiseError(LM_ERR_ASSERT, "assert failed: m_BadBlockInfo_p");
  }
  m_bbmarkmask = 0xFF00;
  m_bbmark_location = Sectors() * kSector - 15;
  if (m_dev_word_size == 2) {
    EventLog("Warning: Mixed style for 16bit device has not been implemented yet. Only support "
             "remapping function under 16bit mode.\n");
  }
  m_BBTablepages = 0;
  const uint32_t table = TablePartition();
  // A table page holds at least one sector.
  if (table != kParts && Sectors() == 0) {
    RaiseError(LM_ERR_CONFIG, "Bad-block table does not fit the device.");
  }
  if (table != kParts) {
    m_BBTablepages = m_BBTablepagesPerBlock * static_cast<int32_t>(m_part_length[table]);
  }
  dbgprintf("m_BBTablepagesPerBlock = #%d, m_BBTablepages = #%d\n",
            static_cast<int>(m_BBTablepagesPerBlock), static_cast<int>(m_BBTablepages));
  char line[96];
  snprintf(line, sizeof line, "BB Mark Location = #%d, m_bbmarkmask = 0x%X\n",
           static_cast<int>((m_bbmark_location - m_page_words) / m_dev_word_size),
           static_cast<unsigned>(m_bbmarkmask));
  EventLog(line);
}

uint32_t BBMgr_MixedStyleMPF::NumBlocksProgGet() {
  return m_dev_blocks < m_image_blocks ? m_dev_blocks : m_image_blocks;
}

uint32_t BBMgr_MixedStyleMPF::NumBlocksReadGet() { return NumBlocksProgGet(); }

bool BBMgr_MixedStyleMPF::BlockExchange() const {
  if (m_bbmap_block < 0) return false;
  const uint32_t* options = m_flashapi_p->HostOptionsGet();
  return options != nullptr && (options[0] == 3 || options[0] == 10);
}

void BBMgr_MixedStyleMPF::BlockNumTranslate(uint32_t L, uint32_t phys[4]) {
  const uint32_t bbmap = static_cast<uint32_t>(m_bbmap_block);
  if (BlockExchange() && (L == 0 || L == bbmap)) L = L == 0 ? bbmap : 0;
  const uint32_t p = FindPartition(L);
  if (p == kParts) RaiseError(LM_ERR_OUT_OF_RANGE, nullptr);
  const uint32_t e = L - m_datafile_start[p] + m_part_start[p];
  for (uint32_t s = 0; s < kSockets; ++s) phys[s] = e;
  switch (m_part_style[p]) {
    case STYLE_NONE:
    case STYLE_MAP_NONE:
      break;
    case STYLE_SKIP:
      BlockNumTranslate_Skip(e, phys, m_part_start[p]);
      break;
    case STYLE_MAP_SKIP:
      Skip_Rev(e, phys, m_part_end[p]);
      break;
    default:
      RaiseError(LM_ERR_OUT_OF_RANGE, nullptr);
  }
}

void BBMgr_MixedStyleMPF::Skip_Rev(uint32_t e, uint32_t phys[4], uint32_t end) {
  const uint16_t active = ActiveDUTMask();
  for (uint32_t s = 0; s < kSockets; ++s) {
    const bbm::BadListView list = bbm::BadListView::OfSocket(*this, s);
    int64_t upper = end;
    int64_t candidate = e;
    for (;;) {
      uint32_t count = 0;
      for (uint32_t k = 0; k < list.Size(); ++k) {
        const int64_t b = list.At(k);
        if (b >= candidate && b <= upper) ++count;
      }
      upper = candidate - 1;
      candidate -= count;
      if (count == 0 || candidate < 0) break;
    }
    phys[s] = candidate < 0 ? kNone : static_cast<uint32_t>(candidate);
    if (phys[s] >= m_dev_blocks && (active & (1u << s)) != 0) {
      RaiseError(LM_ERR_OUT_OF_RANGE, nullptr);
    }
  }
}

bool BBMgr_MixedStyleMPF::SectorInRange(uint32_t page, uint32_t j) const {
  return static_cast<uint64_t>(page) * m_mainarea_sz_bytes * bbm::kBbtBlocksPerByte +
             static_cast<uint64_t>(j) * kSectorBlocks <
         m_dev_blocks;
}

uint32_t BBMgr_MixedStyleMPF::SectorFirstBlock(uint32_t page, uint32_t j) const {
  return page * m_mainarea_sz_bytes * bbm::kBbtBlocksPerByte + j * kSectorBlocks;
}

void BBMgr_MixedStyleMPF::BuildTablePage(uint32_t s, uint32_t page, uint32_t physical) {
  unsigned char* t = m_page_buf[s];
  BBMgr_SwapEndian(t, 0, nullptr, 0);
  // The version byte this writes after the signature is the first parity
  // byte's place, filled below.
  bbm::BbtHeaderWrite(t + kSignatureAt, physical == m_dev_blocks - 1 ? bbm::BbtCopy::kMain
                                                                    : bbm::BbtCopy::kMirror);
  for (uint32_t j = 0; j < Sectors(); ++j) {
    unsigned char* sector = t + j * kSector;
    std::memset(sector, 0xFF, kSectorData);
    if (j == 1) sector[kSectorData] = bbm::kBbtVersion;
    if (SectorInRange(page, j)) {
      bbm::BbtBodyWriteSocket(*this, s, sector, kSectorData, SectorFirstBlock(page, j));
    }
    m_rs->Encode(sector, sector + kParityAt);
  }
  BBMgr_SwapEndian(t, 0, nullptr, 0);
}

void BBMgr_MixedStyleMPF::PageDataGet(uint32_t L, uint32_t page, DATA_MODE_E& mode,
                                      unsigned char* data[4], ImagePageInfo& info) {
  const uint32_t bbmap = static_cast<uint32_t>(m_bbmap_block);
  if (BlockExchange() && (L == 0 || L == bbmap)) {
    mode = DATA_MODE_IMAGE;
    const uint32_t other = L == 0 ? bbmap : 0;
    const uint64_t offset =
        (static_cast<uint64_t>(page) + static_cast<uint64_t>(other) * m_pages_per_blk) *
        m_page_sz_bytes;
    // The host may hand back a pointer of its own; the swap page stays ours.
    void* at = m_page_swap;
    const uint32_t got = offset <= 0xFFFFFFFFu
                             ? m_flashapi_p->ImageRead(static_cast<uint32_t>(offset), &at,
                                                       m_page_sz_bytes)
                             : 0;
    if (got < m_page_sz_bytes || at == nullptr) RaiseError(LM_ERR_HARDWARE, "ImageBufGet Failed");
    if (at != m_page_swap) std::memmove(m_page_swap, at, m_page_sz_bytes);
    for (uint32_t s = 0; s < kSockets; ++s) data[s] = m_page_swap;
    L = other;
  } else {
    BadBlockMgr::PageDataGet(L, page, mode, data, info);
  }
  const uint32_t p = FindPartition(L);
  if (p == kParts) return;
  const uint32_t e = L - m_datafile_start[p] + m_part_start[p];
  const uint32_t style = m_part_style[p];
  if (style == STYLE_NONE || style == STYLE_MAP_NONE) {
    for (uint32_t s = 0; s < kSockets; ++s) {
      if (bbm::BadListView::OfSocket(*this, s).Contains(e)) {
        mode = DATA_MODE_SCHEME;
        data[s] = nullptr;
      }
    }
  }
  if (!IsTableStyle(style) || !SectorInRange(page, 0)) return;
  mode = DATA_MODE_SCHEME;
  for (uint32_t s = 0; s < kSockets; ++s) {
    if (data[s] == nullptr) continue;
    std::memcpy(m_page_buf[s], data[s], m_full_page_sz_bytes);
    BuildTablePage(s, page, e);
    data[s] = m_page_buf[s];
  }
}

bool BBMgr_MixedStyleMPF::BadBlocksReadNotify() {
  if (BadBlockMgr::BadBlocksReadNotify()) return true;
  for (uint32_t s = 0; s < kSockets; ++s) {
    uint32_t count[kParts] = {};
    const bbm::BadListView list = bbm::BadListView::OfSocket(*this, s);
    for (uint32_t k = 0; k < list.Size(); ++k) {
      const uint32_t b = list.At(k);
      for (uint32_t p = 0; p < kParts; ++p) {
        if (IsPartitionUsed(p) && b >= m_part_start[p] && b <= m_part_end[p]) {
          ++count[p];
          break;
        }
      }
    }
    for (uint32_t p = 0; p < kParts; ++p) {
      if (!IsPartitionUsed(p) || count[p] <= m_part_max_bb[p]) continue;
      char line[128];
      snprintf(line, sizeof line,
               "There are too many bad blocks(%d) in partition#%d on DUT%d, only #%d BB allowed\n",
               static_cast<int>(count[p]), static_cast<int>(p), static_cast<int>(s),
               static_cast<int>(m_part_max_bb[p]));
      EventLog(line);
      if (m_flashapi_p->SocketFail(7, 1u << s, 0, 1) == 0) return true;
    }
  }
  return false;
}

bool BBMgr_MixedStyleMPF::BBMDisturbBlankCheck() {
  if (m_disturb < 0) {
    m_disturb = 0;
    for (uint32_t p = 0; p < kParts; ++p) {
      if (IsPartitionUsed(p) &&
          (m_part_style[p] == STYLE_NONE || m_part_style[p] == STYLE_MAP_NONE)) {
        m_disturb = 1;
      }
    }
  }
  return m_disturb != 0;
}

BBMARK_STYLE_E BBMgr_MixedStyleMPF::BB_QueryStyle() {
  return TablePartition() != kParts ? BBMARK_TABLE : BBMARK_DEFAULT;
}

int BBMgr_MixedStyleMPF::BB_InitialHandleBBMark() { return m_reader.Reset(); }

int BBMgr_MixedStyleMPF::BB_TableGetNumPages() { return m_BBTablepages; }

int BBMgr_MixedStyleMPF::BB_TableQueryPage(int index, int& block, int& page) {
  const uint32_t table = TablePartition();
  if (index < 0 || index >= m_BBTablepages || table == kParts) return 0;
  const int32_t copy = index / m_BBTablepagesPerBlock;
  page = index % m_BBTablepagesPerBlock;
  const int32_t copies = m_BBTablepages / m_BBTablepagesPerBlock;
  block = m_part_style[table] == STYLE_MAP_NONE
              ? static_cast<int>(m_part_start[table]) + copy
              : static_cast<int>(m_part_end[table]) - copies + copy + 1;
  dbgprintf("BBMgr_MixedStyleMPF::BB_TableQueryPage check blk#%d, page#%d(0 based)\n", block,
            page);
  return 1;
}

int BBMgr_MixedStyleMPF::BB_TableAnalyzeResult(int index, uint16_t* pages[4]) {
  if (index < 0 || index >= m_BBTablepages) return 0;
  const uint32_t p = static_cast<uint32_t>(index % m_BBTablepagesPerBlock);
  return m_reader.Analyze(*this, index, m_BBTablepages, pages, [&](uint32_t s, const uint8_t* t) {
    for (uint32_t j = 0; j < Sectors() && SectorInRange(p, j); ++j) {
      const uint8_t* sector = t + j * kSector;
      if (j == 0 && bbm::BbtSignatureRead(sector + kSignatureAt) == bbm::BbtCopy::kNone) {
        dbgprintf("BBMgr_MixedStyleMPF::BB_TableAnalyzeResult signature check error\n");
        return;
      }
      unsigned char parity[ReedSolomonEncoder::kParityBytes];
      m_rs->Encode(sector, parity);
      if (std::memcmp(parity, sector + kParityAt, sizeof parity) != 0) {
        dbgprintf("BBMgr_MixedStyleMPF::BB_TableAnalyzeResult ECC check error\n");
        return;
      }
      m_reader.MarkBody(s, sector, kSectorData, SectorFirstBlock(p, j));
    }
    m_reader.NotePassed(s, p);
  });
}

int BBMgr_MixedStyleMPF::BB_GetBadBlockInfo(unsigned char* info) {
  return m_reader.CopyInfo(info, m_reader.AllPassed(ActiveDUTMask()));
}

BBMgr_MixedStyleMPF::~BBMgr_MixedStyleMPF() {
  dbgprintf("BBMgr_MixedStyleMPF: dtor\n");
  for (unsigned char*& page : m_page_buf) HostFree(page);
  HostFree(m_page_swap);
  m_reader.Free();
  delete m_rs;
}

namespace {
const int _BBDummy = RegisterBBScheme<BBMgr_MixedStyleMPF, 156>("Mixed style Multiple Partition",
                                                                "BBMgr_MixedStyleMPF");
}  // namespace
