// Control pages of the XSR-style schemes.
//
// Every control page buffer is one full page (main and spare area, S =
// bus bytes x (main + spare words)) whose content fills its first 512-byte
// sector; every byte not named is 0xFF. Multi-byte fields are
// little-endian; offsets count from the start of the main area.
//
// Header page ("ULOCKPCH" for the unlocked area, "LOCKPCHD" for the locked
// area):
//
//   offset  size  content
//   0       8     the signature, ASCII, no terminator
//   8       2     1
//   10      2     low 16 bits of the control block the scheme names
//   12      8     0
//
// Partition page:
//
//   offset       size  content
//   0            8     "XSRPARTI"
//   8            4     the version (0x00011000, or 0x00010000)
//   12           4     n, the entries
//   16 + 16i     16    entry i: ID, attribute, first block, number of blocks
//
// Block map (one for each area; sector k of the main area, k below the
// scheme's sector count and inside the main area):
//
//   offset             size  content
//   512k               4     FE FC 01 00
//   512k + 4 + 4j      4     entry 127k + j: low 16 bits of the bad block,
//                            low 16 bits of its replacement - R
//
// The entries are the socket's listed bad blocks of the area, in list
// order; the unlocked-area map holds L <= b < R, the locked-area map the
// blocks below L (from the scheme's first mapped block). RBA blocks are in
// neither.
//
// Small-page control spare (pages of 512 words; the first 16 spare bytes),
// by special_block:
//
//   special_block   bytes 0-2           following bytes
//   0, 2, 3         page value P        3-5 FE FF FF, 6-8 EccGen3 of the
//                                       first 512 bytes, 9-10 00 00
//   4 (and 5, 6)    FE FF FF            3-5 EccGen3, 6-7 00 00
//   1               FF FF FF            FF
//
// P (little-endian, 24 bits) is R x pages per block for 0, (device blocks
// - 1) x pages per block for 2, R x pages per block + 2 for 3.
//
// Composed large page (1024- or 2048-word pages), per the scheme's recipe:
// sector k at 512k (k = 0..3), spare slice k at 2048 + 16k, each slice the
// 16 bytes at offset 2048 of a page buffer, bytes after the slices erased
// (or the image page's, for pages built over one). These offsets hold on
// every page size the schemes accept; on a 2048-word 16-bit page they lie
// inside the main area, and the page's own spare area stays erased.
//
// An erased page of a control block is always handed out as the scheme's
// page (it is not part of the image window), also where a layout gives it
// in image mode; the device receives the same bytes either way.
//
// On a 16-bit device, when the host answers 0 to WordByteOrderGet(8), every
// finished page buffer (main and spare) has the two bytes of each 16-bit
// pair exchanged, after its spare values are written; the tables above
// give the bytes before the exchange.
#include "bbm/xsr/xsr_layer.h"

#include <cstdio>
#include <cstring>

#include "ByteOrder.h"
#include "FlashProgAPI.h"
#include "LM_Phapi.h"
#include "bbm/common/block_flags.h"
#include "bbm/common/table_page.h"
#include "bbm/ecc/EccGen.h"
#include "platform/ose.h"

namespace {

constexpr uint32_t kSector = 512;
constexpr uint32_t kSliceBase = 2048;  // the composed page's first spare slice
constexpr uint32_t kSlice = 16;
constexpr uint32_t kComposedBytes = kSliceBase + 4 * kSlice;
constexpr uint32_t kMapEntriesPerSector = 127;
constexpr uint8_t kMapHeader[4] = {0xFE, 0xFC, 0x01, 0x00};

const char* const kRbaStartFeature = "RBA area: Start block";
const char* const kRbaCountFeature = "RBA area: Number of blocks";
const char* const kUbaStartFeature = "UBA area: Start block";

}  // namespace

const char* const XsrScheme::kUnlockedStartFeature = "Unlocked area: Start block";

XsrScheme::XsrScheme(uint32_t dev_blocks, uint32_t image_blocks, uint32_t pages_per_blk,
                     uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_size,
                     FlashProgAPI* flashapi_p, uint8_t dev_width, uint32_t die_avail_start,
                     uint32_t die_image_start, uint32_t die_avail_end, uint32_t die_image_end,
                     uint32_t whole_avail_max, uint32_t bb_mark_offset)
    : BadBlockMgr(dev_blocks, image_blocks, pages_per_blk, blk_bad_max, page_size, spare_size,
                  flashapi_p, dev_width, die_avail_start, die_image_start, die_avail_end,
                  die_image_end, whole_avail_max, bb_mark_offset) {}

