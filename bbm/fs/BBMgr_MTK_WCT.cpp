// The WCT image, its FMD 4 and FMD 5 structures and the pages this scheme
// rewrites.
//
// Settings (all optional, absent = 0): "FMD Version" (0x500: FMD 5),
// "ECC Version" (2: version-2 spare), "Feature set" (feature mode = bits
// 0-1), "Map Table Offset", "Max Partitions" (1 to 16), per partition
// n = 0 .. Max - 1 "MTK Partition n Start", "Size", "Attribute", "Max
// Blks"; outside feature mode 1 "FielSystem Start Block" (0xFFFFFFFF: no
// file system), "FielSystem Start Physical Block" and "FileSystem Physical
// number of Blocks"; in feature mode 1 "Ex-Header Block" (two blocks, low
// and high half) and "Ex-Header Addr". Attribute bits: 0 block table and
// "ENFB", 1 "RESB", 2 first file-system partition (mode 1), 3 the list
// page repeats the start, 4 U-Image (the last code partition), 5 block
// table from page 1 (mode 1).
//
// Every value read from the image is the little-endian u32 of the device
// byte stream (16-bit words exchanged on a 16-bit bus). Image structures:
//
//   FMD 4  at image offset "Map Table Offset": u32 F (file-system blocks),
//          then F allocation values; the full page before it is the pattern
//          page of the region headers
//   FMD 5  at main-area position "Map Table Offset": u32 F (the disk's
//          blocks), then the code block list, u32 entries (physical blocks)
//          from position + 4; a region of a disk starts with a 48-byte
//          header at the image start of its first block:
//
//            word 0  A, blocks before the mapping-table block
//            word 1  GroupNum (1 to 256)
//            word 2  PhysicalBlkNum, entries of the block list behind it
//            word 3  DataBlknum D
//            word 5  RvdBlkStartAddr, the first reserved entry
//            word 7  the mapping table's size in bytes
//
//          then at byte 48 the region's block list, (physical << 8) | group;
//          the region spans A + 1 + D blocks: A leading blocks, the
//          mapping-table block, the data blocks
//
// Rewritten pages are built in the device byte stream (exchanged, patched,
// a fresh spare at main byte P, exchanged back); offsets below count that
// stream. Values of blocks are those of the FMD 5 block list index
// (m_dwTableIndex) or the FMD 4 map, little-endian u32:
//
//   Start(0), page 0        boot header (mtk_common.h) of the blocks before
//                           partition 1; in mode 1 the u32 at 64k + 24 is
//                           XORed with the XOR of the ex-header's 32 u32
//   FOTA pages              mode 3: list page in the last page of
//                           partition 1's first block; mode 2 (partition 1)
//                           and mode 1 (partition 2): pages 0, 1, 2 the list
//                           header (signature, no fresh spare), the space
//                           page (partition table, records from partition
//                           2 / 3, the U-Image record) and the list page
//                           (records from partition 1 / 2, "ENFB"/"RESB",
//                           u32 count at 160)
//   block tables            E = P / 4 entries a page, from page 1 in mode 1
//                           with attribute bit 5
//   ex-header pages         mode 1: the 128 bytes at "Ex-Header Addr" of
//                           both ex-header blocks, split over two pages
//                           when they cross one
//   FMD 5 mapping tables    per replacement record of the region: its slot
//                           as u16 at table byte 2 x data index, its next
//                           slot at T - 16 + 2 x group; header spare
//   FMD 4 pattern pages     the pattern page with bad count + 12 at 64 and
//                           320, header spare with that value
//
// Spare layouts: version 1 and 2 of mtk_common.h, large when P is 2048
// main bytes, header pages with four sectors then; the version-1 header
// value only under FMD 4.
#include "bbm/fs/BBMgr_MTK_WCT.h"

#include <cstdio>
#include <cstring>

#include "ByteOrder.h"
#include "LM_Phapi.h"
#include "bbm/common/block_flags.h"
#include "bbm/common/partition_map.h"
#include "bbm/common/reserved_area.h"
#include "platform/ose.h"

using namespace bbm::mtk;

namespace {

// Attribute bits as tested below. Bit 0 both gives a partition its block table and selects the
// "ENFB" tag, so changing it for one purpose changes the other; where bits 0 and 1 are both set,
// MakeListPage lets bit 0 win.
constexpr uint32_t kAttrTable = 1u << 0;
constexpr uint32_t kAttrResb = 1u << 1;
constexpr uint32_t kAttrFs = 1u << 2;
constexpr uint32_t kAttrRepeat = 1u << 3;
constexpr uint32_t kAttrUImage = 1u << 4;
constexpr uint32_t kAttrTableFromPage1 = 1u << 5;
constexpr uint32_t kFmd5 = 0x500;
constexpr uint32_t kHeaderWords = 8;
// ReadRegion needs only the first eight of the header's twelve u32. The block list starts after
// all 48 bytes, so this count and kHeaderBytes are independent.
constexpr uint32_t kHeaderBytes = 48;
constexpr uint32_t kGroups = 256;
// The gap before partition 3 is counted differently per format: PlaceFmd5Code steps over five list
// entries whether their blocks are good or bad, while PlaceFmd4Code leaves five good physical
// blocks free.
constexpr uint32_t kCode3Gap = 5;

int Shown(uint32_t s) { return static_cast<int>(BadBlockMgr::SocketNumChange(s + 1)); }

// Reports a failed socket and returns false, so a caller can write "return Fail(...)". hostStop is
// only raised here, never cleared: one socket's failure that must end the run survives while the
// remaining sockets are still mapped.
bool Fail(BadBlockMgr& scheme, uint32_t s, const char* line, bool& hostStop) {
  if (bbm::FailSocketWithLine(scheme, s, line)) hostStop = true;
  return false;
}

// One FMD 5 region header.
struct Region {
  // MakeFSData checks these values before the mapping code relies on them: groups is 1 to 256,
  // data is at most entries, and a + data + 1 fits in the disk.
  uint32_t a = 0;
  uint32_t groups = 0;
  uint32_t entries = 0;
  uint32_t data = 0;
  uint32_t reserved = 0;
  uint32_t tableBytes = 0;
  // Blocks from this region's first block to the next region's. The one extra block holds the
  // mapping table: a = 2 and data = 1000 give 1003 blocks, with the table at offset 2 and the data
  // blocks at offsets 3 to 1002.
  uint32_t Span() const { return a + data + 1; }
};

}  // namespace

// m_FS_Start_L starts at the device end, not at 0. Without a file system each block then counts as
// code area in the "block < m_FS_Start_L" tests, and the last code partition's gap reaches to the
// end of the device. The pointers start null because Initialize and SetFlags use null to mean "not
// yet allocated".
BBMgr_MTK_WCT::BBMgr_MTK_WCT(uint32_t dev_blocks, uint32_t image_blocks, uint32_t pages_per_blk,
                             uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_size,
                             FlashProgAPI* flashapi_p, uint8_t dev_width,
                             uint32_t die_avail_start, uint32_t die_image_start,
                             uint32_t die_avail_end, uint32_t die_image_end,
                             uint32_t whole_avail_max, uint32_t bb_mark_offset)
    : BBMgr_Qualcomm(dev_blocks, image_blocks, pages_per_blk, blk_bad_max, page_size, spare_size,
                     flashapi_p, dev_width, die_avail_start, die_image_start, die_avail_end,
                     die_image_end, whole_avail_max, bb_mark_offset),
      m_dwPartitionStartBlock(),
      m_dwPartitionSize(),
      m_dwPartitionAttribute(),
      m_dwPartitionMaxblocks(),
      m_ECC_Version(0),
      m_FMD_Version(0),
      m_Feature(0),
      m_num_code_partitions(0),
      m_num_fs_partitions(0),
      m_MapTableOffset(0),
      m_dwBlockMap(),
      m_dwTableIndex(),
      m_PageBuf(),
      m_pattern_data(nullptr),
      m_ExHeader(),
      m_FS_Start_L(dev_blocks),
      m_FS_Start_P(0),
      m_FS_Num_P(0),
      m_region_num(0),
      m_logical_blk_num(0),
      m_BadBlksInRegion(),
      m_FS_Exist(false),
      m_ex_header0(0),
      m_ex_header1(0),
      m_ex_addr(0),
      m_RemapRec(),
      m_logical_remap_blk(nullptr),
      m_records() {
  dbgprintf("BBMgr_MTK_WCT: ctor\n");
}

