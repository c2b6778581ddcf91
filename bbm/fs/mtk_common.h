// What the MediaTek file-trans schemes share (MTK File Trans format, MTK
// NAND FDM 4.5, MTK WCT): partition settings, the code area and its
// budgets, the file-system regions and their allocation walk, the pages
// they rewrite and both spare layouts. Each scheme derives from
// BBMgr_Qualcomm on its own and calls these; the formats are described in
// the file of the scheme that writes them and, for the shared pages, here.
//
// Shared pages (offsets in the main area of the page, values little-endian):
//
//   boot header    in each of the eight 64-byte slices k of the first 512
//                  bytes, six u16 at 64k + 50, 52, ..., 60: the low 16 bits
//                  of the physical block of boot block u = 1 to 6, or 0 for
//                  a u beyond the boot partition
//   record page    ten 16-byte records at 16i: bytes 0-7 kept, 8-11 a u32
//                  physical block (0 for partitions past the code area),
//                  12-15 "ENFB" or "RESB" or kept; a count at byte 160
//   block table    u32 physical blocks of a partition's blocks after its
//                  first, E = entries per page, page p holding entries pE on
//   region header  u32 bad blocks of the region + 12 at bytes 64 and 320
//   partition      bytes 0-3 kept, 4-7 u32 count, 8-127 ten 12-byte
//   table          records, 128-143 the U-Image record or 0xFF, 144-191 four
//                  records, 192-267 zero, 268-271 the sum mod 2^32 of the 67
//                  u32 at 0-267, the rest kept; a record is three u32: first
//                  and last physical block, last block of the budget
//
// Spare areas (offsets in the spare area; "sectors" are 512-byte pieces of
// the main area from its start):
//
//   version 1  the GetECCVal of sector i at 44 + 4i (normal page, large
//              layout), 8 + 16i (header page, large) or 8-11 / 0-3 (one
//              sector, normal / header); a header page keeps its u32 value
//              at 4-7 (large) or 12-15; a normal page ends with the sum mod
//              65536 of every other little-endian u16 of the spare
//   version 2  sector i owns spare bytes 16i to 16i + 15 (one sector: 0-15):
//              base + 8-10 and 11-13 the make_ecc_256_ECC2 of its halves;
//              a header page adds make_ecc_8_ECC2 of base + 0-7 at 14-15
#pragma once

#include <cstdint>

#include "bbm/BadBlockMgr.h"
#include "bbm/common/bad_list.h"
#include "bbm/common/table_page.h"