XsrScheme::~XsrScheme() {
  for (uint32_t kind = 0; kind < kPageKinds; ++kind) {
    if (m_pages_in_work_area) break;
    if (SharedKind(kind)) {
      HostFree(m_pages[kind][0]);
      continue;
    }
    for (uint32_t s = 0; s < kSockets; ++s) HostFree(m_pages[kind][s]);
  }
  for (uint32_t s = 0; s < kSockets; ++s) HostFree(m_compose[s]);
  HostFree(m_erased);
  HostFree(m_empty_map);
}

void XsrScheme::Fail(uint32_t code, const char* text, uint32_t line) const {
  RaiseError(code, text, line, m_layout.file);
}

void XsrScheme::Mandatory(const char* name, uint32_t* value, uint32_t line) {
  SFValueGetPrivate(name, value, static_cast<uint16_t>(line), m_layout.file);
}

bool XsrScheme::SharedKind(uint32_t kind) const {
  return m_layout.pages[kind].content == Content::kEmptyMap;
}

// ---- Initialize steps -------------------------------------------------------

void XsrScheme::ReadUnlockedAndBadMax() {
  Mandatory(kUnlockedStartFeature, &m_UnlockedAreaStartBlk);
  uint32_t count = 0;
  Mandatory(kRbaCountFeature, &count);
  if (count < ControlBlocks()) Fail(LM_ERR_CONFIG, "RBA area is smaller than its control blocks");
  m_blk_bad_max = count - ControlBlocks();
}

void XsrScheme::AllocatePages(bool workArea) {
  m_PCBPageSize = m_dev_word_size * (m_page_size + m_spare_size);
  const uint32_t size = m_PCBPageSize;
  unsigned char* area = nullptr;
  if (workArea) {
    void* out = nullptr;
    m_flashapi_p->WorkAreaGet(&out);
    if (out == nullptr) Fail(LM_ERR_CONFIG, "No host work area");
    area = static_cast<unsigned char*>(out);
    m_pages_in_work_area = true;
  }
  for (uint32_t kind = 0; kind < kPageKinds; ++kind) {
    if (m_layout.pages[kind].content == Content::kNone) continue;
    for (uint32_t s = 0; s < kSockets; ++s) {
      if (m_pages[kind][s] != nullptr) continue;
      if (SharedKind(kind) && s > 0) {
        m_pages[kind][s] = m_pages[kind][0];
        continue;
      }
      if (area != nullptr) {
        m_pages[kind][s] = area + (kind * kSockets + s) * size;
      } else {
        m_pages[kind][s] = static_cast<unsigned char*>(HostAllocOrRaise(size, "control page"));
      }
      std::memset(m_pages[kind][s], 0xFF, size);
    }
  }
  for (uint32_t s = 0; s < kSockets; ++s) {
    if (m_compose[s] == nullptr) {
      m_compose[s] = static_cast<unsigned char*>(HostAllocOrRaise(size, "composition page"));
    }
    std::memset(m_compose[s], 0xFF, size);
  }
  if (m_erased == nullptr) m_erased = static_cast<unsigned char*>(HostAllocOrRaise(size, "page"));
  std::memset(m_erased, 0xFF, size);
  if (m_empty_map == nullptr) {
    m_empty_map = static_cast<unsigned char*>(HostAllocOrRaise(size, "map page"));
  }
  std::memset(m_empty_map, 0xFF, size);
  std::memcpy(m_empty_map, kMapHeader, sizeof kMapHeader);
}

void XsrScheme::ReadAreas() {
  Mandatory(kRbaStartFeature, &m_usRBAStartNo);
  Mandatory(kRbaCountFeature, &m_usRBABlkAmount);
  char line[96];
  std::snprintf(line, sizeof line, "m_usRBAStartNo=%d, m_usRBABlkAmount=%d",
                static_cast<int>(m_usRBAStartNo), static_cast<int>(m_usRBABlkAmount));
  m_flashapi_p->EventLogWrite(line);
  Mandatory(kUbaStartFeature, &m_usUBAStartNo);
  std::snprintf(line, sizeof line, "m_usUBAStartNo=%d", static_cast<int>(m_usUBAStartNo));
  m_flashapi_p->EventLogWrite(line);
}