// Releases what Initialize, SetFlags and MakeFSData allocated. A new per-socket buffer needs its
// own line in this loop.
BBMgr_MTK_WCT::~BBMgr_MTK_WCT() {
  dbgprintf("BBMgr_MTK_WCT: dtor\n");
  bbm::PartitionMapsFree(*this, m_dwBlockMap);
  bbm::PartitionMapsFree(*this, m_dwTableIndex);
  for (uint32_t s = 0; s < kSockets; ++s) {
    HostFree(m_PageBuf[s]);
    HostFree(m_ExHeader[s]);
    HostFree(m_BadBlksInRegion[s]);
    HostFree(m_RemapRec[s]);
  }
  HostFree(m_pattern_data);
  HostFree(m_logical_remap_blk);
}

// ---- settings ---------------------------------------------------------------

SpareLayout BBMgr_MTK_WCT::Layout() const {
  // The third member follows the format: the version-1 header value is written under FMD 4 and
  // left out under FMD 5. Initialize passes this layout to CheckSpareLayout before any page is
  // built from it.
  return SpareLayout{MainBytes() == 2048, 4, !Fmd5()};
}

FsArea BBMgr_MTK_WCT::Fmd4Fs() const {
  FsArea fs;
  fs.logicalStart = m_FS_Start_L;
  fs.physicalStart = m_FS_Start_P;
  fs.regions = m_region_num;
  fs.blocks = m_logical_blk_num;
  return fs;
}

// Only the last code partition is tested, and the n > 0 test keeps n - 1 from wrapping when there
// are no code partitions. In mode 1, Initialize raises an error when an earlier code partition
// carries the bit.
bool BBMgr_MTK_WCT::UImage() const {
  const uint32_t n = m_num_code_partitions;
  return n > 0 && (m_dwPartitionAttribute[n - 1] & kAttrUImage) != 0;
}

// mainArea selects how the offset is counted: false means raw image bytes, spare areas included,
// and true means main-area bytes only. FMD 4 tables and region headers use the first, the FMD 5
// code list and the ex-header the second.
uint32_t BBMgr_MTK_WCT::ImageWord(uint64_t offset, bool mainArea) {
  return ReadDeviceWord(*this, offset, mainArea);
}

// The caller passes the offset of entry 0, already past the leading block count, so FMD4MapBlocks
// hands in m_MapTableOffset + 4.
uint32_t BBMgr_MTK_WCT::GetPhyBlkForFS(uint32_t offset, uint32_t k) {
  return ImageWord(static_cast<uint64_t>(offset) + 4ull * k, false);
}

// Entry k of the FMD 5 code block list. The + 4 steps over the block count at the list's head, so
// with m_MapTableOffset = 4096, entry 3 is read at main-area position 4112.
uint32_t BBMgr_MTK_WCT::GetBlkDataInFile(uint32_t k) {
  return ImageWord(static_cast<uint64_t>(m_MapTableOffset) + 4 + 4ull * k, true);
}

// Reads the ex-header from the first of its two blocks only. ExHeaderPage later writes the one
// patched copy into both blocks, so they end up with the same content.
void BBMgr_MTK_WCT::GetExtBlkData(unsigned char* ex) {
  const uint64_t pos =
      static_cast<uint64_t>(m_ex_header0) * m_pages_per_blk * MainBytes() + m_ex_addr;
  ReadDeviceBytes(*this, pos, ex, kExHeaderBytes, true);
}

// Must run before ReadPartitions, which depends on Mode(), and that comes from m_Feature. In mode
// 1 the file system is not described here: its partition attributes set it later, and this method
// returns after the ex-header settings.
void BBMgr_MTK_WCT::ReadSettings() {
  SFValueGetOptional("FMD Version", &m_FMD_Version);
  SFValueGetOptional("ECC Version", &m_ECC_Version);
  SFValueGetOptional("Feature set", &m_Feature);
  SFValueGetOptional("Map Table Offset", &m_MapTableOffset);
  dbgprintf("m_Feature = 0x%4X\n", static_cast<unsigned>(m_Feature));
  dbgprintf("FMD Version = 0x%4X\n", static_cast<unsigned>(m_FMD_Version));
  if (Mode() == 1) {
    uint32_t blocks = 0;
    SFValueGetOptional("Ex-Header Block", &blocks);
    SFValueGetOptional("Ex-Header Addr", &m_ex_addr);
    // One setting carries both block numbers: 0x00050004 gives block 4 as the first and block 5 as
    // the second. The sum below is formed in 64 bits, so a huge "Ex-Header Addr" cannot wrap past
    // the range test.
    m_ex_header0 = static_cast<uint16_t>(blocks & 0xFFFFu);
    m_ex_header1 = static_cast<uint16_t>(blocks >> 16);
    if (m_ex_header0 >= m_dev_blocks || m_ex_header1 >= m_dev_blocks ||
        static_cast<uint64_t>(m_ex_addr) + kExHeaderBytes >
            static_cast<uint64_t>(MainBytes()) * m_pages_per_blk) {
      RaiseError(LM_ERR_CONFIG, "Ex-Header address exceeds its block.");
    }
    return;
  }
  // An absent key leaves start at 0, which means a file system from block 0. Only kUnused means
  // that there is none; m_FS_Exist then stays false and the start goes to the device end.
  uint32_t start = 0;
  SFValueGetOptional("FielSystem Start Block", &start);
  if (start == kUnused) {
    m_FS_Start_L = m_dev_blocks;
    return;
  }
  if (start > m_dev_blocks) RaiseError(LM_ERR_CONFIG, kPartitionRangeText);
  m_FS_Start_L = start;
  m_FS_Exist = true;
  m_logical_blk_num = ImageWord(m_MapTableOffset, Fmd5());
  SFValueGetOptional("FielSystem Start Physical Block", &m_FS_Start_P);
  SFValueGetOptional("FileSystem Physical number of Blocks", &m_FS_Num_P);
  // Only whole regions count: with 256 blocks a region, 1000 physical blocks give 3 regions and
  // the last 232 blocks belong to none. Under FMD 5 this number is temporary, as MakeFSData
  // replaces it with the count of region headers found in the image.
  const uint32_t regions = m_FS_Num_P / kRegionBlocks;
  if (!Fmd5() && static_cast<uint64_t>(m_FS_Start_P) + uint64_t{kRegionBlocks} * regions >
                     m_dev_blocks) {
    RaiseError(LM_ERR_CONFIG, kPartitionRangeText);
  }
  m_region_num = static_cast<uint16_t>(regions);
}

