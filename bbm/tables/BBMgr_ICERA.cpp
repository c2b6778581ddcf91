// Layout per socket (H header copies, Bb blocks per boot copy, Bc boot
// copies, FS the file-system start, N = NumBlocksProgGet):
//
//   logical blocks   content                                  physical block
//   0 .. H - 1       header copies                            the same block
//   H .. FS - 1      boot copies, then the boot reserve of    skip from H
//                    FS - (H + Bb x Bc) blocks (not programmed)
//   FS .. N - 1      partitions: data blocks, then reserve    skip from the
//                    (blocks in no data range not programmed) partition's start
//
// Pages in the order the target reads them (on a 16-bit device the engine
// gets every 16-bit word's bytes exchanged); multi-byte fields
// little-endian. Page 0 of header block c (the image's page otherwise,
// spare area included):
//
//   bytes      content
//   0 .. 3     CalculateChecksumI4 of bytes 4 .. 59 (bytes 2, 3 are FF)
//   16 .. 19   D
//   20 .. 23   c
//   24 + 4k    the socket's physical block of boot copy k (skip from H of
//              H + k x Bb), k = 0 .. 3 whatever Bc is
//
// Page 1: the main area is the bitmap, bit (b mod 8) of byte b / 8 set for
// every block b the socket lists bad, the rest 0; the spare area FF.
//
// Both pages: fragment j (528 bytes from 528 j, j < page bytes / 528) has
// mphalnand_ECCCalculate of itself, computed with its two ECC bytes 0, at
// main bytes + 8 + 16 j (little-endian). Pages 2 on are the image's.
#include "bbm/tables/BBMgr_ICERA.h"

#include <cstdio>
#include <cstring>

#include "ByteOrder.h"
#include "LM_Phapi.h"
#include "bbm/common/bad_list.h"
#include "bbm/common/block_flags.h"
#include "bbm/common/socket_fail.h"
#include "bbm/ecc/voicemate_ecc.h"
#include "platform/ose.h"

namespace {

constexpr uint32_t kFragment = 528;

const char* const SPNAMEs_FILESYSTEMPRTs_START_BLK[BBMgr_ICERA::kPartitions] = {
    "ICERA: Filesystem Start Block", "ICERA: Filesystem 2nd Partition Start Block",
    "ICERA: Filesystem 3rd Partition Start Block", "ICERA: Filesystem 4th Partition Start Block",
    "ICERA: Filesystem 5th Partition Start Block"};
const char* const SPNAMEs_FILESYSTEMPRTs_DATABLKs[BBMgr_ICERA::kPartitions] = {
    "ICERA: Filesystem 1st Partition Blocks", "ICERA: Filesystem 2nd Partition Blocks",
    "ICERA: Filesystem 3rd Partition Blocks", "ICERA: Filesystem 4th Partition Blocks",
    "ICERA: Filesystem 5th Partition Blocks"};

}  // namespace

BBMgr_ICERA::~BBMgr_ICERA() {
  dbgprintf("BBMgr_ICERA: dtor\n");
  for (uint32_t s = 0; s < kSockets; ++s) {
    HostFree(m_HeaderPage_p[s]);
    HostFree(m_BBTablePage_p[s]);
    HostFree(m_EccPage_p[s]);
  }
  m_BadBlockInfo.Free();
}

uint32_t BBMgr_ICERA::NumBlocksProgGet() { return SkipBlockCount(); }

uint32_t BBMgr_ICERA::NumBlocksReadGet() { return NumBlocksProgGet(); }

bool BBMgr_ICERA::Present(uint32_t i) const {
  return m_dwFSPartStart[i] < SkipBlockCount() && m_dwFSPartDataBlocks[i] != 0;
}

