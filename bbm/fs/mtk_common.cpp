#include "bbm/fs/mtk_common.h"

#include <cstdio>
#include <cstring>

#include "ByteOrder.h"
#include "LM_Phapi.h"
#include "bbm/common/block_flags.h"
#include "bbm/common/partition_map.h"
#include "bbm/common/reserved_area.h"
#include "bbm/ecc/mtk_ecc.h"
#include "platform/ose.h"

namespace bbm {
namespace mtk {

const char* const kPartitionRangeText = "Partition Address exceeds device size.";
const char* const kFotaSignature = "MTK_FOTA_SUPER_BLOCK_HEADER_V01";

namespace {

constexpr uint32_t kSector = 512;
constexpr uint32_t kLargeSectors = 4;

bool Fail(BadBlockMgr& scheme, uint32_t s, const char* line, bool& hostStop) {
  if (FailSocketWithLine(scheme, s, line)) hostStop = true;
  return false;
}

int Shown(uint32_t s) { return static_cast<int>(BadBlockMgr::SocketNumChange(s + 1)); }

}  // namespace

// ---- settings -------------------------------------------------------------

uint32_t ReadPartitionKey(BadBlockMgr& scheme, uint32_t number, const char* what,
                          bool mandatory) {
  char key[48];
  std::snprintf(key, sizeof key, "MTK Partition %u %s", static_cast<unsigned>(number), what);
  uint32_t value = 0;
  if (mandatory) {
    scheme.SFValueGetPrivate(key, &value, __LINE__, __FILE__);
  } else {
    scheme.SFValueGetOptional(key, &value);
  }
  return value;
}

void CheckPartitionStart(const BadBlockMgr& scheme, uint32_t start) {
  if (start != kUnused && start > scheme.m_dev_blocks) {
    scheme.RaiseError(LM_ERR_CONFIG, kPartitionRangeText);
  }
}

void CheckPartitionEnd(const BadBlockMgr& scheme, uint32_t start, uint32_t size) {
  if (start == kUnused) return;
  if (static_cast<uint64_t>(start) + size > scheme.m_dev_blocks) {
    scheme.RaiseError(LM_ERR_CONFIG, kPartitionRangeText);
  }
}

void CheckFsArea(const BadBlockMgr& scheme, const FsArea& fs) {
  if (static_cast<uint64_t>(fs.physicalStart) + uint64_t{kRegionBlocks} * fs.regions >
          scheme.m_dev_blocks ||
      static_cast<uint64_t>(fs.logicalStart) + uint64_t{kRegionBlocks} * fs.regions >
          scheme.m_dev_blocks) {
    scheme.RaiseError(LM_ERR_CONFIG, kPartitionRangeText);
  }
  if (fs.blocks > uint64_t{kRegionCapacity} * fs.regions) {
    scheme.RaiseError(LM_ERR_CONFIG, "File system blocks exceed what its regions hold.");
  }
}

// ---- per-socket storage ---------------------------------------------------

void AllocPages(BadBlockMgr& scheme, unsigned char* pages[4]) {
  for (uint32_t s = 0; s < BadBlockMgr::kSockets; ++s) {
    if (pages[s] != nullptr) continue;
    pages[s] = static_cast<unsigned char*>(
        scheme.HostAllocOrRaise(scheme.m_page_sz_bytes, "the rewritten page"));
    std::memset(pages[s], 0xFF, scheme.m_page_sz_bytes);
  }
}

void AllocRegionCounts(BadBlockMgr& scheme, uint32_t* counts[4], uint32_t regions) {
  const uint32_t n = regions == 0 ? 1 : regions;
  for (uint32_t s = 0; s < BadBlockMgr::kSockets; ++s) {
    if (counts[s] != nullptr) continue;
    counts[s] = static_cast<uint32_t*>(scheme.HostAllocOrRaise(4 * n, "the region counts"));
    std::memset(counts[s], 0, 4 * n);
  }
}

// ---- image reads ----------------------------------------------------------

namespace {

// The host's view of `length` image bytes from `offset`; 553 when the image
// has fewer (or the offset passes 32 bits).
const unsigned char* ImageView(BadBlockMgr& scheme, uint64_t offset, uint32_t length) {
  void* src = nullptr;
  const uint32_t got = offset > 0xFFFFFFFFu ? 0
                       : scheme.m_flashapi_p->ImageRead(static_cast<uint32_t>(offset), &src,
                                                        length);
  if (got < length || src == nullptr) {
    scheme.RaiseError(LM_ERR_CONFIG, "Image too short for its file-system tables.");
  }
  return static_cast<const unsigned char*>(src);
}

}  // namespace

void ReadImage(BadBlockMgr& scheme, uint64_t offset, unsigned char* dst, uint32_t length) {
  if (length == 0) return;
  std::memcpy(dst, ImageView(scheme, offset, length), length);
}

uint32_t* ReadImageWords(BadBlockMgr& scheme, uint64_t offset, uint32_t count) {
  const unsigned char* bytes = count == 0 ? nullptr : ImageView(scheme, offset, 4 * count);
  auto* words = static_cast<uint32_t*>(
      scheme.HostAllocOrRaise(4 * (count == 0 ? 1 : count), "the allocation table"));
  for (uint32_t k = 0; k < count; ++k) words[k] = byteorder::LoadLe32(bytes + 4 * k);
  return words;
}

void ReadDeviceBytes(BadBlockMgr& scheme, uint64_t pos, unsigned char* dst, uint32_t length,
                     bool mainArea) {
  const uint32_t main = scheme.m_mainarea_sz_bytes;
  const uint64_t swap = scheme.m_dev_word_size == 2 ? 1 : 0;
  while (length > 0) {
    // A run of positions whose image offsets are contiguous.
    uint64_t at = pos;
    uint32_t run = length;
    if (mainArea) {
      at = pos + (pos / main) * scheme.m_spare_sz_bytes;
      const uint32_t left = main - static_cast<uint32_t>(pos % main);
      if (run > left) run = left;
    }
    const uint64_t first = at & ~swap;
    const uint64_t last = (at + run - 1) | swap;
    unsigned char chunk[256];
    if (last - first + 1 > sizeof chunk) run = static_cast<uint32_t>(sizeof chunk - 2);
    const uint64_t end = (at + run - 1) | swap;
    ReadImage(scheme, first, chunk, static_cast<uint32_t>(end - first + 1));
    for (uint32_t j = 0; j < run; ++j) dst[j] = chunk[((at + j) ^ swap) - first];
    pos += run;
    dst += run;
    length -= run;
  }
}

uint32_t ReadDeviceWord(BadBlockMgr& scheme, uint64_t pos, bool mainArea) {
  unsigned char b[4];
  ReadDeviceBytes(scheme, pos, b, 4, mainArea);
  return byteorder::LoadLe32(b);
}

// ---- checks after bad-block detection -------------------------------------

bool CheckBadBlockBudgets(BadBlockMgr& scheme, const FsArea* fs) {
  bool hostStop = false;
  for (uint32_t s = 0; s < BadBlockMgr::kSockets; ++s) {
    const uint32_t listed = scheme.m_bad_blks_listed[s];
    char line[96];
    if (listed > scheme.m_blk_bad_max) {
      std::snprintf(line, sizeof line,
                    "Found too many bad blocks: %u, on DUT%d, max allowed is %u \n",
                    static_cast<unsigned>(listed), Shown(s),
                    static_cast<unsigned>(scheme.m_blk_bad_max));
      Fail(scheme, s, line, hostStop);
      continue;
    }
    if (fs == nullptr) continue;
    const BadListView list = BadListView::OfSocket(scheme, s);
    const uint32_t bad =
        list.CountInRange(fs->physicalStart, fs->physicalStart + kRegionBlocks * fs->regions);
    const uint32_t allowed = kRegionCapacity * fs->regions - fs->blocks;
    if (bad > allowed) {
      std::snprintf(line, sizeof line,
                    "Found too many bad blocks in FS area: %u, on DUT%d, max allowed is %u \n",
                    static_cast<unsigned>(bad), Shown(s), static_cast<unsigned>(allowed));
      Fail(scheme, s, line, hostStop);
    }
  }
  return hostStop;
}

bool SocketTakesPart(uint32_t s) { return (BadBlockMgr::ActiveDUTMask() & (1u << s)) != 0; }

// ---- placement ------------------------------------------------------------

uint32_t NthGood(const BadListView& list, uint32_t lower, uint32_t n, uint32_t limit) {
  // The skip rule: move the candidate up by the bad blocks it passed until
  // it passes no more.
  uint64_t candidate = static_cast<uint64_t>(lower) + n;
  uint64_t bound = lower;
  while (candidate < limit) {
    const uint32_t passed =
        list.CountInRange(static_cast<uint32_t>(bound), static_cast<uint32_t>(candidate));
    if (passed == 0) return static_cast<uint32_t>(candidate);
    bound = candidate + 1;
    candidate += passed;
  }
  return kUnused;
}

namespace {

bool FailMisplaced(BadBlockMgr& scheme, const CodeArea& area, uint32_t phys, bool& hostStop) {
  char line[96];
  std::snprintf(line, sizeof line, "FS Image start after %u, on DUT%d, currently %u \n",
                static_cast<unsigned>(area.limit), Shown(area.socket),
                static_cast<unsigned>(phys));
  return Fail(scheme, area.socket, line, hostStop);
}

}  // namespace

bool PlaceRun(BadBlockMgr& scheme, const CodeArea& area, uint32_t* map, uint32_t first,
              uint32_t end, uint32_t phys, uint32_t* next, bool& hostStop) {
  const BadListView list = BadListView::OfSocket(scheme, area.socket);
  uint64_t candidate = phys;
  for (uint32_t l = first; l < end && l < scheme.m_dev_blocks; ++l) {
    while (candidate < area.limit && list.Contains(static_cast<uint32_t>(candidate))) ++candidate;
    if (candidate >= area.limit) {
      if (l < area.programmed) {
        return FailMisplaced(scheme, area, static_cast<uint32_t>(candidate), hostStop);
      }
      continue;  // an unprogrammed block past the area stays unmapped
    }
    map[l] = static_cast<uint32_t>(candidate++);
  }
  if (next != nullptr) *next = static_cast<uint32_t>(candidate);
  return true;
}

bool PlaceBudgeted(BadBlockMgr& scheme, const CodeArea& area, uint32_t* map,
                   const uint32_t* start, const uint32_t* size, const uint32_t* max,
                   uint32_t from, uint32_t to, bool& hostStop) {
  if (from == 0) return true;
  uint32_t prevPhys = MapAt(scheme, map, start[from - 1]);
  for (uint32_t j = from; j < to; ++j) {
    const uint32_t p = j - 1;
    uint64_t physStart;
    if (max[p] != 0) {
      physStart = static_cast<uint64_t>(prevPhys) + max[p];
    } else {
      const uint32_t last = MapAt(scheme, map, start[p] + size[p] - 1);
      physStart = static_cast<uint64_t>(last) + 1;
    }
    if (prevPhys == kUnused || physStart >= area.limit) {
      return FailMisplaced(scheme, area, static_cast<uint32_t>(physStart), hostStop);
    }
    uint32_t next = 0;
    const uint32_t end = start[j] + size[j];
    if (!PlaceRun(scheme, area, map, start[j], end, static_cast<uint32_t>(physStart), &next,
                  hostStop)) {
      return false;
    }
    if (max[j] != 0 && size[j] != 0 && next > physStart + max[j]) {
      char line[96];
      std::snprintf(line, sizeof line,
                    "Partition %u needs more than its %u Max blocks, on DUT%d \n",
                    static_cast<unsigned>(j + 1), static_cast<unsigned>(max[j]),
                    Shown(area.socket));
      return Fail(scheme, area.socket, line, hostStop);
    }
    prevPhys = static_cast<uint32_t>(physStart);
  }
  return true;
}

namespace {

void FillSlot(const BadBlockMgr& scheme, const BadListView& list, const FsArea& fs, uint32_t r,
              uint32_t* map) {
  const uint32_t first = fs.physicalStart + kRegionBlocks * r;
  const uint32_t good = NthGood(list, first, 0, first + kRegionBlocks);
  if (good < scheme.m_dev_blocks) map[fs.Slot(r)] = good;
}

// The number of regions whose running capacity C[r] is at most v.
uint32_t TargetRegion(const FsArea& fs, const uint32_t* badInRegion, uint32_t v) {
  int64_t capacity = 0;
  uint32_t target = 0;
  for (uint32_t r = 0; r < fs.regions; ++r) {
    capacity += static_cast<int64_t>(kRegionCapacity) - badInRegion[r];
    if (capacity <= static_cast<int64_t>(v)) ++target;
  }
  return target;
}

}  // namespace

bool MapFsArea(BadBlockMgr& scheme, uint32_t s, const FsArea& fs, const uint32_t* alloc,
               uint32_t* map, uint32_t* badInRegion, bool& hostStop) {
  const BadListView list = BadListView::OfSocket(scheme, s);
  for (uint32_t r = 0; r < fs.regions; ++r) {
    const uint32_t first = fs.physicalStart + kRegionBlocks * r;
    badInRegion[r] = list.CountInRange(first, first + kRegionBlocks - 1);
  }
  uint32_t current = 0;
  uint32_t count = 0;
  char line[96];
  for (uint32_t k = 0; k < fs.blocks; ++k) {
    const uint32_t target = TargetRegion(fs, badInRegion, alloc[k]);
    if (target >= fs.regions) {
      std::snprintf(line, sizeof line,
                    "FS block %u allocation %u exceeds the FS area, on DUT%d \n",
                    static_cast<unsigned>(k), static_cast<unsigned>(alloc[k]), Shown(s));
      return Fail(scheme, s, line, hostStop);
    }
    if (target > current) {
      count = 0;
      for (uint32_t r = current + 1; r < target; ++r) FillSlot(scheme, list, fs, r, map);
    }
    if (count == 0) FillSlot(scheme, list, fs, target, map);
    ++count;
    const uint32_t first = fs.physicalStart + kRegionBlocks * target;
    const uint32_t block = NthGood(list, first, count, first + kRegionBlocks);
    if (block >= scheme.m_dev_blocks) {
      std::snprintf(line, sizeof line, "FS block %u does not fit in region %u, on DUT%d \n",
                    static_cast<unsigned>(k), static_cast<unsigned>(target), Shown(s));
      return Fail(scheme, s, line, hostStop);
    }
    map[fs.logicalStart + k] = block;
    current = target;
  }
  for (uint32_t r = current + 1; r < fs.regions; ++r) FillSlot(scheme, list, fs, r, map);
  if (fs.blocks == 0 && fs.regions > 0) FillSlot(scheme, list, fs, 0, map);
  return true;
}

uint32_t MapAt(const BadBlockMgr& scheme, const uint32_t* map, uint32_t block) {
  return block < scheme.m_dev_blocks ? map[block] : kUnused;
}

void TranslateMapped(const BadBlockMgr& scheme, uint32_t* const maps[4], uint32_t block,
                     uint32_t phys[4], const char* trace) {
  if (block >= scheme.m_dev_blocks) scheme.RaiseError(LM_ERR_OUT_OF_RANGE, nullptr);
  for (uint32_t s = 0; s < BadBlockMgr::kSockets; ++s) {
    if (maps[s] == nullptr) scheme.RaiseError(LM_ERR_ASSERT, "assert failed: m_dwBlockMap");
    phys[s] = maps[s][block];
    if (phys[s] == kUnused) {
      phys[s] = scheme.m_dev_blocks - 1;
      if (trace != nullptr) dbgprintf(trace, static_cast<int>(block), static_cast<int>(s));
    }
  }
}

// ---- rewritten pages ------------------------------------------------------

void WriteBootHeader(TablePageWriter& page, const BadBlockMgr& scheme, const uint32_t* map,
                     uint32_t base, uint32_t count) {
  for (uint32_t k = 0; k < 8; ++k) {
    for (uint32_t u = 1; u <= kBootEntries; ++u) {
      const uint32_t v = u < count ? MapAt(scheme, map, base + u) : 0;
      page.Le16(64 * k + 48 + 2 * u, static_cast<uint16_t>(v & 0xFFFFu));
    }
  }
}

void WriteRecords(TablePageWriter& page, const Record records[kRecords], uint32_t count,
                  uint32_t countBytes) {
  for (uint32_t i = 0; i < kRecords; ++i) {
    page.Le32(16 * i + 8, records[i].value);
    if (records[i].tag != nullptr) page.Bytes(16 * i + 12, records[i].tag, 4);
  }
  if (countBytes == 2) {
    page.Le16(kRecordCountOffset, static_cast<uint16_t>(count));
  } else {
    page.Le32(kRecordCountOffset, count);
  }
}

void WriteBlockTable(TablePageWriter& page, const BadBlockMgr& scheme, const uint32_t* values,
                     uint32_t block, uint32_t n) {
  for (uint32_t e = 0; e < n; ++e) page.Le32(4 * e, MapAt(scheme, values, block + e));
}

bool BlockTableSpan(uint32_t page, uint32_t perPage, uint32_t size, uint32_t shift, uint32_t* lo,
                    uint32_t* n) {
  if (page < shift) return false;
  const uint64_t first = static_cast<uint64_t>(page - shift) * perPage;
  if (first > size) return false;
  *lo = static_cast<uint32_t>(first);
  *n = size - *lo < perPage ? size - *lo : perPage;
  return true;
}

void WriteRegionHeader(TablePageWriter& page, uint32_t value) {
  page.Le32(64, value);
  page.Le32(320, value);
}

TableRecord MakeTableRecord(uint32_t first, uint32_t last, uint32_t max) {
  TableRecord r;
  r.used = true;
  r.first = first;
  r.last = last;
  r.budgetEnd = max != 0 ? first + max - 1 : last;
  return r;
}

void WritePartitionTable(TablePageWriter& page, uint32_t count,
                         const TableRecord records[kTableRecords], const uint32_t* uimage) {
  page.Le32(4, count);
  for (uint32_t i = 0; i < kTableRecords; ++i) {
    const uint32_t at = i < kRecords ? 8 + 12 * i : 144 + 12 * (i - kRecords);
    const TableRecord& r = records[i];
    page.Le32(at, r.used ? r.first : 0);
    page.Le32(at + 4, r.used ? r.last : 0);
    page.Le32(at + 8, r.used ? r.budgetEnd : 0);
  }
  for (uint32_t at = 128; at < 144; at += 4) page.Le32(at, 0xFFFFFFFFu);
  if (uimage != nullptr) {
    page.Le32(128, uimage[0]);
    page.Le32(132, uimage[1]);
  }
  for (uint32_t at = 192; at < 268; at += 4) page.Le32(at, 0);
  uint32_t sum = 0;
  if (page.Fits(0, 268)) {
    for (uint32_t at = 0; at < 268; at += 4) sum += byteorder::LoadLe32(page.Page() + at);
  }
  page.Le32(268, sum);
}

void WriteFotaHeader(TablePageWriter& page) {
  page.Bytes(0, kFotaSignature, static_cast<uint32_t>(std::strlen(kFotaSignature)));
}

// ---- spare areas ------------------------------------------------------------

namespace {

uint32_t Sectors(const SpareLayout& layout, bool header, uint32_t normalLarge) {
  if (!layout.large) return 1;
  return header ? layout.headerSectors : normalLarge;
}

}  // namespace

uint32_t SpareBytesNeeded(const SpareLayout& layout) { return layout.large ? 64 : 16; }

uint32_t MainBytesNeeded(const SpareLayout& layout) {
  return layout.large ? kSector * kLargeSectors : kSector;
}

void SetSpareV1(const SpareLayout& layout, const unsigned char* data, unsigned char* spare,
                uint32_t spareBytes, bool header, uint32_t value) {
  const uint32_t sectors = Sectors(layout, header, kLargeSectors);
  for (uint32_t i = 0; i < sectors; ++i) {
    uint32_t at;
    if (layout.large) {
      at = header ? 8 + 16 * i : 44 + 4 * i;
    } else {
      at = header ? 0 : 8;
    }
    GetECCVal(data + kSector * i, spare + at);
  }
  if (header) {
    if (layout.headerValue) byteorder::StoreLe32(spare + (layout.large ? 4 : 12), value);
    return;
  }
  uint32_t sum = 0;
  const uint32_t last = spareBytes / 2 - 1;
  for (uint32_t w = 0; w < last; ++w) sum += byteorder::LoadLe16(spare + 2 * w);
  byteorder::StoreLe16(spare + 2 * last, static_cast<uint16_t>(sum));
}

void SetSpareV2(const SpareLayout& layout, const unsigned char* data, unsigned char* spare,
                bool header) {
  const uint32_t sectors = Sectors(layout, header, kLargeSectors);
  for (uint32_t i = 0; i < sectors; ++i) {
    unsigned char* base = spare + 16 * i;
    const unsigned char* sector = data + kSector * i;
    make_ecc_256_ECC2(base + 8, sector);
    make_ecc_256_ECC2(base + 11, sector + 256);
    if (header) make_ecc_8_ECC2(base + 14, base);
  }
}

void FreshSpare(const BadBlockMgr& scheme, const SpareLayout& layout, bool version2,
                unsigned char* buf, bool header, uint32_t value) {
  unsigned char* spare = SpareOf(scheme, buf);
  if (version2) {
    SetSpareV2(layout, buf, spare, header);
  } else {
    SetSpareV1(layout, buf, spare, scheme.m_spare_sz_bytes, header, value);
  }
}

// ---- the file-trans layout --------------------------------------------------

uint32_t FindFsPartition(const uint32_t codeFlag[kPartitions]) {
  for (uint32_t i = 0; i < kPartitions; ++i) {
    if (codeFlag[i] == 0) return i;
  }
  return kPartitions;
}

void FileTransFlags(BadBlockMgr& scheme, const uint32_t* start, const uint32_t* size,
                    uint32_t codeParts, const FsArea* fs) {
  FlashProgAPI* api = scheme.m_flashapi_p;
  for (uint32_t j = 0; j < codeParts; ++j) {
    if (start[j] < scheme.m_dev_blocks) api->BlockFlagSet(1, start[j], 1);
  }
  if (fs != nullptr) {
    for (uint32_t r = 0; r < fs->regions; ++r) api->BlockFlagSet(1, fs->Slot(r), 1);
    const uint32_t codeEnd = CodeEnd(start, size, codeParts);
    dbgprintf("nBlk = %d, m_FS_Start = %d\n", static_cast<int>(codeEnd),
              static_cast<int>(fs->logicalStart));
    if (fs->logicalStart > 0) BlockFlagsSetRange(api, codeEnd, fs->logicalStart - 1, 0);
    dbgprintf("nBlk = %d, m_dev_blocks = %d\n", static_cast<int>(fs->End()),
              static_cast<int>(scheme.m_dev_blocks));
    BlockFlagsSetRange(api, fs->End(), scheme.m_dev_blocks - 1, 0);
  }
  api->BlockFlagsCommit();
}

uint32_t CodeEnd(const uint32_t* start, const uint32_t* size, uint32_t codeParts) {
  const uint32_t last = codeParts == 0 ? kUnused : start[codeParts - 1];
  return last == kUnused ? 0 : last + size[codeParts - 1];
}

uint32_t ProgrammedCodeEnd(const BadBlockMgr& scheme, const uint32_t* start,
                           const uint32_t* size, uint32_t codeParts, bool fsExist,
                           uint32_t fsStart) {
  const uint32_t end = fsExist ? CodeEnd(start, size, codeParts)
                               : scheme.m_dev_blocks - scheme.m_blk_bad_max;
  return end < fsStart ? end : fsStart;
}

uint64_t AllocationTableOffset(const BadBlockMgr& scheme, const FsArea& fs) {
  return static_cast<uint64_t>(scheme.m_pages_per_blk) * scheme.m_page_sz_bytes * fs.End();
}

void CheckSpareLayout(const BadBlockMgr& scheme, const SpareLayout& layout) {
  if (scheme.m_mainarea_sz_bytes < MainBytesNeeded(layout) ||
      scheme.m_spare_sz_bytes < SpareBytesNeeded(layout)) {
    scheme.RaiseError(LM_ERR_CONFIG, "Page too small for the MTK spare layout.");
  }
}

TablePageWriter MainWriter(const BadBlockMgr& scheme, unsigned char* buf) {
  return TablePageWriter(buf, scheme.m_mainarea_sz_bytes, TablePageWriter::Start::kKeep);
}

TablePageWriter CopyForRewrite(const BadBlockMgr& scheme, const unsigned char* image,
                               unsigned char* buf) {
  std::memcpy(buf, image, scheme.m_page_sz_bytes);
  return MainWriter(scheme, buf);
}

void CheckRewrite(const BadBlockMgr& scheme, const TablePageWriter& page) {
  if (!page.AllFit()) scheme.RaiseError(LM_ERR_ASSERT, "assert failed: rewritten page fits");
}

bool FindBlockTable(const uint32_t* start, const uint32_t* size, const uint32_t* codeFlag,
                    const uint32_t* tableFlag, uint32_t codeParts, uint32_t block,
                    uint32_t page, uint32_t perPage, uint32_t* first, uint32_t* n) {
  for (uint32_t j = 0; j < codeParts; ++j) {
    if (start[j] != block || tableFlag[j] != 1 || codeFlag[j] != 1) continue;
    uint32_t lo = 0;
    if (!BlockTableSpan(page, perPage, size[j], 0, &lo, n)) return false;
    *first = block + 1 + lo;
    return true;
  }
  return false;
}

bool RegionHeaderValue(const FsArea& fs, uint32_t block, uint32_t page,
                       const uint32_t* badInRegion, uint32_t* value) {
  if (page != 0 || block < fs.Slot(0) || block >= fs.End()) return false;
  const uint32_t r = block - fs.Slot(0);
  *value = badInRegion[r] + kRegionHeaderBias;
  dbgprintf("m_BadBlksInRegion[%d] = %d (%d)\n", static_cast<int>(r),
            static_cast<int>(badInRegion[r]), static_cast<int>(*value));
  return true;
}

bool NoSocketMaps(const BadBlockMgr& scheme, uint32_t* const maps[4], uint32_t block) {
  for (uint32_t s = 0; s < BadBlockMgr::kSockets; ++s) {
    if (maps[s] != nullptr && MapAt(scheme, maps[s], block) != kUnused) return false;
  }
  return true;
}

void DropUnmapped(const BadBlockMgr& scheme, uint32_t* const maps[4], uint32_t block,
                  BadBlockMgr::DATA_MODE_E& mode, unsigned char* data[4]) {
  for (uint32_t s = 0; s < BadBlockMgr::kSockets; ++s) {
    if (maps[s] == nullptr || MapAt(scheme, maps[s], block) == kUnused) {
      data[s] = nullptr;
      mode = BadBlockMgr::DATA_MODE_SCHEME;
    }
  }
}

// ---- the file-trans schemes' shared steps --------------------------------

FsArea FileTrans::Fs() const {
  FsArea fs;
  fs.logicalStart = fsStart;
  fs.physicalStart = fsStart;
  fs.regions = regions;
  fs.blocks = logical;
  return fs;
}

void FileTrans::SetUp(const SpareLayout& layout) {
  const uint32_t fsIndex = FindFsPartition(codeFlag);
  fsExist = fsIndex < kPartitions && start[fsIndex] != kUnused;
  if (fsExist) {
    fsStart = start[fsIndex];
    regions = size[fsIndex] / kRegionBlocks;
    logical = fsBlocks[fsIndex];
    codeParts = fsIndex;
  } else {
    fsStart = scheme.m_dev_blocks;
    regions = 0;
    logical = 0;
    codeParts = 0;
  }
  dbgprintf("m_region_num = %d, m_logical_blk_num = %d, m_Codepart_num = %d\n",
            static_cast<int>(regions), static_cast<int>(logical), static_cast<int>(codeParts));
  for (uint32_t i = 0; i < kPartitions; ++i) {
    if (codeFlag[i] == 1) CheckPartitionEnd(scheme, start[i], size[i]);
  }
  const FsArea fs = Fs();
  if (fsExist) CheckFsArea(scheme, fs);
  CheckSpareLayout(scheme, layout);
  PartitionMapsAlloc(scheme, maps);
  AllocPages(scheme, pages);
  if (fsExist) AllocRegionCounts(scheme, badInRegion, regions);
  FileTransFlags(scheme, start, size, codeParts, fsExist ? &fs : nullptr);
}

bool FileTrans::CheckBudgets() const {
  const FsArea fs = Fs();
  return CheckBadBlockBudgets(scheme, fsExist ? &fs : nullptr);
}

void FileTrans::Translate(uint32_t block, uint32_t phys[4]) const {
  TranslateMapped(scheme, maps, block, phys, "unused %d blk in %d has called\n");
}

void FileTrans::Free() {
  PartitionMapsFree(scheme, maps);
  for (uint32_t s = 0; s < BadBlockMgr::kSockets; ++s) {
    scheme.HostFree(pages[s]);
    scheme.HostFree(badInRegion[s]);
  }
}

}  // namespace mtk
}  // namespace bbm