// Fills the partition arrays and, in mode 1, splits them into code and file-system partitions.
// Outside mode 1 the caller must have set m_num_code_partitions beforehand, because the end checks
// at the bottom loop over it.
void BBMgr_MTK_WCT::ReadPartitions(uint32_t maxPartitions) {
  bool fsFound = false;
  for (uint32_t n = 0; n < maxPartitions; ++n) {
    m_dwPartitionStartBlock[n] = ReadPartitionKey(*this, n, "Start", false);
    m_dwPartitionSize[n] = ReadPartitionKey(*this, n, "Size", false);
    m_dwPartitionAttribute[n] = ReadPartitionKey(*this, n, "Attribute", false);
    m_dwPartitionMaxblocks[n] = ReadPartitionKey(*this, n, "Max Blks", false);
    CheckPartitionStart(*this, m_dwPartitionStartBlock[n]);
    // The first partition with the file-system bit ends the code partitions, so its index is their
    // count: the bit on partition 5 makes 0 to 4 code. fsFound keeps a later file-system partition
    // from moving that border.
    if (Mode() == 1 && !fsFound && (m_dwPartitionAttribute[n] & kAttrFs) != 0) {
      fsFound = true;
      m_num_code_partitions = n;
      m_FS_Exist = true;
    }
    dbgprintf("m_dwPartitionMaxblocks[%d] = %4X, MFlash = %X\n", static_cast<int>(n),
              static_cast<unsigned>(m_dwPartitionMaxblocks[n]),
              static_cast<unsigned>(m_dwPartitionAttribute[n]));
  }
  // Entries past the configured ones must not stay 0. DisksOf would take them for disks, and
  // comparisons such as "block == start[1]" would match block 0.
  for (uint32_t n = maxPartitions; n < kPartitions; ++n) m_dwPartitionStartBlock[n] = kUnused;
  // Only code partitions have their ends checked here. The disks of an FMD 5 file system are
  // checked against the device in MakeFSData.
  for (uint32_t j = 0; j < m_num_code_partitions; ++j) {
    CheckPartitionEnd(*this, m_dwPartitionStartBlock[j], m_dwPartitionSize[j]);
  }
}

// Sets the programmer's per-block flags: 0 for blocks outside the partitions' used ranges, 1 at
// the start of each used stretch. It also settles m_FS_Start_L for mode 1 and allocates the region
// data, so it has to follow ReadPartitions and precede any mapping.
void BBMgr_MTK_WCT::SetFlags() {
  FlashProgAPI* api = m_flashapi_p;
  const uint32_t s0 = m_dwPartitionStartBlock[0];
  // A first partition whose start lies outside the device gives no head, rather than a loop that
  // flags blocks past the device end.
  const uint32_t head = s0 < m_dev_blocks ? s0 : 0;
  for (uint32_t b = 0; b < head; ++b) {
    dbgprintf("header_blk = %d does not programmed\n", static_cast<int>(b));
    api->BlockFlagSet(1, b, 0);
  }
  api->BlockFlagsCommit();
  if (m_FS_Exist) {
    if (Fmd5()) {
      // In mode 1 the file system starts at the first partition after the code partitions. This
      // has to be set before the code loop at the end of this method, which takes m_FS_Start_L as
      // the end of the last partition's gap.
      if (Mode() == 1) m_FS_Start_L = m_dwPartitionStartBlock[m_num_code_partitions];
      MakeFSData();
      for (uint32_t s = 0; s < kSockets; ++s) {
        if (m_RemapRec[s] != nullptr) continue;
        // One record more than the bad-block maximum, to match MapFmd5Regions, which gives up only
        // when the count exceeds m_blk_bad_max and so can fill index m_blk_bad_max. FMD5MapBlocks
        // clears the same size; the three places must change together.
        const uint32_t bytes = sizeof(RemapRec) * (m_blk_bad_max + 1);
        m_RemapRec[s] = static_cast<RemapRec*>(HostAllocOrRaise(bytes, "the remap records"));
        std::memset(m_RemapRec[s], 0xFF, bytes);
      }
    } else {
      if (Mode() == 1) m_FS_Start_L = m_dwPartitionStartBlock[m_num_code_partitions];
      const FsArea fs = Fmd4Fs();
      CheckFsArea(*this, fs);
      for (uint32_t r = 0; r < fs.regions; ++r) api->BlockFlagSet(1, fs.Slot(r), 1);
      api->BlockFlagsCommit();
      BlockFlagsSetRange(api, fs.End(), m_dev_blocks - 1, 0);
      api->BlockFlagsCommit();
      AllocRegionCounts(*this, m_BadBlksInRegion, m_region_num);
    }
  }
  const uint32_t n = m_num_code_partitions;
  for (uint32_t j = 0; j < n; ++j) {
    const uint32_t start = m_dwPartitionStartBlock[j];
    if (start >= m_dev_blocks) continue;
    api->BlockFlagSet(1, start, 1);
    // The gap behind a partition runs to the next one's start, or to the file system after the
    // last. With start 4, size 3 and the next start at 10, blocks 7 to 9 get flag 0. The range
    // ends below m_FS_Start_L for the last partition, so the file-system flags set above stay.
    const uint32_t next = j + 1 < n ? m_dwPartitionStartBlock[j + 1] : m_FS_Start_L;
    const uint32_t until = next < m_dev_blocks ? next : m_dev_blocks;
    if (until > 0) BlockFlagsSetRange(api, start + m_dwPartitionSize[j], until - 1, 0);
    api->BlockFlagsCommit();
  }
}

// The order matters: settings first, since the mode steers everything after; then the partition
// count, the partitions, the layout check, the buffers and last the flags, which read the image's
// region headers under FMD 5.
void BBMgr_MTK_WCT::Initialize() {
  BadBlockMgr::Initialize();
  dbgprintf("BBMgr_MTK_WCT: Initialize\n");
  ReadSettings();
  uint32_t maxPartitions = 0;
  SFValueGetOptional("Max Partitions", &maxPartitions);
  if (maxPartitions == 0) RaiseError(LM_ERR_CONFIG, "Image Error: Number of Partitions set to 0.");
  if (maxPartitions > kPartitions) RaiseError(LM_ERR_CONFIG, "Max Partitions exceeds 16.");
  // In mode 1 the count comes from the attributes instead, when ReadPartitions meets the first
  // file-system partition.
  if (Mode() != 1) m_num_code_partitions = maxPartitions;
  ReadPartitions(maxPartitions);
  m_num_fs_partitions = maxPartitions - m_num_code_partitions;
  dbgprintf("max_partitions = %d, m_num_code_partitions = %d, m_num_fs_partitions = %d\n",
            static_cast<int>(maxPartitions), static_cast<int>(m_num_code_partitions),
            static_cast<int>(m_num_fs_partitions));
  CheckSpareLayout(*this, Layout());

  bbm::PartitionMapsAlloc(*this, m_dwBlockMap);
  AllocPages(*this, m_PageBuf);
  if (Fmd5()) {
    bbm::PartitionMapsAlloc(*this, m_dwTableIndex);
  } else if (m_FS_Exist && Mode() != 1 && m_pattern_data == nullptr) {
    // The full page that ends where the map table begins.
    if (m_MapTableOffset < m_page_sz_bytes) {
      // Without this test the subtraction in the read below would wrap: an offset of 1000 with
      // 2112-byte pages has no full page in front of it.
      RaiseError(LM_ERR_CONFIG, "Image too short for its file-system tables.");
    }
    m_pattern_data =
        static_cast<unsigned char*>(HostAllocOrRaise(m_page_sz_bytes, "the pattern page"));
    ReadImage(*this, m_MapTableOffset - m_page_sz_bytes, m_pattern_data, m_page_sz_bytes);
  }
  SetFlags();
  // The buffers are only zeroed here. Their content depends on each socket's block map, so
  // MakeExHeaderPage fills them after bad-block detection.
  if (Mode() == 1) {
    for (uint32_t s = 0; s < kSockets; ++s) {
      if (m_ExHeader[s] != nullptr) continue;
      m_ExHeader[s] =
          static_cast<unsigned char*>(HostAllocOrRaise(kExHeaderBytes, "the ex-header"));
      std::memset(m_ExHeader[s], 0, kExHeaderBytes);
    }
    for (uint32_t j = 0; j + 1 < m_num_code_partitions; ++j) {
      if ((m_dwPartitionAttribute[j] & kAttrUImage) != 0) {
        RaiseError(LM_ERR_CONFIG, "U-Image is not the last code image");
      }
    }
  }
  dbgprintf("end of BBMgr_MTK_WCT: Initialize\n");
}

