#include "bbm/fs/ffx_bmp.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "LM_Phapi.h"
#include "bbm/SpecialBBmark.h"
#include "bbm/common/bad_list.h"
#include "bbm/common/table_page.h"

namespace {

const unsigned char kSignature[] = {0xDB, 0xC0, 0x95, 0x77, 0x7A, 0x5C, 0xF7, 0x2C};
constexpr uint32_t kHeaderBytes = 32;

}  // namespace

FfxBmpScheme::FfxBmpScheme(uint32_t dev_blocks, uint32_t image_blocks, uint32_t pages_per_blk,
                           uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_size,
                           FlashProgAPI* flashapi_p, uint8_t dev_width, uint32_t die_avail_start,
                           uint32_t die_image_start, uint32_t die_avail_end,
                           uint32_t die_image_end, uint32_t whole_avail_max,
                           uint32_t bb_mark_offset)
    : BadBlockMgr(dev_blocks, image_blocks, pages_per_blk, blk_bad_max, page_size, spare_size,
                  flashapi_p, dev_width, die_avail_start, die_image_start, die_avail_end,
                  die_image_end, whole_avail_max, bb_mark_offset),
      m_dwLastBlock(dev_blocks - 1),
      m_planner(*this) {}

void FfxBmpScheme::InitializeReserved(const char* file) {
  m_blk_bad_max = m_dev_blocks * 24 / 1024;
  BadBlockMgr::Initialize();
  for (uint32_t s = 0; s < kSockets; ++s) m_bad_blks_listed[s] = 0;
  SetUpAreas(m_blk_bad_max, file);
  m_flashapi_p->BlockFlagSet(1, m_dwUserBlocks, 1);
  m_flashapi_p->BlockFlagSet(1, m_dwUserBlocks + 1, 1);
  m_flashapi_p->BlockFlagsCommit();
  if (m_special_bb_mark == nullptr && m_dev_word_size == 2) {
    static const SpecialBBmarkEntry kMarks[] = {
        {0, BBMARK_CODE_LOW_AND}, {2, BBMARK_CODE_LOW_AND}, {6, BBMARK_CODE_END}, {0xFFFF, 0}};
    m_special_bb_mark = SpecialBBmarkAlloc(*this, 9);
    SpecialBBmarkSetFixed(*this, m_special_bb_mark, kMarks, kMarks);
  }
  const uint32_t words = m_page_size + (m_prog_spare == 1 ? m_spare_size : 0);
  char line[64];
  snprintf(line, sizeof line, "Max user data size = %d bytes",
           static_cast<int>(words * m_dev_word_size * m_dwUserBlocks * m_pages_per_blk));
  EventLog(line);
}

FfxBmpScheme::~FfxBmpScheme() {
  HostFree(m_special_bb_mark);
  for (uint32_t s = 0; s < kSockets; ++s) {
    for (uint32_t c = 0; c < 2; ++c) {
      delete[] m_BMPBuf[s][c];
      m_BMPBuf[s][c] = nullptr;
    }
  }
  delete[] m_FFPage;
  m_FFPage = nullptr;
}

void FfxBmpScheme::SetUpAreas(uint32_t rbaBlocks, const char* file) {
  m_dwPageBufBytes = m_page_sz_bytes;
  for (uint32_t s = 0; s < kSockets; ++s) {
    for (uint32_t c = 0; c < 2; ++c) {
      if (m_BMPBuf[s][c] == nullptr) m_BMPBuf[s][c] = new (std::nothrow) unsigned char[m_page_sz_bytes];
      if (m_BMPBuf[s][c] == nullptr) RaiseError(LM_ERR_CONFIG, "No enough memory for BMP page", __LINE__, file);
    }
    RefillBuffers(s);
  }
  if (m_FFPage == nullptr) m_FFPage = new (std::nothrow) unsigned char[m_page_sz_bytes];
  if (m_FFPage == nullptr) RaiseError(LM_ERR_CONFIG, "No enough memory for BMP page", __LINE__, file);
  std::memset(m_FFPage, 0xFF, m_page_sz_bytes);

  m_dwRBAStartBlock = m_dev_blocks - rbaBlocks;
  m_dwRBABlocks = rbaBlocks;
  m_dwUBAStartBlock = 0;
  if (m_image_blocks > m_dev_blocks) RaiseError(LM_ERR_CONFIG, "Image blks exceed device blks", __LINE__, file);
  // The user blocks are the image's blocks below its last N, and the map
  // page must describe every block of the RBA.
  if (m_image_blocks < rbaBlocks + 2) {
    RaiseError(LM_ERR_CONFIG, "Image blks below the reserved block area", __LINE__, file);
  }
  if (MainBytes() < kHeaderBytes + 8 || rbaBlocks > MapEntries()) {
    RaiseError(LM_ERR_CONFIG, "Reserved block area exceeds the map page", __LINE__, file);
  }
  m_dwUserBlocks = m_image_blocks - rbaBlocks;
}