void XsrScheme::LogUnlockedStart() {
  char line[64];
  std::snprintf(line, sizeof line, "m_UnlockedAreaStartBlk=%d",
                static_cast<int>(m_UnlockedAreaStartBlk));
  m_flashapi_p->EventLogWrite(line);
}

void XsrScheme::CheckAreasAndCount() {
  const uint64_t rbaEnd = static_cast<uint64_t>(m_usRBAStartNo) + m_usRBABlkAmount;
  if (m_image_blocks > m_dev_blocks) Fail(LM_ERR_CONFIG, "Image blks exceed device blks");
  if (m_usUBAStartNo >= m_dev_blocks) Fail(LM_ERR_CONFIG, "UBA area exceeds device size.");
  if (rbaEnd > m_dev_blocks) Fail(LM_ERR_CONFIG, "RBA area exceeds device size.");
  if (rbaEnd != m_dev_blocks) Fail(LM_ERR_CONFIG, "RBA area is not at the end of the device");
  if (m_usUBAStartNo >= m_usRBAStartNo && rbaEnd >= m_usUBAStartNo) {
    Fail(LM_ERR_CONFIG, "UBA start block is in RBA area.");
  }
  if (m_UnlockedAreaStartBlk < m_usUBAStartNo) {
    Fail(LM_ERR_CONFIG, "Start of second partition is below UBA start");
  }
  if (m_UnlockedAreaStartBlk >= m_usRBAStartNo) {
    Fail(LM_ERR_CONFIG, "Start of second partition overlaps with RBA area");
  }
  // The data blocks are what the image holds past the UBA start, less the
  // RBA; the control blocks' own image blocks follow them.
  const uint64_t needed = static_cast<uint64_t>(m_usUBAStartNo) + m_usRBABlkAmount;
  if (m_image_blocks < needed + ControlBlocks()) {
    Fail(LM_ERR_CONFIG, "Image blks do not cover UBA start, RBA area and control blocks");
  }
  m_DataBlkAmount = m_image_blocks - m_usUBAStartNo - m_usRBABlkAmount;
}

void XsrScheme::FlagControlBlocks(uint32_t first, uint32_t count) const {
  for (uint32_t b = first; b < first + count; ++b) {
    m_flashapi_p->BlockFlagSet(1, b, 1);
    m_flashapi_p->BlockFlagSet(0, b, 1);
  }
  m_flashapi_p->BlockFlagsCommit();
}

uint32_t XsrScheme::ReadPartitionKeys(uint32_t count, bool untilMissing) {
  const uint32_t limit = count < kMaxPartitions ? count : kMaxPartitions;
  const char* const keys[4] = {"ID", "Attribute", "Start", "Length"};
  uint32_t* const values[4] = {m_PartitionID, m_PartitionAttribute, m_PartitionStart, m_Length};
  for (uint32_t i = 1; i <= limit; ++i) {
    for (uint32_t k = 0; k < 4; ++k) {
      char name[40];
      std::snprintf(name, sizeof name, "Partition %d %s", static_cast<int>(i), keys[k]);
      if (!untilMissing) {
        Mandatory(name, &values[k][i - 1]);
        continue;
      }
      try {
        Mandatory(name, &values[k][i - 1]);
      } catch (const HostErrorRaised&) {
        // A missing key ends the list: partitions 1 .. i - 1.
        const uint32_t n = i - 1;
        char line[160];
        std::snprintf(line, sizeof line, "Partition info number is %d \n", static_cast<int>(n));
        EventLog(line);
        if (n > 0) {
          std::snprintf(line, sizeof line,
                        "Last partition info = %d, ID = %4X, Attribute = %4X, Start = %4X, "
                        "m_Length = %4X, \n",
                        static_cast<int>(n), m_PartitionID[n - 1], m_PartitionAttribute[n - 1],
                        m_PartitionStart[n - 1], m_Length[n - 1]);
          EventLog(line);
        }
        return n;
      }
    }
  }
  return limit;
}