// ---- FMD 5 regions ------------------------------------------------------------

namespace {

// The disks of the file system: (start, blocks) pairs.
struct Disks {
  uint32_t count = 0;
  uint32_t start[kPartitions];
  uint32_t size[kPartitions];
};

// Reads the header words from the raw image, spare areas counted: with 64 pages of 2112 bytes,
// block 10 starts at byte 1351680. Nothing is cached or checked here, and MakeFSData must have
// accepted the header before its values steer a mapping.
Region ReadRegion(BBMgr_MTK_WCT& s, uint32_t block) {
  const uint64_t at = static_cast<uint64_t>(block) * s.m_pages_per_blk * s.m_page_sz_bytes;
  uint32_t w[kHeaderWords];
  for (uint32_t k = 0; k < kHeaderWords; ++k) w[k] = ReadDeviceWord(s, at + 4 * k, false);
  Region r;
  r.a = w[0];
  r.groups = w[1];
  r.entries = w[2];
  r.data = w[3];
  r.reserved = w[5];
  r.tableBytes = w[7];
  return r;
}

// Entry k of the block list of the region starting at `block`.
uint32_t RegionEntry(BBMgr_MTK_WCT& s, uint32_t block, uint32_t k) {
  const uint64_t at = static_cast<uint64_t>(block) * s.m_pages_per_blk * s.m_page_sz_bytes;
  return ReadDeviceWord(s, at + kHeaderBytes + 4ull * k, false);
}

}  // namespace

namespace {

// Mode 1 can have several disks, one for each partition from the first file-system one on; the
// other modes have one, built from the file-system settings. MakeFSData and MapFmd5Regions both
// walk this list, so region numbers agree between them.
Disks DisksOf(const BBMgr_MTK_WCT& s) {
  Disks d;
  if ((s.m_Feature & 3u) == 1) {
    for (uint32_t i = s.m_num_code_partitions; i < kPartitions; ++i) {
      if (s.m_dwPartitionStartBlock[i] == kUnused) continue;
      d.start[d.count] = s.m_dwPartitionStartBlock[i];
      d.size[d.count] = s.m_dwPartitionSize[i];
      ++d.count;
    }
  } else {
    d.start[0] = s.m_FS_Start_L;
    d.size[0] = s.m_logical_blk_num;
    d.count = 1;
  }
  return d;
}

}  // namespace

// Walks the regions twice: the first pass checks each header, sets the flags and counts; the
// second fills an array of just that size. Each region spans at least one block, so the walk
// always advances. Errors in the image are raised here, before any socket is mapped.
void BBMgr_MTK_WCT::MakeFSData() {
  const Disks disks = DisksOf(*this);
  FlashProgAPI* api = m_flashapi_p;
  uint32_t regions = 0;
  for (uint32_t d = 0; d < disks.count; ++d) {
    if (static_cast<uint64_t>(disks.start[d]) + disks.size[d] > m_dev_blocks) {
      RaiseError(LM_ERR_CONFIG, kPartitionRangeText);
    }
    for (uint32_t offset = 0; offset < disks.size[d];) {
      const uint32_t first = disks.start[d] + offset;
      const Region r = ReadRegion(*this, first);
      // A zero group count would later divide by zero in the slot computation, and more than 256
      // groups cannot be told apart by the 8-bit group number in an entry.
      if (r.groups == 0 || r.groups > kGroups) {
        RaiseError(LM_ERR_CONFIG, "FS region header with no replacement groups.");
      }
      // Summed in 64 bits, so that damaged header values cannot wrap and pass. Once this holds,
      // the 32-bit Span() is exact too.
      if (static_cast<uint64_t>(offset) + r.a + r.data + 1 > disks.size[d]) {
        RaiseError(LM_ERR_CONFIG, "FS region header passes its disk.");
      }
      // Data block i takes list entry i, so the list must be at least as long as the data area.
      // Entries behind that are candidates for replacements.
      if (r.data > r.entries) {
        RaiseError(LM_ERR_CONFIG, "FS region block list shorter than its data blocks.");
      }
      // The leading blocks get flag 0, and the mapping-table block right behind them gets flag 1.
      if (r.a > 0) BlockFlagsSetRange(api, first, first + r.a - 1, 0);
      api->BlockFlagsCommit();
      api->BlockFlagSet(1, first + r.a, 1);
      api->BlockFlagsCommit();
      offset += r.Span();
      ++regions;
    }
  }
  m_region_num = static_cast<uint16_t>(regions);
  HostFree(m_logical_remap_blk);
  const uint32_t bytes = sizeof(LogicalRemapBlk) * (regions == 0 ? 1 : regions);
  m_logical_remap_blk =
      static_cast<LogicalRemapBlk*>(HostAllocOrRaise(bytes, "the FS region records"));
  std::memset(m_logical_remap_blk, 0xFF, bytes);
  uint32_t i = 0;
  for (uint32_t d = 0; d < disks.count; ++d) {
    for (uint32_t offset = 0; offset < disks.size[d]; ++i) {
      const Region r = ReadRegion(*this, disks.start[d] + offset);
      // This is the mapping-table block, not the region's first block. Rewrite finds the region by
      // comparing the requested block with this number.
      m_logical_remap_blk[i].log_blk_num = disks.start[d] + offset + r.a;
      m_logical_remap_blk[i].mapping_table_size = r.tableBytes;
      offset += r.Span();
    }
  }
}