void FfxBmpScheme::RefillBuffers(uint32_t s) {
  for (uint32_t c = 0; c < 2; ++c) {
    std::memset(m_BMPBuf[s][c], 0x50 + 2 * s + c, m_page_sz_bytes);
  }
}

void FfxBmpScheme::BlockNumTranslate(uint32_t logBlock, uint32_t phys[4]) {
  const uint32_t u = m_dwUserBlocks;
  for (uint32_t s = 0; s < kSockets; ++s) {
    if (logBlock == u || logBlock == u + 1) {
      phys[s] = m_dwBMPBlock[s] + (logBlock - u);
    } else {
      phys[s] = m_planner.Translate(s, logBlock);
    }
  }
}

uint32_t FfxBmpScheme::NumWordsProgPerPageGet(uint32_t block, uint32_t page) {
  if (block >= m_dwUserBlocks) return m_page_size + m_spare_size;
  return BadBlockMgr::NumWordsProgPerPageGet(block, page);
}

uint32_t FfxBmpScheme::NumWordsReadPerPageGet(uint32_t, uint32_t) {
  return m_prog_spare ? m_page_size + m_spare_size : m_page_size;
}

void FfxBmpScheme::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                               unsigned char* data[4], ImagePageInfo& info) {
  if (block < m_dwUserBlocks) {
    BadBlockMgr::PageDataGet(block, page, mode, data, info);
    return;
  }
  if (page != 0) {
    // The scheme's own 0xFF page for every socket: it lies outside the
    // image window, so it is handed out as the scheme's page.
    mode = DATA_MODE_SCHEME;
    for (uint32_t s = 0; s < kSockets; ++s) data[s] = m_FFPage;
    return;
  }
  const uint32_t copy = block - m_dwUserBlocks;
  if (copy >= 2) RaiseError(LM_ERR_ASSERT, "assert failed: bmp_copy<2 && bmp_copy>=0");
  mode = DATA_MODE_SCHEME;
  for (uint32_t s = 0; s < kSockets; ++s) data[s] = m_BMPBuf[s][copy];
}

void FfxBmpScheme::InsertParityBit(uint32_t& value, int mode, int bit) const {
  if (bit < 0 || bit > 31) RaiseError(LM_ERR_CONFIG, "parity bit location invalid");
  const uint32_t mask = 1u << bit;
  value &= ~mask;
  const bool even = __builtin_popcount(value) % 2 == 0;
  if ((mode == 1 && even) || (mode != 1 && !even)) value |= mask;
}

void FfxBmpScheme::InsertParityBit(uint16_t& value, int mode, int bit) const {
  if (bit < 0 || bit > 15) RaiseError(LM_ERR_CONFIG, "parity bit location invalid");
  uint32_t wide = value;
  const uint32_t mask = 1u << bit;
  wide &= ~mask;
  const bool even = __builtin_popcount(wide) % 2 == 0;
  if ((mode == 1 && even) || (mode != 1 && !even)) wide |= mask;
  value = static_cast<uint16_t>(wide);
}

uint16_t FfxBmpScheme::BlockSizeCode() const {
  const uint32_t bytes = m_pages_per_blk * MainBytes();
  for (uint16_t code = 15; code <= 21; ++code) {
    if (bytes == 1u << code) return code;
  }
  return static_cast<uint16_t>(bytes);
}

void FfxBmpScheme::WriteBmpPage(uint32_t s, uint32_t copy, const BmpHeader& header,
                                const uint32_t* map) {
  uint32_t rba = header.rbaStart;
  InsertParityBit(rba, 1, 31);
  uint16_t code = header.blockCode;
  InsertParityBit(code, 1, 15);
  uint16_t reserve = header.reserve;
  InsertParityBit(reserve, 1, 15);

  bbm::TablePageWriter page(m_BMPBuf[s][copy], m_page_sz_bytes);
  page.Bytes(0, kSignature, sizeof kSignature);
  page.Le32(8, rba);
  page.Le16(12, code);
  page.Le16(14, copy == 0 ? 0x0000 : 0xFFFF);
  page.Le32(16, rba);
  page.Le16(20, code);
  page.Le16(22, MainBytes() <= 512 ? 512 : 2048);
  page.Le16(26, reserve);
  page.Le16(28, reserve);
  for (uint32_t k = 0; k < MapEntries(); ++k) page.Le32(kHeaderBytes + 4 * k, map[k]);
  if (!page.AllFit()) RaiseError(LM_ERR_CONFIG, "BMP page does not fit the page");
  BBMgr_SwapEndian(m_BMPBuf[s][copy], m_page_sz_bytes, nullptr, 0);
}