void XsrScheme::FillPartitionTable(bool convert) {
  const uint32_t blockBytes = m_pages_per_blk * m_page_size * m_dev_word_size;
  for (uint32_t i = 0; i < m_partition_num && i < kMaxPartitions; ++i) {
    uint32_t start = m_PartitionStart[i];
    uint32_t length = m_Length[i];
    if (convert) {
      uint32_t inBytes = 0;
      Mandatory("Partition Table Format start size", &inBytes);
      if (inBytes != 0 && blockBytes != 0) {
        start /= blockBytes;
        length /= blockBytes;
      }
    }
    m_PartitionTable[i][0] = m_PartitionID[i];
    m_PartitionTable[i][1] = m_PartitionAttribute[i];
    m_PartitionTable[i][2] = start;
    m_PartitionTable[i][3] = length;
  }
}

// ---- control and replacement blocks ------------------------------------------

bbm::ReplaceEnd XsrScheme::EndOf(uint32_t block) const {
  if (block < m_layout.boot_blocks) return bbm::ReplaceEnd::kNone;
  if (block < m_UnlockedAreaStartBlk) return bbm::ReplaceEnd::kTop;
  if (block < m_usRBAStartNo) return bbm::ReplaceEnd::kBottom;
  return bbm::ReplaceEnd::kKeep;
}

int XsrScheme::CalculateReplacementBlks() {
  bbm::ReservedAreaPlanner::Settings plan;
  plan.pool = {m_usRBAStartNo, m_dev_blocks - m_usRBAStartNo};
  plan.rule = this;
  plan.own_top = m_layout.top;
  plan.own_bottom = m_layout.bottom;
  m_plan.Configure(plan);
  m_plan.Forget();
  if (!m_rebuild) m_failed_mask = 0;
  int result = 0;
  for (uint32_t s = 0; s < kSockets; ++s) {
    // Until planned: the blocks a socket without bad blocks gets.
    for (uint32_t d = 0; d < m_layout.bottom; ++d) m_control[s][d] = m_usRBAStartNo + d;
    for (uint32_t d = 0; d < m_layout.top; ++d) m_control[s][m_layout.bottom + d] = m_dev_blocks - 1 - d;
    const uint32_t listed = m_bad_blks[s] == nullptr ? 0 : m_bad_blks_listed[s];
    if (listed > m_blk_bad_max) {
      char line[96];
      std::snprintf(line, sizeof line, "Reserved block array too small, need:%d blocks on DUT%d \n",
                    static_cast<int>(listed), static_cast<int>(s + 1));
      if (FailSocket(s, line)) result = 1;
      continue;
    }
    if (m_rebuild && (m_failed_mask >> s & 1u) != 0) continue;
    if (!m_plan.PlanSocket(s)) Fail(LM_ERR_HARDWARE, "RBA table overflow");
    for (uint32_t d = 0; d < m_layout.bottom; ++d) {
      m_control[s][d] = m_plan.Own(s, bbm::ReplaceEnd::kBottom, d);
    }
    for (uint32_t d = 0; d < m_layout.top; ++d) {
      m_control[s][m_layout.bottom + d] = m_plan.Own(s, bbm::ReplaceEnd::kTop, d);
    }
    if (m_layout.trace_control) {
      dbgprintf(" m_first_UPCB_blk[%d] = %d m_first_LPCB_blk[%d] = %d\n", static_cast<int>(s),
                static_cast<int>(m_control[s][m_layout.bottom - 2]), static_cast<int>(s),
                static_cast<int>(m_control[s][m_layout.bottom]));
    }
  }
  return result;
}

bool XsrScheme::FailSocket(uint32_t s, const char* line) {
  if (m_rebuild && (m_failed_mask >> s & 1u) != 0) return false;
  m_failed_mask |= 1u << s;
  return m_plan.FailSocket(s, line);
}

// ---- translation ----------------------------------------------------------------

uint32_t XsrScheme::NumBlocksProgGet() { return m_DataBlkAmount + ControlBlocks(); }
uint32_t XsrScheme::NumBlocksReadGet() { return m_DataBlkAmount + ControlBlocks(); }

uint32_t XsrScheme::ControlIndex(uint32_t logBlock) const {
  const uint32_t d = logBlock - m_DataBlkAmount;
  if (d >= ControlBlocks()) Fail(LM_ERR_OUT_OF_RANGE, nullptr);
  return d;
}