// Maps the code area of one socket under FMD 5. Partition 0 is placed by skipping bad blocks;
// later partitions take blocks in the order of the image's code block list. Each later block gets
// two results: the physical block in map and its list position in index, which is what the
// rewritten tables store. Partition 0 gets no index.
bool BBMgr_MTK_WCT::PlaceFmd5Code(uint32_t s, bool& hostStop) {
  const bbm::BadListView list = bbm::BadListView::OfSocket(*this, s);
  uint32_t* map = m_dwBlockMap[s];
  uint32_t* index = m_dwTableIndex[s];
  // Code must stay below the file system's physical start. Without a file system, or in mode 1,
  // only the device end limits it.
  const uint32_t limit = m_FS_Exist && Mode() != 1 ? m_FS_Start_P : m_dev_blocks;
  const CodeArea area{s, limit, m_dev_blocks};
  const uint32_t s0 = m_dwPartitionStartBlock[0];
  const uint32_t size0 = m_dwPartitionSize[0];
  if (s0 >= m_dev_blocks) return true;
  if (!PlaceRun(*this, area, map, s0, s0 + size0, 0, nullptr, hostStop)) return false;
  char line[96];
  // The code blocks after partition 0 follow the entry of its last block.
  uint32_t x = 0;
  // The list is entered at the block that partition 0 really ended on, so bad blocks skipped there
  // shift the later partitions as well. If the last block landed on the one in entry 7, partition
  // 1 starts searching at entry 8.
  if (size0 > 0) {
    const uint32_t last = MapAt(*this, map, s0 + size0 - 1);
    while (x < m_dev_blocks && GetBlkDataInFile(x) != last) ++x;
    dbgprintf("remap_idx = %d, m_dwPartitionStartBlock[1] = %d, fs_start_blk = %d \n",
              static_cast<int>(x), static_cast<int>(m_dwPartitionStartBlock[1]),
              static_cast<int>(m_FS_Start_L));
    if (x == m_dev_blocks) {
      std::snprintf(line, sizeof line, "Block list has no entry for block %u, on DUT%d \n",
                    static_cast<unsigned>(last), Shown(s));
      return Fail(*this, s, line, hostStop);
    }
    ++x;
  }
  const uint32_t* start = m_dwPartitionStartBlock;
  const uint32_t* size = m_dwPartitionSize;
  for (uint32_t j = 1; j < m_num_code_partitions; ++j) {
    if (start[j] >= m_dev_blocks) continue;
    // A budget on the previous partition fixes this one's position however many bad blocks were
    // met: a partition whose first block sits at entry 40 with a budget of 24 puts the next one at
    // entry 64. It starts with j = 2 because partition 0 has no list position to count from.
    if (j >= 2 && m_dwPartitionMaxblocks[j - 1] != 0) {
      const uint32_t prev = MapAt(*this, index, start[j - 1]);
      if (prev == kUnused) continue;
      x = prev + m_dwPartitionMaxblocks[j - 1];
    }
    if (j == 3 && start[3] == start[2] + size[2]) x += kCode3Gap;
    for (uint32_t l = start[j]; l < start[j] + size[j] && l < m_dev_blocks; ++l) {
      uint32_t value = kUnused;
      // Entries that name a bad block or a number outside the device are passed over. Since x only
      // moves forward here, no entry is given to two blocks of the partition.
      while (x < m_dev_blocks) {
        value = GetBlkDataInFile(x);
        if (value < m_dev_blocks && !list.Contains(value)) break;
        ++x;
      }
      if (x >= m_dev_blocks) {
        std::snprintf(line, sizeof line, "Block list ends before partition %u, on DUT%d \n",
                      static_cast<unsigned>(j), Shown(s));
        return Fail(*this, s, line, hostStop);
      }
      if (value >= limit) {
        std::snprintf(line, sizeof line, "FS Image start after %u, on DUT%d, currently %u \n",
                      static_cast<unsigned>(limit), Shown(s), static_cast<unsigned>(value));
        return Fail(*this, s, line, hostStop);
      }
      map[l] = value;
      index[l] = x;
      ++x;
    }
  }
  return true;
}

// Maps one socket's FMD 5 file system region by region: data blocks first, then the mapping-table
// block from what is left. Each replacement is logged in m_RemapRec, from which
// MakeMappingTablePage later writes the table, so the map and the table on the device describe the
// same choice.
bool BBMgr_MTK_WCT::MapFmd5Regions(uint32_t s, uint32_t& records, bool& hostStop) {
  const bbm::BadListView list = bbm::BadListView::OfSocket(*this, s);
  uint32_t* map = m_dwBlockMap[s];
  auto usable = [&](uint32_t b) { return b < m_dev_blocks && !list.Contains(b); };
  const Disks disks = DisksOf(*this);
  char line[112];
  uint32_t region = 0;
  for (uint32_t d = 0; d < disks.count; ++d) {
    dbgprintf("disk_loop = %d\n", static_cast<int>(d));
    for (uint32_t offset = 0; offset < disks.size[d] && region < m_region_num;) {
      const uint32_t first = disks.start[d] + offset;
      const Region r = ReadRegion(*this, first);
      const uint32_t table = first + r.a;
      uint32_t next[kGroups];
      // Each group keeps its own search position in the block list, and all of them begin at the
      // first reserved entry.
      for (uint32_t g = 0; g < kGroups; ++g) next[g] = r.reserved;
      for (uint32_t i = 0; i < r.data; ++i) {
        const uint32_t entry = RegionEntry(*this, first, i);
        uint32_t phys = entry >> 8;
        const uint32_t g = entry & 0xFFu;
        // A replacement may itself be bad, so this repeats until a usable block turns up and logs
        // a record per try. The last record for an index is the valid one; MakeMappingTablePage
        // relies on that order.
        while (!usable(phys)) {
          uint32_t k = next[g];
          while (k < r.entries && (RegionEntry(*this, first, k) & 0xFFu) != g) ++k;
          if (k >= r.entries || records > m_blk_bad_max) {
            std::snprintf(line, sizeof line,
                          "Found too many bad blocks on DUT%d, no replacement for FS block %u \n",
                          Shown(s), static_cast<unsigned>(table + 1 + i));
            return Fail(*this, s, line, hostStop);
          }
          RemapRec& rec = m_RemapRec[s][records++];
          rec.region = static_cast<uint8_t>(region);
          rec.index = static_cast<uint16_t>(i);
          rec.group = static_cast<uint8_t>(g);
          // Slots are counted within a group: with 4 groups, list entry 101 is slot 25, and the
          // next slot for that group is 26.
          rec.next_slot = static_cast<uint16_t>(k / r.groups + 1);
          rec.slot = static_cast<uint16_t>(k / r.groups);
          phys = RegionEntry(*this, first, k) >> 8;
          next[g] = k + 1;
        }
        map[table + 1 + i] = phys;
        // Only the very first data block of the first disk is held against the physical start of
        // the file system.
        if (d == 0 && i == 0 && phys < m_FS_Start_P) {
          std::snprintf(line, sizeof line, "FS Image start after %u, on DUT%d, currently %u \n",
                        static_cast<unsigned>(m_FS_Start_P), Shown(s),
                        static_cast<unsigned>(phys));
          return Fail(*this, s, line, hostStop);
        }
      }
      // The mapping-table block: the last good group-0 entry above the
      // first reserved one.
      bool found = false;
      // Searches downwards from the end of the list, away from the replacements, which grow
      // upwards. Entry next[0] itself is never taken: with 1024 entries and next[0] = 1000,
      // entries 1023 down to 1001 are tried. It must follow the data loop, which moves next[0].
      for (uint64_t k = r.entries; k > uint64_t{next[0]} + 1 && !found;) {
        --k;
        const uint32_t entry = RegionEntry(*this, first, static_cast<uint32_t>(k));
        dbgprintf("remap_idx = %d  RvdBlkIdx[0]  = %d \n", static_cast<int>(k),
                  static_cast<int>(next[0]));
        if ((entry & 0xFFu) == 0 && usable(entry >> 8)) {
          map[table] = entry >> 8;
          found = true;
          dbgprintf("FS map block : m_dwBlockMap[%d][%d] = %d  \n", static_cast<int>(s),
                    static_cast<int>(table), static_cast<int>(map[table]));
        }
      }
      if (!found) {
        std::snprintf(line, sizeof line,
                      "Found too many bad blocks on DUT%d, Can not allocate FS remap block \n",
                      Shown(s));
        return Fail(*this, s, line, hostStop);
      }
      offset += r.Span();
      ++region;
    }
  }
  return true;
}

// Resets every socket's maps and records before asking whether it takes part, so a repeated run or
// an idle socket keeps nothing from an earlier device. A socket whose code does not fit gets no
// file system, but the loop goes on to the next socket.
bool BBMgr_MTK_WCT::FMD5MapBlocks() {
  bool hostStop = false;
  for (uint32_t s = 0; s < kSockets; ++s) {
    for (uint32_t b = 0; b < m_dev_blocks; ++b) m_dwBlockMap[s][b] = m_dwTableIndex[s][b] = kUnused;
    m_records[s] = 0;
    if (m_RemapRec[s] != nullptr) {
      std::memset(m_RemapRec[s], 0xFF, sizeof(RemapRec) * (m_blk_bad_max + 1));
    }
    if (!SocketTakesPart(s)) continue;
    if (!PlaceFmd5Code(s, hostStop)) continue;
    if (m_FS_Exist) MapFmd5Regions(s, m_records[s], hostStop);
  }
  return hostStop;
}

