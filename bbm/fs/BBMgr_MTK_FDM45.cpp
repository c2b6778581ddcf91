// The FDM 4.5 file-trans image and the pages this scheme rewrites.
//
// Settings "MTK Partition n Start", "Size", "CodeFlag", "MRFlag", "Max
// blocks" (n = 1 to 16), "Version" and "Feature set", all mandatory. The
// image is that of "MTK File Trans format" (BBMgr_MTK.cpp), the file
// system's "Max blocks" giving its block count.
//
// Code area, Feature bit 0 set: skipping bad blocks from block 0. Bit 0
// clear: with K the first partition index from 2 (partition 3) on whose
// CodeFlag is not 1 and M the first index from 2 below K with a budget (or
// K), the blocks below partition M's Start (below the file system when M
// is K) skip from block 0; each partition from M to K - 1 then starts at
// the previous one's physical start + its budget, or one past its last
// block without one, on consecutive good blocks. Blocks between budgeted
// partitions stay unmapped.
//
// Rewritten pages (formats in bbm/fs/mtk_common.h); the fresh spare is the
// version-2 layout for "Version" 2, else version 1 (large layouts for
// 2048-word pages, two sectors on header pages):
//
//   block 0, page 0                     boot header
//   bit 0 set: partition 2's Start,     record page, partitions 2 to 11,
//     last page                         "ENFB" (MRFlag 1) or "RESB" (2), the
//                                       u32 count Codepart_num - 1
//   bit 0 clear: partition 2's Start,
//     page 0                            "MTK_FOTA_SUPER_BLOCK_HEADER_V01" at
//                                       0-30; no fresh spare
//     page 1                            partition table, partitions 3 to 16,
//                                       count Codepart_num - 2, no U-Image
//     page 2                            record page, partitions 3 to 12,
//                                       u32 count Codepart_num - 2
//   other pages of a code partition's   block table (MRFlag 1), as in
//     Start                             "MTK File Trans format"
//   page 0 of region header r           region header
#include "bbm/fs/BBMgr_MTK_FDM45.h"

#include "bbm/ecc/mtk_ecc.h"
#include "platform/ose.h"

using namespace bbm::mtk;

BBMgr_MTK_FDM45::BBMgr_MTK_FDM45(uint32_t dev_blocks, uint32_t image_blocks,
                                 uint32_t pages_per_blk, uint32_t blk_bad_max,
                                 uint32_t page_size, uint32_t spare_size,
                                 FlashProgAPI* flashapi_p, uint8_t dev_width,
                                 uint32_t die_avail_start, uint32_t die_image_start,
                                 uint32_t die_avail_end, uint32_t die_image_end,
                                 uint32_t whole_avail_max, uint32_t bb_mark_offset)
    : BBMgr_MtkFileTransFamily(dev_blocks, image_blocks, pages_per_blk, blk_bad_max, page_size,
                               spare_size, flashapi_p, dev_width, die_avail_start,
                               die_image_start, die_avail_end, die_image_end, whole_avail_max,
                               bb_mark_offset),
      m_dwPartitionMRFlag(),
      m_dwPartitionMaxblocks(),
      m_Version(0),
      m_Feature(0) {
  dbgprintf("BBMgr_MTK_FDM45: ctor\n");
}

BBMgr_MTK_FDM45::~BBMgr_MTK_FDM45() { dbgprintf("BBMgr_MTK_FDM45: dtor\n"); }

void BBMgr_MTK_FDM45::Initialize() {
  BadBlockMgr::Initialize();
  ReadPartitions("MRFlag", m_dwPartitionMRFlag, m_dwPartitionMaxblocks);
  SFValueGetPrivate("Version", &m_Version, __LINE__, __FILE__);
  SFValueGetPrivate("Feature set", &m_Feature, __LINE__, __FILE__);
  Shared().SetUp(Layout());
}

bool BBMgr_MTK_FDM45::PlaceBudgetArea(const CodeArea& area, uint32_t* map, bool& hostStop) {
  // K: the first partition from index 2 on that is no (used) code
  // partition; M: the first budgeted one from index 2 below it.
  uint32_t k = 2;
  while (k < kPartitions && m_dwPartitionCodeFlag[k] == 1 &&
         m_dwPartitionStartBlock[k] != kUnused) {
    ++k;
  }
  uint32_t m = 2;
  while (m < k && m_dwPartitionMaxblocks[m] == 0) ++m;
  const uint32_t skipEnd = m == k ? m_FS_Start : m_dwPartitionStartBlock[m];
  if (!PlaceRun(*this, area, map, 0, skipEnd < m_FS_Start ? skipEnd : m_FS_Start, 0, nullptr,
                hostStop)) {
    return false;
  }
  return PlaceBudgeted(*this, area, map, m_dwPartitionStartBlock, m_dwPartitionSize,
                       m_dwPartitionMaxblocks, m, k, hostStop);
}