void XsrScheme::BlockNumTranslate(uint32_t logBlock, uint32_t phys[4]) {
  if (logBlock > NumBlocksProgGet()) Fail(LM_ERR_OUT_OF_RANGE, nullptr);
  if (logBlock >= m_DataBlkAmount) {
    const uint32_t d = ControlIndex(logBlock);
    for (uint32_t s = 0; s < kSockets; ++s) phys[s] = m_control[s][d];
    return;
  }
  const uint64_t p = static_cast<uint64_t>(logBlock) + m_usUBAStartNo;
  if (p >= m_dev_blocks) Fail(LM_ERR_CONFIG, "effective block number exceeds device size");
  for (uint32_t s = 0; s < kSockets; ++s) phys[s] = m_plan.Translate(s, static_cast<uint32_t>(p));
}

uint32_t XsrScheme::NumWordsProgPerPageGet(uint32_t block, uint32_t) {
  if (m_prog_spare != 0 || block >= m_DataBlkAmount) return m_page_size + m_spare_size;
  return m_page_size;
}

uint32_t XsrScheme::NumWordsReadPerPageGet(uint32_t, uint32_t) {
  return m_prog_spare == 1 ? m_page_size + m_spare_size : m_page_size;
}

bool XsrScheme::BadBlocksReadNotify() {
  if (BadBlockMgr::BadBlocksReadNotify()) return true;
  return PCBBufferGenerate() != 0;
}

void XsrScheme::NewImageDataNotify() {}

// ---- control pages ----------------------------------------------------------------

int XsrScheme::PCBBufferGenerate() {
  const int planned = CalculateReplacementBlks();
  if (planned != 0) return planned;
  int result = 0;
  for (uint32_t s = 0; s < kSockets; ++s) {
    for (uint32_t kind = 0; kind < kPageKinds; ++kind) {
      const Content c = m_layout.pages[kind].content;
      if (c == Content::kUnlockedMap || c == Content::kLockedMap || c == Content::kPartition ||
          c == Content::kScheme) {
        std::memset(m_pages[kind][s], 0xFF, m_PCBPageSize);
      }
    }
    const uint32_t listed = m_bad_blks[s] == nullptr ? 0 : m_bad_blks_listed[s];
    const uint32_t room = kMapEntriesPerSector * MapSectorsFitting();
    const uint32_t R = m_usRBAStartNo;
    const uint32_t L = m_UnlockedAreaStartBlk;
    if (listed > m_layout.listed_limit || MapEntries(s, L, R) > room ||
        MapEntries(s, m_layout.locked_map_from, L) > room) {
      char line[96];
      std::snprintf(line, sizeof line, "Map table is too small for %d blocks on DUT%d \n",
                    static_cast<int>(listed), static_cast<int>(s + 1));
      if (FailSocket(s, line)) result = 1;
      continue;
    }
    if (m_rebuild && (m_failed_mask >> s & 1u) != 0) continue;
    BuildPages(s);
  }
  return result;
}

void XsrScheme::BuildPages(uint32_t s) {
  const bool exchange = ExchangePairs();
  for (uint32_t kind = 0; kind < kPageKinds; ++kind) {
    if (m_layout.pages[kind].content == Content::kNone) continue;
    unsigned char* page = m_pages[kind][s];
    // A shared page is built once, with the first socket built.
    std::memset(page, 0xFF, m_PCBPageSize);
    BuildContent(s, kind, page);
    SpareFor(page, kind);
    if (exchange) BBMgr_SwapEndian(page, m_PCBPageSize, nullptr, 16);
  }
}