// ---- FMD 4 ------------------------------------------------------------------------

bool BBMgr_MTK_WCT::PlaceFmd4Code(const CodeArea& area, uint32_t* map, bool& hostStop) {
  const uint32_t* start = m_dwPartitionStartBlock;
  const uint32_t s0 = start[0];
  const uint32_t n = m_num_code_partitions;
  const uint32_t mode = Mode();
  if (mode != 0 && s0 < m_dev_blocks) {
    if (mode == 3) {
      if (!PlaceRun(*this, area, map, s0, m_FS_Start_L, 0, nullptr, hostStop)) return false;
    } else {
      // Budgets are looked for from partition 2 in mode 2 and from partition 4 in mode 1. With too
      // few partitions m starts above n and is pulled back, so that m == n means "no budgeted
      // partition" and start[m] is not read.
      uint32_t m = mode == 2 ? 2 : 4;
      while (m < n && m_dwPartitionMaxblocks[m] == 0) ++m;
      if (m > n) m = n;
      uint32_t skipEnd = m == n ? m_FS_Start_L : start[m];
      if (skipEnd > m_FS_Start_L) skipEnd = m_FS_Start_L;
      uint32_t split = skipEnd;
      // In mode 1 the skipped run is cut at partition 3 to make room for the gap. Without a
      // partition 3 inside the run, split equals skipEnd and the run stays whole.
      if (mode == 1 && n > 3 && start[3] >= s0 && start[3] < skipEnd) split = start[3];
      uint32_t next = 0;
      if (!PlaceRun(*this, area, map, s0, split, 0, &next, hostStop)) return false;
      if (split < skipEnd) {
        // Five good blocks stay free before partition 3.
        const bbm::BadListView list = bbm::BadListView::OfSocket(*this, area.socket);
        uint32_t from = NthGood(list, next, kCode3Gap, area.limit);
        // Too few good blocks for the gap puts the start of the second run at the limit, so it
        // cannot be placed from a meaningless block number.
        if (from == kUnused) from = area.limit;
        if (!PlaceRun(*this, area, map, split, skipEnd, from, nullptr, hostStop)) return false;
      }
      if (!PlaceBudgeted(*this, area, map, start, m_dwPartitionSize, m_dwPartitionMaxblocks, m,
                         n, hostStop)) {
        return false;
      }
    }
  }
  // This combination fails the socket even when its code was placed, because mode 1 file systems
  // are only mapped by the FMD 5 path.
  if (m_FS_Exist && mode == 1) {
    return Fail(*this, area.socket, "Format 3 does not use FMD4x \n", hostStop);
  }
  return true;
}

// The allocation values are the same for all sockets, so they are read once before the sockets are
// mapped and freed afterwards. Without a mapped file system the table still gets one entry, which
// avoids a zero-byte allocation.
bool BBMgr_MTK_WCT::FMD4MapBlocks() {
  const FsArea fs = Fmd4Fs();
  const bool fsMapped = m_FS_Exist && Mode() != 1;
  uint32_t* alloc = static_cast<uint32_t*>(
      HostAllocOrRaise(4 * (fs.blocks == 0 || !fsMapped ? 1 : fs.blocks), "the allocation table"));
  for (uint32_t k = 0; fsMapped && k < fs.blocks; ++k) {
    alloc[k] = GetPhyBlkForFS(m_MapTableOffset + 4, k);
  }
  dbgprintf("m_FS_Start_L  = %d, m_logical_blk_num = %d, m_FS_Start_P  = %d\n",
            static_cast<int>(m_FS_Start_L), static_cast<int>(m_logical_blk_num),
            static_cast<int>(m_FS_Start_P));
  const uint32_t limit = fsMapped ? m_FS_Start_P : m_dev_blocks;
  const uint32_t programmed = ProgrammedCodeEnd(*this, m_dwPartitionStartBlock, m_dwPartitionSize,
                                                m_num_code_partitions, m_FS_Exist, m_FS_Start_L);
  const bool hostStop =
      MapSockets(*this, m_dwBlockMap, m_BadBlksInRegion, fsMapped ? &fs : nullptr, alloc, limit,
                 programmed, [&](const CodeArea& area, uint32_t* map, bool& stop) {
                   return PlaceFmd4Code(area, map, stop);
                 });
  HostFree(alloc);
  return hostStop;
}

// ---- after bad-block detection ------------------------------------------------------

void BBMgr_MTK_WCT::MakeExHeaderPage() {
  const uint32_t f = m_ex_header0 == 0 ? 0 : m_dwPartitionStartBlock[1];
  const uint32_t e = m_dwPartitionStartBlock[1] + m_dwPartitionSize[1] - 1;
  for (uint32_t s = 0; s < kSockets; ++s) {
    GetExtBlkData(m_ExHeader[s]);
    bbm::TablePageWriter w(m_ExHeader[s], kExHeaderBytes, bbm::TablePageWriter::Start::kKeep);
    for (uint32_t i = 0; i < 10; ++i) {
      // The ten values lie 8 bytes apart, at 32, 40 and so on to 104, just before the last block's
      // value at 108. Positions for blocks past partition 1 keep the image's bytes.
      if (f + i <= e) w.Le32(32 + 8 * i, Value(s, f + i));
    }
    w.Le32(108, Value(s, e));
  }
}

// Returns true when the run must stop. Mapping comes after the base class and the budget check
// have accepted the bad blocks, and the ex-header is built only after mapping ends without a stop.
bool BBMgr_MTK_WCT::BadBlocksReadNotify() {
  dbgprintf("BBMgr_MTK_WCT: BadBlocksReadNotify\n");
  if (BadBlockMgr::BadBlocksReadNotify()) return true;
  const FsArea fs = Fmd4Fs();
  if (CheckBadBlockBudgets(*this, m_FS_Exist && Mode() != 1 ? &fs : nullptr)) return true;
  const bool result = Fmd5() ? FMD5MapBlocks() : FMD4MapBlocks();
  if (!result && Mode() == 1) MakeExHeaderPage();
  return result;
}

// Keeps the whole bad-block allowance back: a device of 2048 blocks with an allowance of 40
// reports 2008.
uint32_t BBMgr_MTK_WCT::NumBlocksProgGet() { return m_dev_blocks - m_blk_bad_max; }

// The test looks at socket 0 only and just logs; the translation below runs either way.
void BBMgr_MTK_WCT::BlockNumTranslate(uint32_t logBlock, uint32_t phys[4]) {
  if (logBlock < m_dev_blocks && m_dwBlockMap[0] != nullptr && m_dwBlockMap[0][logBlock] == kUnused) {
    dbgprintf("unused %d blk has called\n", static_cast<int>(logBlock));
  }
  TranslateMapped(*this, m_dwBlockMap, logBlock, phys, nullptr);
}

// ---- pages --------------------------------------------------------------------------

const uint32_t* BBMgr_MTK_WCT::Values(uint32_t s) const {
  return Fmd5() ? m_dwTableIndex[s] : m_dwBlockMap[s];
}

uint32_t BBMgr_MTK_WCT::Value(uint32_t s, uint32_t block) const {
  return MapAt(*this, Values(s), block);
}