bool FfxBmpScheme::FailWithLine(uint32_t s, const char* format, uint32_t value,
                                bool* noSocketLeft) {
  char line[96];
  snprintf(line, sizeof line, format, static_cast<int>(value), static_cast<int>(s + 1));
  if (m_planner.FailSocket(s, line)) *noSocketLeft = true;
  return true;
}

bool FfxBmpScheme::CheckListFits(uint32_t s, uint32_t rbaBlocks, bool* noSocketLeft) {
  const uint32_t listed = m_bad_blks_listed[s];
  if (listed + 2 > rbaBlocks) {
    return FailWithLine(s, "Reserved block array too small, need:%d blocks on DUT%d \n", listed,
                        noSocketLeft);
  }
  if (listed + 2 > MapEntries()) {
    return FailWithLine(s, "Map table is too small for %d blocks on DUT%d \n", listed,
                        noSocketLeft);
  }
  return false;
}

bool FfxBmpScheme::TopWalk(uint32_t s, uint32_t* map, uint32_t* taken, uint32_t* lower) const {
  const uint32_t d = m_dev_blocks;
  const uint32_t entries = MapEntries();
  uint32_t x = d - 1;
  uint32_t k = 0;
  uint32_t b = 2;
  uint32_t a = d - 2;
  auto put = [&](uint32_t index, uint32_t value) {
    if (index < entries) map[index] = value;
  };
  put(0, kFfxBmpBlock);
  put(1, kFfxBmpBlock);
  const BadBlkTable* list = m_bad_blks[s];
  for (uint32_t j = m_bad_blks_listed[s]; list != nullptr && j-- > 0;) {
    const uint32_t block = list[j].blk;
    if (block == x) {
      put(k, kFfxRbaBad);
      k += 1;
      x -= 1;
      b += 1;
    } else if (block == x - 1) {
      put(k, kFfxRbaBad);
      put(k + 1, kFfxRbaBad);
      k += 2;
      x -= 2;
      b += 2;
    } else {
      put(k, kFfxBmpBlock);
      put(k + 1, kFfxBmpBlock);
      a = x - 1;
      break;
    }
    a = x - 1;
    put(k, kFfxBmpBlock);
    put(k + 1, kFfxBmpBlock);
    if (a < m_dwRBAStartBlock || x < 1) return false;
  }
  *taken = b;
  *lower = a;
  return a >= m_dwRBAStartBlock && k + 1 < entries;
}

bool FfxBmpScheme::PlanBelowTop(uint32_t s, uint32_t taken, const bbm::ReplacementRule& rule,
                                uint32_t* map,
                                uint32_t (*entry)(const FfxBmpScheme&, uint32_t block)) {
  const uint32_t d = m_dev_blocks;
  bbm::ReservedAreaPlanner::Settings settings;
  // The pool: the RBA below the blocks the top walk took.
  settings.pool = {m_dwRBAStartBlock, d - taken - m_dwRBAStartBlock};
  settings.rule = &rule;
  m_planner.Configure(settings);
  if (!m_planner.PlanSocket(s)) return false;
  const BadBlkTable* list = m_bad_blks[s];
  uint32_t lowest = d - taken;  // the last block handed out, from the top
  for (uint32_t j = 0; j < m_bad_blks_listed[s]; ++j) {
    if (!m_planner.Replaces(list[j].blk)) continue;
    const uint32_t r = list[j].info;
    if (r < lowest) lowest = r;
    if (list[j].blk < m_dwRBAStartBlock) map[d - 1 - r] = entry(*this, list[j].blk);
  }
  // The RBA's bad blocks the walk passed over.
  const bbm::BadListView view = bbm::BadListView::OfSocket(*this, s);
  for (uint32_t blk = lowest; blk < d - taken; ++blk) {
    if (view.Contains(blk)) map[d - 1 - blk] = kFfxRbaBad;
  }
  return true;
}

void FfxBmpScheme::MapFromTop(uint32_t s, const bbm::ReplacementRule& rule,
                              uint32_t (*entry)(const FfxBmpScheme&, uint32_t block),
                              uint32_t rbaBlocks, uint32_t* map, bool* noSocketLeft) {
  RefillBuffers(s);
  for (uint32_t k = 0; k < MapEntries(); ++k) map[k] = kFfxFree;
  uint32_t taken = 2;
  uint32_t lower = m_dev_blocks - 2;
  const bool walked = TopWalk(s, map, &taken, &lower);
  m_dwBMPBlock[s] = lower;
  if (!walked || !PlanBelowTop(s, taken, rule, map, entry)) {
    FailWithLine(s, "Reserved block array too small, need:%d blocks on DUT%d \n",
                 m_bad_blks_listed[s], noSocketLeft);
    return;
  }
  CheckListFits(s, rbaBlocks, noSocketLeft);
}