void XsrScheme::BuildContent(uint32_t s, uint32_t kind, unsigned char* page) {
  const PageSpec& layout = m_layout.pages[kind];
  switch (layout.content) {
    case Content::kUnlockedHeader:
      WriteHeader(page, "ULOCKPCH", m_control[s][layout.block]);
      break;
    case Content::kLockedHeader:
      WriteHeader(page, "LOCKPCHD", m_control[s][layout.block]);
      break;
    case Content::kPartition: {
      bbm::TablePageWriter w(page, m_PCBPageSize, bbm::TablePageWriter::Start::kKeep);
      w.Bytes(0, "XSRPARTI", 8);
      w.Le32(8, m_layout.partition_version);
      w.Le32(12, m_partition_num);
      for (uint32_t i = 0; i < m_partition_num && i < kMaxPartitions; ++i) {
        for (uint32_t k = 0; k < 4; ++k) w.Le32(16 + 16 * i + 4 * k, m_PartitionTable[i][k]);
      }
      if (!w.AllFit()) Fail(LM_ERR_HARDWARE, "Partition table does not fit the page");
      break;
    }
    case Content::kUnlockedMap:
      WriteMap(page, s, m_UnlockedAreaStartBlk, m_usRBAStartNo);
      break;
    case Content::kLockedMap:
      WriteMap(page, s, m_layout.locked_map_from, m_UnlockedAreaStartBlk);
      break;
    case Content::kEmptyMap:
      std::memcpy(page, kMapHeader, sizeof kMapHeader);
      break;
    case Content::kScheme:
      BuildSchemePage(s, kind, page);
      break;
    case Content::kNone:
      break;
  }
}

void XsrScheme::BuildSchemePage(uint32_t, uint32_t, unsigned char*) {}