void BBMgr_MTK_WCT::SetSpareAreaValues(const unsigned char* data, unsigned char* spare,
                                       bool header, int value) {
  SetSpareV1(Layout(), data, spare, m_spare_sz_bytes, header, static_cast<uint32_t>(value));
}

void BBMgr_MTK_WCT::SetSpareAreaValues_Ver2(const unsigned char* data, unsigned char* spare,
                                            bool header, int) {
  SetSpareV2(Layout(), data, spare, header);
}

// Call this last when building a page: the codes in the spare area are computed from the main
// bytes, so a later patch would no longer match them. An "ECC Version" other than 2 selects
// version 1.
void BBMgr_MTK_WCT::FreshSpare(unsigned char* buf, bool header, uint32_t value) {
  bbm::mtk::FreshSpare(*this, Layout(), m_ECC_Version == 2, buf, header, value);
}

// Ends without FreshSpare on purpose of the format: this page keeps the spare bytes copied from
// the image.
void BBMgr_MTK_WCT::MakeListHeaderPage(unsigned char* buf, int) {
  bbm::TablePageWriter w = MainWriter(*this, buf);
  WriteFotaHeader(w);
  CheckRewrite(*this, w);
}

// Builds the partition table page. In mode 1 with six code partitions, the last a U-Image,
// partitions 3 and 4 are listed with a count of 2 and partition 5 goes into the U-Image record;
// without a U-Image, 3 to 5 are listed with a count of 3. In mode 2 the U-Image stays among the
// ordinary records as well.
void BBMgr_MTK_WCT::MakeSpacePage(unsigned char* buf, int socket) {
  const uint32_t s = static_cast<uint32_t>(socket);
  const uint32_t n = m_num_code_partitions;
  const bool mode1 = Mode() == 1;
  const uint32_t f = mode1 ? 3 : 2;
  const uint32_t limit = mode1 && UImage() ? n - 1 : n;
  const uint32_t count = mode1 ? (UImage() ? n - 4 : n - 3) : n - 2;
  TableRecord records[kTableRecords];
  for (uint32_t k = 0; k < kTableRecords; ++k) {
    const uint32_t i = f + k;
    if (i >= limit || i >= kPartitions) continue;
    const uint32_t start = m_dwPartitionStartBlock[i];
    records[k] = MakeTableRecord(Value(s, start), Value(s, start + m_dwPartitionSize[i] - 1),
                                 m_dwPartitionMaxblocks[i]);
  }
  uint32_t uimage[2];
  if (UImage()) {
    const uint32_t start = m_dwPartitionStartBlock[n - 1];
    uimage[0] = Value(s, start);
    uimage[1] = Value(s, start + m_dwPartitionSize[n - 1] - 1);
  }
  bbm::TablePageWriter w = MainWriter(*this, buf);
  WritePartitionTable(w, count, records, UImage() ? uimage : nullptr);
  CheckRewrite(*this, w);
  FreshSpare(buf, false, 0);
}

// Builds the record page from partition 1 in mode 3, else from partition 2. The count covers the
// first record even in mode 1, where its value is 0: with six code partitions, the last a U-Image,
// the count is 3 for partitions 2, 3 and 4.
void BBMgr_MTK_WCT::MakeListPage(unsigned char* buf, int socket) {
  const uint32_t s = static_cast<uint32_t>(socket);
  const uint32_t n = m_num_code_partitions;
  const uint32_t mode = Mode();
  const uint32_t f = mode == 3 ? 1 : 2;
  const uint32_t limit = mode == 1 && UImage() ? n - 1 : n;
  uint32_t count = n - 2;
  if (mode == 3) count = n - 1;
  if (mode == 1 && UImage()) count = n - 3;
  Record records[kRecords];
  bool repeat = false;
  uint32_t repeated = 0;
  for (uint32_t k = 0; k < kRecords; ++k) {
    const uint32_t i = f + k;
    const uint32_t attr = m_dwPartitionAttribute[i];
    // In mode 1 the first record stands for partition 2, whose first block holds this very page.
    // Its value stays 0, but its tag is still set from the attribute.
    const bool listed = i < limit && !(mode == 1 && k == 0);
    records[k].value = listed ? Value(s, m_dwPartitionStartBlock[i]) : 0;
    if ((attr & kAttrTable) != 0) {
      records[k].tag = "ENFB";
    } else if ((attr & kAttrResb) != 0) {
      records[k].tag = "RESB";
    }
    // If several listed partitions carry the repeat bit, the last one's start is the value written
    // at byte 8.
    if (listed && (attr & kAttrRepeat) != 0) {
      repeat = true;
      repeated = records[k].value;
    }
  }
  bbm::TablePageWriter w = MainWriter(*this, buf);
  WriteRecords(w, records, count, 4);
  if (repeat) w.Le32(8, repeated);
  CheckRewrite(*this, w);
  FreshSpare(buf, false, 0);
}

// Patches one page of a region's mapping table with this socket's replacements; entries without a
// replacement keep the image's values. Records are applied in the order they were logged, so when
// a replacement block was bad too, the later slot overwrites the earlier one.
void BBMgr_MTK_WCT::MakeMappingTablePage(unsigned char* buf, int socket, int page,
                                         unsigned char region) {
  const uint32_t s = static_cast<uint32_t>(socket);
  const uint32_t main = MainBytes();
  const uint64_t base = static_cast<uint64_t>(static_cast<uint32_t>(page)) * main;
  const uint32_t size = m_logical_remap_blk[region].mapping_table_size;
  bbm::TablePageWriter w = MainWriter(*this, buf);
  // A u16 at table byte t, only inside the table and this page.
  auto put = [&](uint64_t t, uint16_t v) {
    // Each page is offered all records of the region and keeps those that fall on it. With 2048
    // main bytes, data index 1030 is table byte 2060: page 1 writes it at byte 12 and page 0 drops
    // it.
    if (t + 2 <= size && t >= base && t + 2 <= base + main) {
      w.Le16(static_cast<uint32_t>(t - base), v);
    }
  };
  // Testing size >= 16 first keeps size - 16 from wrapping. The last 16 bytes hold next-slot
  // values for groups 0 to 7; for a higher group put() finds the position past the table and drops
  // it.
  const bool tail = size >= 16 && size - 16 >= base && size - 16 < base + main;
  for (uint32_t k = 0; k < m_records[s]; ++k) {
    const RemapRec& rec = m_RemapRec[s][k];
    if (rec.region != region) continue;
    put(2ull * rec.index, rec.slot);
    if (tail) put(size - 16 + 2ull * rec.group, rec.next_slot);
  }
  CheckRewrite(*this, w);
  FreshSpare(buf, true, 0);
}

// Writes the part of the ex-header that falls on this page. With 2048 main bytes and address 4000,
// it starts at byte 1952 of page 1: that page takes 96 bytes and page 2 the other 32.
bool BBMgr_MTK_WCT::ExHeaderPage(uint32_t s, uint32_t page, unsigned char* buf) {
  const uint32_t main = MainBytes();
  const uint32_t p0 = m_ex_addr / main;
  const uint32_t o = m_ex_addr % main;
  const uint32_t p1 = (m_ex_addr + kExHeaderBytes) / main;
  if (page != p0 && page != p1) return false;
  bbm::TablePageWriter w = MainWriter(*this, buf);
  if (p0 == p1) {
    w.Bytes(o, m_ExHeader[s], kExHeaderBytes);
  } else if (page == p0) {
    w.Bytes(o, m_ExHeader[s], main - o);
  } else {
    w.Bytes(0, m_ExHeader[s] + (main - o), kExHeaderBytes - (main - o));
  }
  CheckRewrite(*this, w);
  FreshSpare(buf, false, 0);
  return true;
}