namespace bbm {
namespace mtk {

constexpr uint32_t kPartitions = 16;
constexpr uint32_t kUnused = 0xFFFFFFFFu;
constexpr uint32_t kRegionBlocks = 256;
constexpr uint32_t kRegionCapacity = 244;
constexpr uint32_t kRegionHeaderBias = 12;
constexpr uint32_t kBootEntries = 6;
constexpr uint32_t kRecords = 10;
constexpr uint32_t kRecordCountOffset = 160;
constexpr uint32_t kTableRecords = 14;

extern const char* const kPartitionRangeText;  // "Partition Address exceeds device size."
extern const char* const kFotaSignature;       // the 31 characters of the FOTA header page

// ---- settings -------------------------------------------------------------

// The setting "MTK Partition <number> <what>". A mandatory key goes through
// SFValueGetPrivate (553 "Missing parameter: %s"); an optional one reads 0
// when absent.
uint32_t ReadPartitionKey(BadBlockMgr& scheme, uint32_t number, const char* what,
                          bool mandatory);
// 553 "Partition Address exceeds device size." for a used start past the
// device, or a used partition whose start + size passes it.
void CheckPartitionStart(const BadBlockMgr& scheme, uint32_t start);
void CheckPartitionEnd(const BadBlockMgr& scheme, uint32_t start, uint32_t size);

// The file-system area: `blocks` logical blocks from `logicalStart`, in
// `regions` regions of 256 physical blocks from `physicalStart`; region r's
// header (pattern) block is logical block logicalStart + blocks + r.
struct FsArea {
  uint32_t logicalStart = 0;
  uint32_t physicalStart = 0;
  uint32_t regions = 0;
  uint32_t blocks = 0;
  uint32_t Slot(uint32_t r) const { return logicalStart + blocks + r; }
  // The first logical block after the header blocks.
  uint32_t End() const { return logicalStart + blocks + regions; }
};

// Refuses (553) an area whose regions pass the device or cannot hold its
// blocks (more than 244 per region).
void CheckFsArea(const BadBlockMgr& scheme, const FsArea& fs);

// ---- per-socket storage ---------------------------------------------------

// Full-page buffers (0xFF) and, for `regions` > 0, zeroed region counters,
// each taken from the host once.
void AllocPages(BadBlockMgr& scheme, unsigned char* pages[4]);
void AllocRegionCounts(BadBlockMgr& scheme, uint32_t* counts[4], uint32_t regions);

// ---- image reads ----------------------------------------------------------

// Copies `length` image bytes from `offset` into dst; a short read (or an
// offset past 32 bits) is 553.
void ReadImage(BadBlockMgr& scheme, uint64_t offset, unsigned char* dst, uint32_t length);
// `count` little-endian u32 from image offset `offset` into out (host
// memory the caller frees with HostFree).
uint32_t* ReadImageWords(BadBlockMgr& scheme, uint64_t offset, uint32_t count);

// The device byte stream of the image: byte j is the image byte at
// position pos + j (with `mainArea`, a position that counts main-area
// bytes only: image offset = position + (position / main bytes) x spare
// bytes), the two bytes of each 16-bit word exchanged on a 16-bit bus.
// Short reads are 553.
void ReadDeviceBytes(BadBlockMgr& scheme, uint64_t pos, unsigned char* dst, uint32_t length,
                     bool mainArea);
// The little-endian u32 of the device byte stream at pos.
uint32_t ReadDeviceWord(BadBlockMgr& scheme, uint64_t pos, bool mainArea);

// ---- checks after bad-block detection -------------------------------------

// Per socket: more listed bad blocks than allowed, or (fs not null) more
// bad blocks in the area from its physical start to start + 256 x regions
// (both ends) than 244 x regions - blocks: the line and a failed socket.
// True when a SocketFail call was answered 0.
bool CheckBadBlockBudgets(BadBlockMgr& scheme, const FsArea* fs);

// True while socket s is active (not failed, in the job): only such
// sockets are mapped, so a socket failed by the checks is not failed again.
bool SocketTakesPart(uint32_t s);

// ---- placement ------------------------------------------------------------

// The physical block with exactly n good blocks before it from `lower`;
// 0xFFFFFFFF when it would lie at or past `limit`.
uint32_t NthGood(const BadListView& list, uint32_t lower, uint32_t n, uint32_t limit);

// Where one socket's code blocks may go, and how a misplaced one is told.
struct CodeArea {
  uint32_t socket;
  uint32_t limit;       // physical blocks at or past it belong to the file system (or the device end)
  uint32_t programmed;  // logical blocks below it are programmed; a misplaced one fails the socket
};

// Logical blocks first .. end - 1 on consecutive good blocks from physical
// block `phys`. Entries that would reach the limit stay unmapped; for a
// programmed one the socket fails with "FS Image start after ..." (once).
// Returns false when the socket failed; `hostStop` is set when SocketFail
// answered 0. *next receives the physical block after the last one placed.
bool PlaceRun(BadBlockMgr& scheme, const CodeArea& area, uint32_t* map, uint32_t first,
              uint32_t end, uint32_t phys, uint32_t* next, bool& hostStop);

// The budget rule of the code partitions j = from .. to - 1: each starts at
// the previous one's physical start + its budget (max[j - 1] non-zero) or
// one past the previous one's last block, and its blocks take consecutive
// good blocks from there; a partition that needs more than its own budget
// fails the socket. Partitions before `from` are placed already.
bool PlaceBudgeted(BadBlockMgr& scheme, const CodeArea& area, uint32_t* map,
                   const uint32_t* start, const uint32_t* size, const uint32_t* max,
                   uint32_t from, uint32_t to, bool& hostStop);

// The file-system area of one socket: the regions' bad counts, the header
// slots (each region's first good block) and every file-system block by
// its allocation value (alloc[k], against the regions' running capacity).
// A value beyond the capacity, or a block that would leave its region,
// fails the socket. Returns false then.
bool MapFsArea(BadBlockMgr& scheme, uint32_t socket, const FsArea& fs, const uint32_t* alloc,
               uint32_t* map, uint32_t* badInRegion, bool& hostStop);

// map[block], or 0xFFFFFFFF for a block past the device.
uint32_t MapAt(const BadBlockMgr& scheme, const uint32_t* map, uint32_t block);

// phys[s] = maps[s][block]; unmapped entries give the last device block
// (with `trace` printed, formatted with block and socket); 40 past the map.
void TranslateMapped(const BadBlockMgr& scheme, uint32_t* const maps[4], uint32_t block,
                     uint32_t phys[4], const char* trace);

// ---- rewritten pages ------------------------------------------------------

// Boot header: entry u of every slice is the low half of map[base + u]
// for u below `count`, else 0.
void WriteBootHeader(TablePageWriter& page, const BadBlockMgr& scheme, const uint32_t* map,
                     uint32_t base, uint32_t count);

struct Record {
  uint32_t value = 0;
  const char* tag = nullptr;  // "ENFB", "RESB" or null (bytes 12-15 kept)
};
// Ten records at 16i, then the count (countBytes 2 or 4) at byte 160.
void WriteRecords(TablePageWriter& page, const Record records[kRecords], uint32_t count,
                  uint32_t countBytes);

// Entries `first` .. first + n - 1 of a block table: values[block] for
// blocks from `block` on, at 4e.
void WriteBlockTable(TablePageWriter& page, const BadBlockMgr& scheme, const uint32_t* values,
                     uint32_t block, uint32_t n);

// Which entries page p of a block table of `size` entries holds (E per
// page, starting `shift` pages late): false when the page is not rewritten.
bool BlockTableSpan(uint32_t page, uint32_t perPage, uint32_t size, uint32_t shift,
                    uint32_t* lo, uint32_t* n);

void WriteRegionHeader(TablePageWriter& page, uint32_t value);

struct TableRecord {
  bool used = false;
  uint32_t first = 0;
  uint32_t last = 0;
  uint32_t budgetEnd = 0;
};
// The partition table; uimage null: bytes 128-143 are 0xFF.
void WritePartitionTable(TablePageWriter& page, uint32_t count,
                         const TableRecord records[kTableRecords], const uint32_t* uimage);
// The first and last block and the budget's last block of a partition
// (first + max - 1, or last again without a budget).
TableRecord MakeTableRecord(uint32_t first, uint32_t last, uint32_t max);

void WriteFotaHeader(TablePageWriter& page);

// ---- spare areas ------------------------------------------------------------

struct SpareLayout {
  bool large;              // four 512-byte sectors (else one)
  uint32_t headerSectors;  // sectors of a header page in the large layout
  bool headerValue;        // a header page keeps its value (version 1)
};

// Spare and main-area bytes the layout needs.
uint32_t SpareBytesNeeded(const SpareLayout& layout);
uint32_t MainBytesNeeded(const SpareLayout& layout);
// Version 1 and version 2 spare areas of the page whose main area is at
// `data`; spareBytes long.
void SetSpareV1(const SpareLayout& layout, const unsigned char* data, unsigned char* spare,
                uint32_t spareBytes, bool header, uint32_t value);
void SetSpareV2(const SpareLayout& layout, const unsigned char* data, unsigned char* spare,
                bool header);
// The fresh spare of a page buffer: version 2 when `version2`, else 1.
void FreshSpare(const BadBlockMgr& scheme, const SpareLayout& layout, bool version2,
                unsigned char* buf, bool header, uint32_t value);

// ---- the file-trans layout (MTK File Trans format, MTK NAND FDM 4.5) -------

// The index of the first partition whose code flag is 0, or kPartitions.
uint32_t FindFsPartition(const uint32_t codeFlag[kPartitions]);

// The host flags of the file-trans layout: the data flag for the start
// block of each of the `codeParts` code partitions; with a file system
// also for its header blocks, and the no-data flag for the gap between the
// last code partition (block 0 without one) and the file system and for
// every block after the header blocks; then one commit.
void FileTransFlags(BadBlockMgr& scheme, const uint32_t* start, const uint32_t* size,
                    uint32_t codeParts, const FsArea* fs);

// The block after the last code partition (its Start + Size; 0 with none).
uint32_t CodeEnd(const uint32_t* start, const uint32_t* size, uint32_t codeParts);
// The logical blocks below which the code area is programmed: the code
// partitions' end with a file system, else the blocks the engine programs.
uint32_t ProgrammedCodeEnd(const BadBlockMgr& scheme, const uint32_t* start,
                           const uint32_t* size, uint32_t codeParts, bool fsExist,
                           uint32_t fsStart);
// The image offset of the allocation table: the blocks before it in bytes.
uint64_t AllocationTableOffset(const BadBlockMgr& scheme, const FsArea& fs);
// 553 for pages smaller than the spare layout needs.
void CheckSpareLayout(const BadBlockMgr& scheme, const SpareLayout& layout);

// A writer over the main area of a page buffer that keeps its bytes.
TablePageWriter MainWriter(const BadBlockMgr& scheme, unsigned char* buf);
// A rewritten page: the image page copied into `buf`, and a writer over
// its main area that keeps it.
TablePageWriter CopyForRewrite(const BadBlockMgr& scheme, const unsigned char* image,
                               unsigned char* buf);
// The spare area of a page buffer.
inline unsigned char* SpareOf(const BadBlockMgr& scheme, unsigned char* buf) {
  return buf + scheme.m_mainarea_sz_bytes;
}
// 32 "assert failed: ..." when a rewrite did not fit its page.
void CheckRewrite(const BadBlockMgr& scheme, const TablePageWriter& page);

// The block table a page of `block` holds: the first of the `codeParts`
// code partitions starting there with tableFlag and codeFlag 1, and the
// entries of the page (perPage to a page). False when there is none or the
// page lies past the table; else its entries are the physical blocks from
// *first on, *n of them.
bool FindBlockTable(const uint32_t* start, const uint32_t* size, const uint32_t* codeFlag,
                    const uint32_t* tableFlag, uint32_t codeParts, uint32_t block,
                    uint32_t page, uint32_t perPage, uint32_t* first, uint32_t* n);
// Page 0 of region header r: the value bad blocks + 12; false for any
// other page.
bool RegionHeaderValue(const FsArea& fs, uint32_t block, uint32_t page,
                       const uint32_t* badInRegion, uint32_t* value);

// Page data of a block some sockets leave unmapped: data[s] null for them
// (mode 1 when any socket keeps the image). True when no socket maps it.
bool NoSocketMaps(const BadBlockMgr& scheme, uint32_t* const maps[4], uint32_t block);
void DropUnmapped(const BadBlockMgr& scheme, uint32_t* const maps[4], uint32_t block,
                  BadBlockMgr::DATA_MODE_E& mode, unsigned char* data[4]);

// The page-data pattern of these schemes: no data when no socket maps the
// block; else the image page, which `rewrite`(s, image) may replace by
// socket s's buffer (it answers whether it did); sockets that map nothing
// get no data.
template <class Rewrite>
void RewritePages(BadBlockMgr& scheme, uint32_t* const maps[4], unsigned char* const bufs[4],
                  uint32_t block, uint32_t page, BadBlockMgr::DATA_MODE_E& mode,
                  unsigned char* data[4], ImagePageInfo& info, Rewrite rewrite) {
  if (NoSocketMaps(scheme, maps, block)) {
    mode = BadBlockMgr::DATA_MODE_IMAGE;
    for (uint32_t s = 0; s < BadBlockMgr::kSockets; ++s) data[s] = nullptr;
    return;
  }
  scheme.BadBlockMgr::PageDataGet(block, page, mode, data, info);
  const unsigned char* image = data[0];
  for (uint32_t s = 0; s < BadBlockMgr::kSockets; ++s) {
    if (rewrite(s, image)) {
      data[s] = bufs[s];
      mode = BadBlockMgr::DATA_MODE_SCHEME;
    }
  }
  DropUnmapped(scheme, maps, block, mode, data);
}

// The map pattern: per active socket, every entry unmapped, then
// `placeCode`(area, map, hostStop) (false: the socket failed), then the
// file-system area when there is one. True when a SocketFail call was
// answered 0.
template <class PlaceCode>
bool MapSockets(BadBlockMgr& scheme, uint32_t* const maps[4], uint32_t* const badInRegion[4],
                const FsArea* fs, const uint32_t* alloc, uint32_t codeLimit, uint32_t programmed,
                PlaceCode placeCode) {
  bool hostStop = false;
  for (uint32_t s = 0; s < BadBlockMgr::kSockets; ++s) {
    for (uint32_t b = 0; b < scheme.m_dev_blocks; ++b) maps[s][b] = kUnused;
    if (!SocketTakesPart(s)) continue;
    const CodeArea area{s, codeLimit, programmed};
    if (!placeCode(area, maps[s], hostStop)) continue;
    if (fs != nullptr) MapFsArea(scheme, s, *fs, alloc, maps[s], badInRegion[s], hostStop);
  }
  return hostStop;
}

// ---- the file-trans schemes' shared steps --------------------------------

// The members of a file-trans scheme (MTK File Trans format, MTK NAND FDM
// 4.5) the shared steps work on.
struct FileTrans {
  BadBlockMgr& scheme;
  const uint32_t* start;
  const uint32_t* size;
  const uint32_t* codeFlag;
  const uint32_t* fsBlocks;  // per partition: the file system's block count key
  uint32_t** maps;
  unsigned char** pages;
  uint32_t** badInRegion;
  uint32_t& codeParts;
  uint32_t& fsStart;
  uint32_t& regions;
  uint32_t& logical;
  bool& fsExist;

  FsArea Fs() const;
  // After the keys: the file-system partition and the fields from it, the
  // range checks, the per-socket buffers and the host flags.
  void SetUp(const SpareLayout& layout);
  // The bad-block budgets of every socket; true when a SocketFail was
  // answered 0.
  bool CheckBudgets() const;
  // The maps of every active socket, the code area by `placeCode`; true
  // when a SocketFail was answered 0.
  template <class PlaceCode>
  bool MapBlocks(PlaceCode placeCode);
  void Translate(uint32_t block, uint32_t phys[4]) const;
  void Free();
};

template <class PlaceCode>
bool FileTrans::MapBlocks(PlaceCode placeCode) {
  const FsArea fs = Fs();
  uint32_t* alloc = nullptr;
  if (fsExist) alloc = ReadImageWords(scheme, AllocationTableOffset(scheme, fs), fs.blocks);
  const uint32_t programmed =
      ProgrammedCodeEnd(scheme, start, size, codeParts, fsExist, fsStart);
  const bool hostStop = MapSockets(scheme, maps, badInRegion, fsExist ? &fs : nullptr, alloc,
                                   fsStart, programmed, placeCode);
  scheme.HostFree(alloc);
  return hostStop;
}

}  // namespace mtk
}  // namespace bbm