void XsrScheme::WriteHeader(unsigned char* page, const char* signature, uint32_t block) const {
  bbm::TablePageWriter w(page, m_PCBPageSize, bbm::TablePageWriter::Start::kKeep);
  w.Bytes(0, signature, 8);
  w.Le16(8, 1);
  w.Le16(10, static_cast<uint16_t>(block));
  const uint8_t zero[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  w.Bytes(12, zero, sizeof zero);
}

uint32_t XsrScheme::MapSectorsFitting() const {
  const uint32_t fit = m_mainarea_sz_bytes / kSector;
  return fit < m_layout.map_sectors ? fit : m_layout.map_sectors;
}

uint32_t XsrScheme::MapEntries(uint32_t s, uint32_t from, uint32_t below) const {
  const uint32_t listed = m_bad_blks[s] == nullptr ? 0 : m_bad_blks_listed[s];
  uint32_t n = 0;
  for (uint32_t j = 0; j < listed; ++j) {
    const uint32_t b = m_bad_blks[s][j].blk;
    if (b >= from && b < below) ++n;
  }
  return n;
}

// Sector k takes entries 127k .. 127k + 126; every sector that fits gets
// its header, also when it holds no entry.
void XsrScheme::WriteMap(unsigned char* page, uint32_t s, uint32_t from, uint32_t below) const {
  bbm::TablePageWriter w(page, m_PCBPageSize, bbm::TablePageWriter::Start::kKeep);
  const uint32_t sectors = MapSectorsFitting();
  for (uint32_t k = 0; k < sectors; ++k) w.Bytes(kSector * k, kMapHeader, sizeof kMapHeader);
  const uint32_t listed = m_bad_blks[s] == nullptr ? 0 : m_bad_blks_listed[s];
  uint32_t n = 0;
  for (uint32_t j = 0; j < listed; ++j) {
    const BadBlkTable& e = m_bad_blks[s][j];
    if (e.blk < from || e.blk >= below) continue;
    const uint32_t at = kSector * (n / kMapEntriesPerSector) + 4 + 4 * (n % kMapEntriesPerSector);
    w.Le16(at, static_cast<uint16_t>(e.blk));
    w.Le16(at + 2, static_cast<uint16_t>(e.info - m_usRBAStartNo));
    ++n;
  }
  // PCBBufferGenerate failed the socket before a map could overflow.
  if (!w.AllFit() || n > kMapEntriesPerSector * sectors) {
    Fail(LM_ERR_HARDWARE, "Map table does not fit the page");
  }
}

void XsrScheme::SpareFor(unsigned char* page, uint32_t kind) {
  unsigned char* spare = page + (m_PCBPageSize - m_spare_size * m_dev_word_size);
  WriteSpare(page, spare, kind);
}

void XsrScheme::SmallPageControlSpare(const unsigned char* data, unsigned char* spare,
                                      uint32_t special_block) const {
  if (special_block == kPartitionPage) {
    std::memset(spare, 0xFF, kSlice);
    return;
  }
  EccGen3(data, false);
  uint32_t at = 0;
  if (special_block == kUnlockedHeader || special_block == kLockedHeader ||
      special_block == kUnlockedMap) {
    uint32_t value = m_usRBAStartNo * m_pages_per_blk;
    if (special_block == kLockedHeader) value = (m_dev_blocks - 1) * m_pages_per_blk;
    if (special_block == kUnlockedMap) value += 2;
    spare[0] = static_cast<unsigned char>(value);
    spare[1] = static_cast<unsigned char>(value >> 8);
    spare[2] = static_cast<unsigned char>(value >> 16);
    at = 3;
  }
  spare[at] = 0xFE;
  spare[at + 1] = 0xFF;
  spare[at + 2] = 0xFF;
  spare[at + 3] = ecc_gen[0];
  spare[at + 4] = ecc_gen[1];
  spare[at + 5] = ecc_gen[2];
  spare[at + 6] = 0x00;
  spare[at + 7] = 0x00;
}

void XsrScheme::WideSmallSpare(unsigned char* spare) {
  std::memset(spare, 0xFF, 2 * kSlice);
  spare[5] = 0xFE;
  spare[21] = 0xFE;
}

void XsrScheme::MarkerSpare(unsigned char* spare) {
  const unsigned char marker[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF};
  std::memcpy(spare, marker, sizeof marker);
}

bool XsrScheme::ExchangePairs() {
  return m_dev_word_size == 2 && m_flashapi_p->WordByteOrderGet() == 0;
}

// ---- serving pages ------------------------------------------------------------------

XsrScheme::PageForm XsrScheme::CheckPageForm() const {
  if (m_page_size == 512) return PageForm::kSmall;
  if (m_page_size == 1024 || m_page_size == 2048) {
    if (m_PCBPageSize < kComposedBytes) Fail(LM_ERR_HARDWARE, "Not defined spare area.");
    return PageForm::kLarge;
  }
  if (m_page_size == 256) Fail(LM_ERR_HARDWARE, "Under development.");
  dbgprintf("m_page_size = %d\n", static_cast<int>(m_page_size));
  Fail(LM_ERR_HARDWARE, "Not defined spare area.");
}

void XsrScheme::CheckPageBounds(uint32_t block, uint32_t page) const {
  if (block > m_DataBlkAmount + ControlBlocks() || page >= m_pages_per_blk) {
    Fail(LM_ERR_OUT_OF_RANGE, nullptr);
  }
}

void XsrScheme::ServeBuffer(uint32_t kind, DATA_MODE_E& mode, unsigned char* data[4]) {
  mode = DATA_MODE_SCHEME;
  for (uint32_t s = 0; s < kSockets; ++s) data[s] = m_pages[kind][s];
}

void XsrScheme::ServeErased(DATA_MODE_E& mode, unsigned char* data[4]) {
  mode = DATA_MODE_SCHEME;
  for (uint32_t s = 0; s < kSockets; ++s) data[s] = m_erased;
}

void XsrScheme::ServeTwice(uint32_t kind, DATA_MODE_E& mode, unsigned char* data[4]) {
  mode = DATA_MODE_SCHEME;
  for (uint32_t s = 0; s < kSockets; ++s) {
    unsigned char* out = m_compose[s];
    std::memset(out, 0xFF, m_PCBPageSize);
    std::memcpy(out, m_pages[kind][s], m_PCBPageSize);
    std::memcpy(out + kSector, m_pages[kind][s], kSector);
    data[s] = out;
  }
}

unsigned char* XsrScheme::Compose(uint32_t s, const Recipe& recipe, const unsigned char* base) {
  unsigned char* out = m_compose[s];
  if (base != nullptr) {
    std::memcpy(out, base, m_PCBPageSize);
  } else {
    std::memset(out, 0xFF, m_PCBPageSize);
  }
  const auto buffer = [&](uint8_t kind) -> const unsigned char* {
    if (kind == kErased) return m_erased;
    if (kind == kEmptyMapSector) return m_empty_map;
    return m_pages[kind][s];
  };
  for (uint32_t k = 0; k < 4; ++k) {
    const SectorSource& src = recipe.sectors[k];
    if (src.kind == kKeep) continue;
    std::memcpy(out + kSector * k, buffer(src.kind) + kSector * src.sector, kSector);
  }
  for (uint32_t k = 0; k < 4; ++k) {
    if (recipe.slices[k] == kKeep) continue;
    unsigned char* slice = out + kSliceBase + kSlice * k;
    std::memcpy(slice, buffer(recipe.slices[k]) + kSliceBase, kSlice);
    if ((recipe.ecc >> k) & 1u) {
      EccGen3(out + kSector * k, true);
      slice[8] = ecc_gen[0];
      slice[9] = ecc_gen[1];
      slice[10] = ecc_gen[2];
    }
  }
  return out;
}

void XsrScheme::ServeComposed(const Recipe& recipe, const unsigned char* base, DATA_MODE_E& mode,
                              unsigned char* data[4]) {
  mode = DATA_MODE_SCHEME;
  for (uint32_t s = 0; s < kSockets; ++s) data[s] = Compose(s, recipe, base);
}

// ---- the three-block layout ---------------------------------------------------------

void XsrScheme::SetThreeBlockLayout(const char* file) {
  m_layout.bottom = 2;
  m_layout.top = 1;
  m_layout.file = file;
  m_layout.pages[kUnlockedHeader] = {Content::kUnlockedHeader, kSecondUpcb};
  m_layout.pages[kLockedHeader] = {Content::kLockedHeader, kLpcb};
  m_layout.pages[kUnlockedMap] = {Content::kUnlockedMap, 0};
  m_layout.pages[kLockedMap] = {Content::kLockedMap, 0};
}

bool XsrScheme::ServeThreeBlockSmallPage(uint32_t d, uint32_t page, DATA_MODE_E& mode,
                                         unsigned char* data[4]) {
  if (d == kSecondUpcb || (d == kFirstUpcb && (page == 2 || page == 3))) {
    ServeErased(mode, data);
  } else if (page < 2) {
    ServeBuffer(d == kFirstUpcb ? kUnlockedHeader : kLockedHeader, mode, data);
  } else if (page >= 4) {
    ServeBuffer(d == kFirstUpcb ? kUnlockedMap : kLockedMap, mode, data);
  } else {
    return false;
  }
  return true;
}

void XsrScheme::ThreeBlockLargeSpare(unsigned char* spare, uint32_t special_block) const {
  if (special_block > kLockedMap) {
    dbgprintf("special_block = %d\n", static_cast<int>(special_block));
    Fail(LM_ERR_HARDWARE, "Not a special block.");
  }
  MarkerSpare(spare);
}

void XsrScheme::SetSixBlockLayout(const char* file) {
  m_layout.bottom = 4;
  m_layout.top = 2;
  m_layout.trace_control = true;
  m_layout.file = file;
}

void XsrScheme::ServeSixBlockSmallPage(bool upcb, uint32_t page, DATA_MODE_E& mode,
                                       unsigned char* data[4]) {
  const uint32_t header = upcb ? kUnlockedHeader : kLockedHeader;
  const uint32_t map = upcb ? kUnlockedMap : kLockedMap;
  if (m_dev_word_size == 1) {
    if (page < 2) {
      ServeBuffer(header, mode, data);
    } else if (page >= 4) {
      ServeBuffer(map, mode, data);
    } else if (upcb) {
      ServeErased(mode, data);
    } else {
      ServeBuffer(kPartitionPage, mode, data);
    }
    return;
  }
  if (page == 0) {
    ServeTwice(header, mode, data);
  } else if (page == 1 && upcb) {
    ServeErased(mode, data);
  } else if (page == 1) {
    ServeTwice(kPartitionPage, mode, data);
  } else if (page < 4) {
    ServeTwice(map, mode, data);
  } else {
    ServeErased(mode, data);
  }
}

bool XsrScheme::ServeDataBlock(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                               unsigned char* data[4], ImagePageInfo& info, uint32_t* d) {
  CheckPageBounds(block, page);
  if (block < m_DataBlkAmount) {
    BadBlockMgr::PageDataGet(block, page, mode, data, info);
    return true;
  }
  *d = ControlIndex(block);
  return false;
}

bool XsrScheme::ServeSixBlockErased(uint32_t d, bool secondUpcb, DATA_MODE_E& mode,
                                    unsigned char* data[4]) {
  if (d == kRba1 || d == kRba2) {
    ServeErased(mode, data);
  } else if (d == kLpcb2 || (secondUpcb && d == kUpcb2)) {
    ServeErased(mode, data);
  } else {
    return false;
  }
  return true;
}