// Answers false when no partition from index "from" on starts at this block with the table bit, or
// when the page lies outside its table; the page is then not rewritten.
bool BBMgr_MTK_WCT::BlockTablePage(uint32_t s, uint32_t block, uint32_t page, uint32_t from,
                                   unsigned char* buf) {
  // The last matching partition wins.
  uint32_t found = kPartitions;
  for (uint32_t i = from; i < m_num_code_partitions; ++i) {
    if (m_dwPartitionStartBlock[i] == block && (m_dwPartitionAttribute[i] & kAttrTable) != 0) {
      found = i;
    }
  }
  if (found == kPartitions) return false;
  const uint32_t shift =
      Mode() == 1 && (m_dwPartitionAttribute[found] & kAttrTableFromPage1) != 0 ? 1 : 0;
  uint32_t lo = 0;
  uint32_t n = 0;
  if (!BlockTableSpan(page, MainBytes() / 4, m_dwPartitionSize[found], shift, &lo, &n)) {
    return false;
  }
  bbm::TablePageWriter w = MainWriter(*this, buf);
  // The table begins with the block after the partition's first one, which holds the table itself;
  // lo is this page's first entry.
  WriteBlockTable(w, *this, Values(s), block + 1 + lo, n);
  CheckRewrite(*this, w);
  FreshSpare(buf, false, 0);
  return true;
}

// Chooses the builder for a code page by mode; false means that the image's page stands. The
// "from" index passed to BlockTablePage excludes the partition whose first block holds the list
// pages, as well as those before it.
bool BBMgr_MTK_WCT::RewriteCodePage(uint32_t s, uint32_t block, uint32_t page,
                                    unsigned char* buf) {
  const uint32_t* start = m_dwPartitionStartBlock;
  const int socket = static_cast<int>(s);
  switch (Mode()) {
    case 3:
      if (block == start[1] && page == m_pages_per_blk - 1) {
        MakeListPage(buf, socket);
        return true;
      }
      return BlockTablePage(s, block, page, 2, buf);
    case 2:
    case 1: {
      // An ex-header block is handled by ExHeaderPage alone: its other pages stay as in the image,
      // even if a table partition starts there.
      if (Mode() == 1 && (block == m_ex_header0 || block == m_ex_header1)) {
        return ExHeaderPage(s, page, buf);
      }
      const uint32_t fotaBlock = Mode() == 2 ? start[1] : start[2];
      if (block == fotaBlock && page <= 2) {
        if (page == 0) MakeListHeaderPage(buf, socket);
        if (page == 1) MakeSpacePage(buf, socket);
        if (page == 2) MakeListPage(buf, socket);
        return true;
      }
      return BlockTablePage(s, block, page, Mode() == 2 ? 3 : 4, buf);
    }
    default:
      return false;
  }
}

// Builds the page for one socket in m_PageBuf[s] and returns whether it replaces the image's page.
// The buffer is exchanged into device byte order before the patches and back after them, so the
// builders can use fixed byte offsets on either bus width. A false return may leave an unfinished
// page in the buffer.
bool BBMgr_MTK_WCT::Rewrite(uint32_t s, uint32_t block, uint32_t page,
                            const unsigned char* image) {
  unsigned char* buf = m_PageBuf[s];
  const bool swap = m_dev_word_size == 2;
  // Whether the page is rewritten, and from what.
  const unsigned char* source = image;
  uint32_t region = 0;
  uint32_t value = 0;
  enum class Kind { kBoot, kCode, kTable, kPattern } kind;
  if (block == m_dwPartitionStartBlock[0] && page == 0) {
    kind = Kind::kBoot;
  } else if (block < m_FS_Start_L) {
    kind = Kind::kCode;
  } else if (Fmd5()) {
    while (region < m_region_num && m_logical_remap_blk[region].log_blk_num != block) ++region;
    // Pages past the mapping table's end are left alone: a table of 3000 bytes with 2048 main
    // bytes a page touches pages 0 and 1 only.
    if (region == m_region_num ||
        static_cast<uint64_t>(page) * MainBytes() >= m_logical_remap_blk[region].mapping_table_size) {
      return false;
    }
    dbgprintf("block_num = %d page_num = %d is m_logical_remap_blk[%d].log_blk_num\n",
              static_cast<int>(block), static_cast<int>(page), static_cast<int>(region));
    kind = Kind::kTable;
  } else {
    if (!m_FS_Exist || !RegionHeaderValue(Fmd4Fs(), block, page, m_BadBlksInRegion[s], &value)) {
      return false;
    }
    // Region header pages do not come from the image at this position; each is built from the
    // pattern page that Initialize saved.
    source = m_pattern_data;
    kind = Kind::kPattern;
  }
  std::memcpy(buf, source, m_page_sz_bytes);
  if (swap) BBMgr_SwapEndian(buf, m_page_sz_bytes, nullptr, 16);
  bool rewritten = true;
  switch (kind) {
    case Kind::kBoot: {
      dbgprintf("blk == 0 &&  page_num == 0\n");
      bbm::TablePageWriter w = MainWriter(*this, buf);
      if (Mode() == 1) {
        uint32_t x = 0;
        for (uint32_t k = 0; k < kExHeaderBytes; k += 4) x ^= byteorder::LoadLe32(m_ExHeader[s] + k);
        // Touches the eight words at bytes 24, 88 and so on to 472. It reads the image's own value
        // from the buffer, so it must run once per fresh copy; a second XOR would undo the first.
        for (uint32_t k = 0; k < 8; ++k) w.Le32(64 * k + 24, byteorder::LoadLe32(buf + 64 * k + 24) ^ x);
      }
      const uint32_t s0 = m_dwPartitionStartBlock[0];
      const uint32_t s1 = m_dwPartitionStartBlock[1];
      // Uses the physical map directly instead of Values(), because partition 0 has no list
      // positions under FMD 5. A partition 1 that does not start above partition 0 gives a count
      // of 0 rather than a wrapped difference.
      WriteBootHeader(w, *this, m_dwBlockMap[s], s0, s1 > s0 ? s1 - s0 : 0);
      CheckRewrite(*this, w);
      FreshSpare(buf, false, 0);
      break;
    }
    case Kind::kCode:
      rewritten = RewriteCodePage(s, block, page, buf);
      break;
    case Kind::kTable:
      MakeMappingTablePage(buf, static_cast<int>(s), static_cast<int>(page),
                           static_cast<unsigned char>(region));
      break;
    case Kind::kPattern: {
      bbm::TablePageWriter w = MainWriter(*this, buf);
      WriteRegionHeader(w, value);
      CheckRewrite(*this, w);
      FreshSpare(buf, true, value);
      break;
    }
  }
  if (!rewritten) return false;
  if (swap) BBMgr_SwapEndian(buf, m_page_sz_bytes, nullptr, 16);
  return true;
}

// Rewrite runs per socket with that socket's map, so the same logical page can differ between
// sockets; its result tells RewritePages whether the socket's buffer holds a replacement.
void BBMgr_MTK_WCT::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                                unsigned char* data[4], ImagePageInfo& info) {
  RewritePages(*this, m_dwBlockMap, m_PageBuf, block, page, mode, data, info,
               [&](uint32_t s, const unsigned char* image) {
                 return Rewrite(s, block, page, image);
               });
}

namespace {
// The constant's initializer registers the scheme under ID 178 during static initialization,
// before main; its value is not used.
const int _BBDummy =
    RegisterBBScheme<BBMgr_MTK_WCT, 178>("MTK WCT/SE2/CS5 Style", "BBMgr_MTK_WCT");
}  // namespace