bool BBMgr_MTK_FDM45::MapBlocks() {
  return Shared().MapBlocks([&](const CodeArea& area, uint32_t* map, bool& stop) {
    if (MtkCodeArea()) return PlaceRun(*this, area, map, 0, m_FS_Start, 0, nullptr, stop);
    return PlaceBudgetArea(area, map, stop);
  });
}

void BBMgr_MTK_FDM45::make_ecc_256_ECC2(unsigned char* ecc, const unsigned char* data) {
  ::make_ecc_256_ECC2(ecc, data);
}

void BBMgr_MTK_FDM45::make_ecc_8_ECC2(unsigned char* ecc, const unsigned char* data) {
  ::make_ecc_8_ECC2(ecc, data);
}

void BBMgr_MTK_FDM45::SetSpareAreaValues_Ver2(const unsigned char* data, unsigned char* spare,
                                              bool header, int) {
  SetSpareV2(Layout(), data, spare, header);
}

void BBMgr_MTK_FDM45::FreshSpare(unsigned char* buf, bool header, uint32_t value) {
  bbm::mtk::FreshSpare(*this, Layout(), m_Version == 2, buf, header, value);
}

namespace {

const char* Tag(uint32_t mrFlag) {
  if (mrFlag == 1) return "ENFB";
  if (mrFlag == 2) return "RESB";
  return nullptr;
}

}  // namespace

bool BBMgr_MTK_FDM45::Rewrite(uint32_t s, uint32_t block, uint32_t page,
                              const unsigned char* image) {
  const uint32_t* map = m_dwBlockMap[s];
  unsigned char* buf = m_PageBuf[s];
  const uint32_t* start = m_dwPartitionStartBlock;
  const bool part2 = block < m_FS_Start && block == start[1];
  bool header = false;
  uint32_t value = 0;
  uint32_t first = 0;
  uint32_t n = 0;
  bbm::TablePageWriter w(buf, 0, bbm::TablePageWriter::Start::kKeep);
  if (block == 0 && page == 0) {
    w = CopyForRewrite(*this, image, buf);
    WriteBootHeader(w, *this, map, 0, m_dwPartitionSize[0]);
  } else if (part2 && MtkCodeArea() && page == m_pages_per_blk - 1) {
    Record records[kRecords];
    for (uint32_t u = 1; u <= kRecords; ++u) {
      records[u - 1].value = u < m_Codepart_num ? MapAt(*this, map, start[u]) : 0;
      records[u - 1].tag = Tag(m_dwPartitionMRFlag[u]);
    }
    w = CopyForRewrite(*this, image, buf);
    WriteRecords(w, records, m_Codepart_num - 1, 4);
  } else if (part2 && !MtkCodeArea() && page == 0) {
    w = CopyForRewrite(*this, image, buf);
    WriteFotaHeader(w);
    CheckRewrite(*this, w);
    return true;  // the image's spare
  } else if (part2 && !MtkCodeArea() && page == 1) {
    TableRecord records[kTableRecords];
    for (uint32_t u = 2; u < kPartitions; ++u) {
      if (u >= m_Codepart_num) continue;
      records[u - 2] = MakeTableRecord(MapAt(*this, map, start[u]),
                                       MapAt(*this, map, start[u] + m_dwPartitionSize[u] - 1),
                                       m_dwPartitionMaxblocks[u]);
    }
    w = CopyForRewrite(*this, image, buf);
    WritePartitionTable(w, m_Codepart_num - 2, records, nullptr);
  } else if (part2 && !MtkCodeArea() && page == 2) {
    Record records[kRecords];
    for (uint32_t u = 2; u < 2 + kRecords; ++u) {
      records[u - 2].value = u < m_Codepart_num ? MapAt(*this, map, start[u]) : 0;
      records[u - 2].tag = Tag(m_dwPartitionMRFlag[u]);
    }
    w = CopyForRewrite(*this, image, buf);
    WriteRecords(w, records, m_Codepart_num - 2, 4);
  } else if (block < m_FS_Start) {
    if (!FindBlockTable(start, m_dwPartitionSize, m_dwPartitionCodeFlag, m_dwPartitionMRFlag,
                        m_Codepart_num, block, page, m_page_size / 4, &first, &n)) {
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
  FreshSpare(buf, header, value);
  return true;
}

namespace {
const int _BBDummy =
    RegisterBBScheme<BBMgr_MTK_FDM45, 157>("MTK NAND FDM 4.5", "BBMgr_MTK_FDM45");
}  // namespace
