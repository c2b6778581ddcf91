// The file-trans image and the pages this scheme rewrites.
//
// Settings "MTK Partition n Start", "Size", "CodeFlag", "MFlag" (n = 1 to
// 16, all mandatory; Start 0xFFFFFFFF: unused). Partitions before the first
// one with CodeFlag 0 are code partitions; that one is the file system
// (its Size / 256 regions, its MFlag file-system blocks). The image, in
// blocks of pages of main plus spare bytes:
//
//   blocks                        content
//   0 .. S - 1                    code area (S = the file system's Start)
//   S .. S + F - 1                file-system blocks 0 .. F - 1
//   S + F .. S + F + R - 1        one region header block per region
//   from block S + F + R          the allocation table: F little-endian u32,
//                                 value k for file-system block k
//
// Placement per socket: the code area by skipping bad blocks from block 0;
// region r covers physical blocks S + 256r to S + 256r + 255, its header
// block goes to its first good block, and file-system block k to the c-th
// good block after it in the region its allocation value names (the
// number of regions whose running capacity, the sum of 244 - bad blocks,
// is at most the value), c counting the blocks placed in that region.
//
// Rewritten pages (formats in bbm/fs/mtk_common.h), each with a fresh
// version-1 spare (large layout for 2048-word pages: header pages with two
// sectors):
//
//   block 0, page 0                   boot header, partition 1's blocks
//   partition 2's Start, last page    record page: partitions 2 to 11, the
//                                     physical block of each code
//                                     partition's Start, "ENFB" for MFlag
//                                     1, the u16 count Codepart_num - 1
//   Start of a code partition with    block table: m_page_size / 4 entries
//   MFlag 1                           per page, the physical blocks of the
//                                     partition's blocks after its first
//   page 0 of region header r         region header, bad blocks + 12, also
//                                     in the spare's value field
#include "bbm/fs/BBMgr_MTK.h"

#include "platform/ose.h"

using namespace bbm::mtk;

BBMgr_MTK::BBMgr_MTK(uint32_t dev_blocks, uint32_t image_blocks, uint32_t pages_per_blk,
                     uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_size,
                     FlashProgAPI* flashapi_p, uint8_t dev_width, uint32_t die_avail_start,
                     uint32_t die_image_start, uint32_t die_avail_end, uint32_t die_image_end,
                     uint32_t whole_avail_max, uint32_t bb_mark_offset)
    : BBMgr_MtkFileTransFamily(dev_blocks, image_blocks, pages_per_blk, blk_bad_max, page_size,
                               spare_size, flashapi_p, dev_width, die_avail_start,
                               die_image_start, die_avail_end, die_image_end, whole_avail_max,
                               bb_mark_offset),
      m_dwPartitionMFlag() {
  dbgprintf("BBMgr_MTK: ctor\n");
}

BBMgr_MTK::~BBMgr_MTK() { dbgprintf("BBMgr_MTK: dtor\n"); }

void BBMgr_MTK::Initialize() {
  BadBlockMgr::Initialize();
  ReadPartitions("MFlag", m_dwPartitionMFlag, nullptr);
  Shared().SetUp(Layout());
}

bool BBMgr_MTK::MapBlocks() {
  return Shared().MapBlocks([&](const CodeArea& area, uint32_t* map, bool& stop) {
    return PlaceRun(*this, area, map, 0, m_FS_Start, 0, nullptr, stop);
  });
}

uint32_t BBMgr_MTK::SwapEndian(uint32_t v) {
  return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

uint16_t BBMgr_MTK::SwapEndian(uint16_t v) { return static_cast<uint16_t>((v >> 8) | (v << 8)); }

bool BBMgr_MTK::Rewrite(uint32_t s, uint32_t block, uint32_t page, const unsigned char* image) {
  const uint32_t* map = m_dwBlockMap[s];
  unsigned char* buf = m_PageBuf[s];
  bool header = false;
  uint32_t value = 0;
  uint32_t first = 0;
  uint32_t n = 0;
  bbm::TablePageWriter w(buf, 0, bbm::TablePageWriter::Start::kKeep);
  if (block == 0 && page == 0) {
    w = CopyForRewrite(*this, image, buf);
    WriteBootHeader(w, *this, map, 0, m_dwPartitionSize[0]);
  } else if (block < m_FS_Start && block == m_dwPartitionStartBlock[1] &&
             page == m_pages_per_blk - 1) {
    Record records[kRecords];
    for (uint32_t u = 1; u <= kRecords; ++u) {
      records[u - 1].value =
          u < m_Codepart_num ? MapAt(*this, map, m_dwPartitionStartBlock[u]) : 0;
      if (m_dwPartitionMFlag[u] == 1) records[u - 1].tag = "ENFB";
    }
    w = CopyForRewrite(*this, image, buf);
    WriteRecords(w, records, m_Codepart_num - 1, 2);
  } else if (block < m_FS_Start) {
    if (!FindBlockTable(m_dwPartitionStartBlock, m_dwPartitionSize, m_dwPartitionCodeFlag,
                        m_dwPartitionMFlag, m_Codepart_num, block, page, m_page_size / 4, &first,
                        &n)) {
      return false;
    }
    w = CopyForRewrite(*this, image, buf);
    WriteBlockTable(w, *this, map, first, n);
  } else {
    if (!RegionHeaderValue(Fs(), block, page, m_BadBlksInRegion[s], &value)) return false;
    w = CopyForRewrite(*this, image, buf);
    WriteRegionHeader(w, value);
    header = true;
  }
  CheckRewrite(*this, w);
  SetSpareAreaValues(buf, SpareOf(*this, buf), header, static_cast<int>(value));
  return true;
}

namespace {
const int _BBDummy = RegisterBBScheme<BBMgr_MTK, 99>("MTK File Trans format", "BBMgr_MTK");
}  // namespace