int BBMgr_ICERA::FindFSPartition(int block) const {
  const uint32_t b = static_cast<uint32_t>(block);
  for (uint32_t i = 0; i < kPartitions; ++i) {
    if (!Present(i)) continue;
    if (b >= m_dwFSPartStart[i] && b - m_dwFSPartStart[i] < m_dwFSPartDataBlocks[i]) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

void BBMgr_ICERA::ReadSettings() {
  m_dwNumHeaderCpy = 4;
  m_dwBootCodeBlocks = 1;
  m_dwBootCodeCopies = 4;
  m_dwImageFSStartBlock = 16;
  m_dwMaxBBallowedWithinHeaderArea = 0;
  SFValueGetOptional("ICERA: Header Copies", &m_dwNumHeaderCpy);
  SFValueGetOptional("ICERA: Boot Code Blocks", &m_dwBootCodeBlocks);
  SFValueGetOptional("ICERA: Boot Code Copies", &m_dwBootCodeCopies);
  SFValueGetOptional("ICERA: Filesystem Start Block", &m_dwImageFSStartBlock);
  SFValueGetOptional("ICERA: Max BB in Header Area", &m_dwMaxBBallowedWithinHeaderArea);
  // No header copy would make an empty read-back look complete.
  if (m_dwNumHeaderCpy == 0) RaiseError(LM_ERR_CONFIG, "ICERA: Header Copies must not be 0.");
  if (m_dwMaxBBallowedWithinHeaderArea >= m_dwNumHeaderCpy - 1) {
    RaiseError(LM_ERR_CONFIG, "Too many BB allowed in header area!");
  }
}

void BBMgr_ICERA::ReadPartitions() {
  const uint32_t N = SkipBlockCount();
  for (uint32_t i = 0; i < kPartitions; ++i) {
    uint32_t start = N;
    if (i == 0) {
      start = m_dwImageFSStartBlock;
    } else {
      uint32_t v = 0;
      if (m_flashapi_p->SFValueGet(SPNAMEs_FILESYSTEMPRTs_START_BLK[i], &v) != 0 &&
          m_dwFSPartStart[i - 1] < v && v < N) {
        start = v;
      }
    }
    m_dwFSPartStart[i] = start;
    uint32_t data = N - start;
    uint32_t v = 0;
    if (m_flashapi_p->SFValueGet(SPNAMEs_FILESYSTEMPRTs_DATABLKs[i], &v) != 0 && v != 0 &&
        v < N - start) {
      data = v;
    }
    m_dwFSPartDataBlocks[i] = data;
  }
}

void BBMgr_ICERA::ComputeReserves() {
  const uint32_t N = SkipBlockCount();
  for (uint32_t i = 0; i < kPartitions; ++i) {
    m_dwFSPartMaxBB[i] = m_blk_bad_max;
    if (!Present(i)) continue;
    for (uint32_t j = 0; j < kPartitions; ++j) {
      if (!(m_dwFSPartStart[i] < m_dwFSPartStart[j] && m_dwFSPartStart[j] < N)) continue;
      const int64_t reserve = static_cast<int64_t>(m_dwFSPartStart[j]) -
                              (static_cast<int64_t>(m_dwFSPartStart[i]) + m_dwFSPartDataBlocks[i]);
      if (reserve < 0) {
        dbgprintf("ERROR, current FS partition[#%d], start blok = #%d, used data blocks = #%d, bb max = #%d\n",
                  static_cast<int>(i), static_cast<int>(m_dwFSPartStart[i]),
                  static_cast<int>(m_dwFSPartDataBlocks[i]), static_cast<int>(m_dwFSPartMaxBB[i]));
        dbgprintf("ERROR, next FS partition[#%d], start blok = #%d\n", static_cast<int>(j),
                  static_cast<int>(m_dwFSPartStart[j]));
        RaiseError(LM_ERR_CONFIG, "FS partition settings overlapped!");
      }
      m_dwFSPartMaxBB[i] = static_cast<uint32_t>(reserve);
      break;
    }
  }
  const uint64_t used = m_dwNumHeaderCpy + static_cast<uint64_t>(m_dwBootCodeBlocks) * m_dwBootCodeCopies;
  // A start past the device would flag blocks that are not there.
  if (m_dwImageFSStartBlock < used || m_dwImageFSStartBlock > m_dev_blocks) {
    RaiseError(LM_ERR_CONFIG, "Filesystem start block error");
  }
  m_dwMaxBBInBootArea = m_dwImageFSStartBlock - static_cast<uint32_t>(used);
}

void BBMgr_ICERA::CheckGeometry() {
  // The bitmap fills at most the main area; the fragments' ECC bytes lie
  // in the page.
  const uint32_t fragments = m_page_sz_bytes / kFragment;
  if (fragments == 0 || m_mainarea_sz_bytes + 10 + 16 * (fragments - 1) > m_page_sz_bytes ||
      m_dev_blocks > 8 * m_mainarea_sz_bytes) {
    RaiseError(LM_ERR_CONFIG, "Page geometry does not fit the ICERA header pages.");
  }
}

void BBMgr_ICERA::ProgramFlags() {
  BlockFlagsSetRange(m_flashapi_p, m_dwImageFSStartBlock - m_dwMaxBBInBootArea,
                     m_dwImageFSStartBlock - 1, 0);
  for (uint32_t b = m_dwImageFSStartBlock; b < SkipBlockCount(); ++b) {
    if (FindFSPartition(static_cast<int>(b)) < 0) m_flashapi_p->BlockFlagSet(1, b, 0);
  }
}

void BBMgr_ICERA::CheckReservedArea() {
  if (m_image_blocks > m_dev_blocks) RaiseError(LM_ERR_CONFIG, "Image blks exceed device blks");
  if (m_dwUBAStartBlock >= m_dev_blocks) RaiseError(LM_ERR_CONFIG, "UBA area exceeds device size.");
  if (static_cast<uint64_t>(m_dwRBAStartBlock) + m_dwRBABlocks > m_dev_blocks) {
    RaiseError(LM_ERR_CONFIG, "RBA area exceeds device size.");
  }
  if (m_dwRBAStartBlock <= m_dwUBAStartBlock &&
      m_dwUBAStartBlock <= m_dwRBAStartBlock + m_dwRBABlocks) {
    RaiseError(LM_ERR_CONFIG, "UBA start block is in RBA area.");
  }
}

void BBMgr_ICERA::LogSettings() const {
  dbgprintf("BBMgr_ICERA:\n");
  dbgprintf("m_dwNumHeaderCpy = #%d, m_dwMaxBBallowedWithinHeaderArea = #%d\n",
            static_cast<int>(m_dwNumHeaderCpy), static_cast<int>(m_dwMaxBBallowedWithinHeaderArea));
  dbgprintf("m_dwBootCodeBlocks = #%d, m_dwBootCodeCopies = #%d, m_dwImageFSStartBlock = #%d\n",
            static_cast<int>(m_dwBootCodeBlocks), static_cast<int>(m_dwBootCodeCopies),
            static_cast<int>(m_dwImageFSStartBlock));
  for (uint32_t i = 0; i < kPartitions; ++i) {
    if (!Present(i)) continue;
    dbgprintf("FS partition[#%d], start blok = #%d, used data blocks = #%d, bb max = #%d\n",
              static_cast<int>(i), static_cast<int>(m_dwFSPartStart[i]),
              static_cast<int>(m_dwFSPartDataBlocks[i]), static_cast<int>(m_dwFSPartMaxBB[i]));
  }
}

void BBMgr_ICERA::Initialize() {
  dbgprintf("BBMgr_ICERA::Initialize ()\n");
  dbgprintf("m_mainarea_sz_bytes = #%d, m_spare_sz_bytes = #%d, m_page_sz_bytes = #%d\n",
            static_cast<int>(m_mainarea_sz_bytes), static_cast<int>(m_spare_sz_bytes),
            static_cast<int>(m_page_sz_bytes));
  BadBlockMgr::Initialize();
  // The reserved area these checks look at: the top m_blk_bad_max blocks.
  m_dwRBAStartBlock = m_dev_blocks - m_blk_bad_max;
  m_dwRBABlocks = m_blk_bad_max;
  m_dwUBAStartBlock = 0;
  CheckGeometry();
  ReadSettings();
  ReadPartitions();
  ComputeReserves();
  for (uint32_t s = 0; s < kSockets; ++s) {
    unsigned char** buffers[3] = {&m_HeaderPage_p[s], &m_BBTablePage_p[s], &m_EccPage_p[s]};
    for (unsigned char** b : buffers) {
      if (*b == nullptr) *b = static_cast<unsigned char*>(HostAllocOrRaise(m_page_sz_bytes, "ICERA pages"));
    }
  }
  ProgramFlags();
  for (uint32_t s = 0; s < kSockets; ++s) m_bad_blks_listed[s] = 0;
  CheckReservedArea();
  m_flashapi_p->BlockFlagsCommit();
  if (!m_BadBlockInfo.Allocate(m_flashapi_p, m_dev_blocks, m_full_page_size)) {
    RaiseError(LM_ERR_ASSERT, "assert failed: m_BadBlockInfo_p");
  }
  LogSettings();
}

void BBMgr_ICERA::BlockNumTranslate(uint32_t logBlock, uint32_t phys[4]) {
  for (uint32_t s = 0; s < kSockets; ++s) phys[s] = logBlock;
  if (logBlock < m_dwNumHeaderCpy) return;
  if (logBlock < m_dwImageFSStartBlock) {
    BlockNumTranslate_Skip(logBlock, phys, m_dwNumHeaderCpy);
    return;
  }
  const int p = FindFSPartition(static_cast<int>(logBlock));
  BlockNumTranslate_Skip(logBlock, phys, p >= 0 ? m_dwFSPartStart[p] : m_dwImageFSStartBlock);
}

uint32_t BBMgr_ICERA::CalculateChecksumI4(const unsigned char* data, int len) const {
  uint32_t sum = 0;
  for (int k = 0; k + 4 <= len; k += 4) {
    sum += data[k + 2] + (static_cast<uint32_t>(data[k]) << 8) + (static_cast<uint32_t>(data[k + 1]) << 16);
  }
  while (sum >= 0x10000u) sum = (sum & 0xFFFFu) | (sum >> 16);
  return ~sum;
}

uint32_t BBMgr_ICERA::mphalnand_ECCCalculate(const unsigned char* data, uint32_t len) const {
  return ::mphalnand_ECCCalculate(data, len);
}

void BBMgr_ICERA::PutFragmentEcc(unsigned char* page) const {
  for (uint32_t j = 0; j < m_page_sz_bytes / kFragment; ++j) {
    unsigned char* at = page + m_mainarea_sz_bytes + 8 + 16 * j;
    at[0] = 0;
    at[1] = 0;
    byteorder::StoreLe16(at, static_cast<uint16_t>(mphalnand_ECCCalculate(page + kFragment * j, kFragment)));
  }
}

bool BBMgr_ICERA::FragmentEccMatches(int index, uint32_t s, unsigned char* page) const {
  for (uint32_t j = 0; j < m_page_sz_bytes / kFragment; ++j) {
    const uint32_t location = m_mainarea_sz_bytes + 8 + 16 * j;
    unsigned char* at = page + location;
    const uint32_t stored = byteorder::LoadLe16(at);
    at[0] = 0;
    at[1] = 0;
    const uint32_t computed = mphalnand_ECCCalculate(page + kFragment * j, kFragment);
    byteorder::StoreLe16(at, static_cast<uint16_t>(stored));
    if (computed == stored) continue;
    dbgprintf("BBMgr_ICERA::BB_TableAnalyzeResult pageindex = #%d\n", index);
    dbgprintf("dut#%d ecc mismatch while  fragment = 0x%X, ecclocation = #%d offset = #%d\n",
              static_cast<int>(s), static_cast<unsigned>(j), static_cast<int>(location),
              static_cast<int>(kFragment * j));
    dbgprintf("ecc = 0x%X, realecc = 0x%X\n", static_cast<unsigned>(computed),
              static_cast<unsigned>(stored));
    EventLog("BB_TableAnalyzeResult ECC mismatch!\n");
    return false;
  }
  return true;
}

unsigned char* BBMgr_ICERA::Finish(uint32_t s, const unsigned char* page) {
  unsigned char* out = m_EccPage_p[s];
  std::memcpy(out, page, m_page_sz_bytes);
  PutFragmentEcc(out);
  BBMgr_SwapEndian(out, m_page_sz_bytes, nullptr, 0);
  return out;
}

void BBMgr_ICERA::BuildHeader(uint32_t s, uint32_t copy, const unsigned char* image,
                              const uint32_t boot[4][4]) {
  unsigned char* page = m_HeaderPage_p[s];
  std::memcpy(page, image, m_page_sz_bytes);
  BBMgr_SwapEndian(page, m_page_sz_bytes, nullptr, 0);  // to the target's order
  byteorder::StoreLe32(page + 16, m_dev_blocks);
  byteorder::StoreLe32(page + 20, copy);
  for (uint32_t k = 0; k < 4; ++k) byteorder::StoreLe32(page + 24 + 4 * k, boot[k][s]);
  byteorder::StoreLe32(page, CalculateChecksumI4(page + 4, 56));
}

void BBMgr_ICERA::BuildBitmap(uint32_t s) {
  unsigned char* page = m_BBTablePage_p[s];
  std::memset(page, 0, m_mainarea_sz_bytes);
  std::memset(page + m_mainarea_sz_bytes, 0xFF, m_page_sz_bytes - m_mainarea_sz_bytes);
  for (uint32_t k = 0; k < m_bad_blks_listed[s]; ++k) {
    const uint32_t b = m_bad_blks[s][k].blk;
    if (b / 8 < m_mainarea_sz_bytes) page[b / 8] = static_cast<unsigned char>(page[b / 8] | (1u << (b % 8)));
  }
}

void BBMgr_ICERA::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                              unsigned char* data[4], ImagePageInfo& info) {
  BadBlockMgr::PageDataGet(block, page, mode, data, info);
  if (block >= m_dwNumHeaderCpy) return;
  if (page <= 1) {
    mode = DATA_MODE_SCHEME;
    uint32_t boot[4][4];
    if (page == 0) {
      for (uint32_t k = 0; k < 4; ++k) {
        BlockNumTranslate_Skip(m_dwNumHeaderCpy + k * m_dwBootCodeBlocks, boot[k], m_dwNumHeaderCpy);
      }
    }
    const unsigned char* image = data[0];
    for (uint32_t s = 0; s < kSockets; ++s) {
      if (page == 0) {
        BuildHeader(s, block, image, boot);
        data[s] = Finish(s, m_HeaderPage_p[s]);
      } else {
        BuildBitmap(s);
        data[s] = Finish(s, m_BBTablePage_p[s]);
      }
    }
  }
  if (m_dwMaxBBallowedWithinHeaderArea == 0) return;
  for (uint32_t s = 0; s < kSockets; ++s) {
    if (!bbm::BadListView::OfSocket(*this, s).Contains(block)) continue;
    mode = DATA_MODE_SCHEME;
    data[s] = nullptr;
  }
}

bool BBMgr_ICERA::FailWithLine(uint32_t s, const char* line) {
  return bbm::FailSocketWithLine(*this, s, line);
}

bool BBMgr_ICERA::BadBlocksReadNotify() {
  const bool r = BadBlockMgr::BadBlocksReadNotify();
  if (r) return r;
  bool ended = false;
  char line[128];
  for (uint32_t s = 0; s < kSockets; ++s) {
    const int dut = static_cast<int>(SocketNumChange(s + 1));
    const bbm::BadListView list = bbm::BadListView::OfSocket(*this, s);
    if (m_bad_blks_listed[s] > m_blk_bad_max) {
      std::snprintf(line, sizeof line, "Found too many bad blocks: %d, on DUT%d, max allowed is %d \n",
                    static_cast<int>(m_bad_blks_listed[s]), dut, static_cast<int>(m_blk_bad_max));
      if (FailWithLine(s, line)) ended = true;
      continue;
    }
    const uint32_t header = m_dwNumHeaderCpy == 0 ? 0 : list.CountInRange(0, m_dwNumHeaderCpy - 1);
    const uint32_t boot = list.CountInRange(m_dwNumHeaderCpy, m_dwImageFSStartBlock - 1);
    if (ended) continue;
    if (header > m_dwMaxBBallowedWithinHeaderArea) {
      std::snprintf(line, sizeof line,
                    "There are too many bad blocks(%d) within header copy area on DUT%d, only #%d BB allowed\n",
                    static_cast<int>(header), dut, static_cast<int>(m_dwMaxBBallowedWithinHeaderArea));
      if (FailWithLine(s, line)) ended = true;
    } else if (boot > m_dwMaxBBInBootArea) {
      std::snprintf(line, sizeof line,
                    "There are too many bad blocks(%d) within boot code copy area on DUT%d, only #%d BB allowed\n",
                    static_cast<int>(boot), dut, static_cast<int>(m_dwMaxBBInBootArea));
      if (FailWithLine(s, line)) ended = true;
    } else {
      for (uint32_t m = 0; m < kPartitions && !ended; ++m) {
        if (!Present(m)) continue;
        const uint64_t end = static_cast<uint64_t>(m_dwFSPartStart[m]) + m_dwFSPartDataBlocks[m] +
                             m_dwFSPartMaxBB[m];
        const uint32_t last = end > 0xFFFFFFFFu ? 0xFFFFFFFEu : static_cast<uint32_t>(end - 1);
        const uint32_t count = list.CountInRange(m_dwFSPartStart[m], last);
        if (count <= m_dwFSPartMaxBB[m]) continue;
        std::snprintf(line, sizeof line,
                      "There are too many bad blocks(%d) within FS partition(%d) on DUT%d, only #%d BB allowed\n",
                      static_cast<int>(count), static_cast<int>(m), dut,
                      static_cast<int>(m_dwFSPartMaxBB[m]));
        if (FailWithLine(s, line)) ended = true;
      }
    }
  }
  return ended;
}

bool BBMgr_ICERA::BBMDisturbBlankCheck() { return m_dwMaxBBallowedWithinHeaderArea != 0; }

BBMARK_STYLE_E BBMgr_ICERA::BB_QueryStyle() { return BBMARK_TABLE; }

int BBMgr_ICERA::BB_InitialHandleBBMark() {
  m_dwLastTablePage = -1;
  return m_BadBlockInfo.Reset();
}

int BBMgr_ICERA::BB_TableQueryPage(int index, int& block, int& page) {
  if (index < 0 || static_cast<uint32_t>(index) >= m_dwNumHeaderCpy) return 0;
  block = index;
  page = 1;
  return 1;
}

int BBMgr_ICERA::BB_TableGetNumPages() { return static_cast<int>(m_dwNumHeaderCpy); }

int BBMgr_ICERA::BB_TableAnalyzeResult(int index, uint16_t* pages[4]) {
  const int r = m_BadBlockInfo.Analyze(
      *this, index, BB_TableGetNumPages(), pages, [&](uint32_t s, uint8_t* bytes) {
        if (!FragmentEccMatches(index, s, bytes)) return false;
        for (uint32_t j = 0; j < m_mainarea_sz_bytes; ++j) {
          for (uint32_t k = 0; k < 8; ++k) {
            if ((bytes[j] >> k) & 1u) m_BadBlockInfo.MarkBad(s, 8 * j + k);
          }
        }
        return true;
      });
  if (r == 1) m_dwLastTablePage = index;
  return r;
}

int BBMgr_ICERA::BB_GetBadBlockInfo(unsigned char* blockMap) {
  const bool complete = static_cast<int64_t>(m_dwLastTablePage) == static_cast<int64_t>(m_dwNumHeaderCpy) - 1;
  return m_BadBlockInfo.CopyInfo(blockMap, complete);
}

namespace {
const int _BBDummy = RegisterBBScheme<BBMgr_ICERA, 152>("BBM ICERA", "BBMgr_ICERA");
}  // namespace
