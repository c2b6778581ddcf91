// Free pages: pages of the image whose data is all 0xFF need not be
// programmed, since an erased page reads the same.
//
// The engine keeps two tables for the life of the engine, both for the
// image's blocks only: a bitmap with one bit per image page (bit index =
// block x pages per block + page, least significant bit first) that is set
// once a page was seen free, and per image block the first page of its
// trailing run of free pages (0xFFFF: nothing to skip). "Skip Free Pages"
// skips every page of the bitmap; "Skip Last Free Space" only the trailing
// run; with both on, the bitmap decides.
#include "LM_Phapi.h"
#include "stdnand/StdNand.h"

uint32_t g_StdNandLastFreePageBlock = 0;

bool StdNand::PageFreeBit(uint32_t block, uint32_t page) const {
  const uint32_t index = block * m_PagesPerBlock + page;
  return (m_pPageFreeStatus[index / 8] >> (index % 8)) & 1u;
}

// Analyses the pages of one block of the window. Blocks lower than the
// last one analysed keep what an earlier run learned.
int StdNand::CheckBlockFreePages(ImagePageInfo& info, uint32_t b) {
  if (b < g_StdNandLastFreePageBlock) {
    ++g_StdNandLastFreePageBlock;
    return 1;
  }
  g_StdNandLastFreePageBlock = b;
  if (!m_bSkipFreePages && !m_bSkipLastFreeSpace) return 1;
  if (b >= m_ImageBlocks || m_pPageFreeStatus == nullptr) return 1;

  for (uint32_t p = 0; p < m_PagesPerBlock; ++p) {
    const uint32_t n = m_bb_mgr_p->NumWordsProgPerPageGet(b, p);
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_IMAGE;
    unsigned char* data[4] = {nullptr, nullptr, nullptr, nullptr};
    m_bb_mgr_p->PageDataGet(b, p, mode, data, info);
    if (mode == BadBlockMgr::DATA_MODE_IMAGE && data[0] != nullptr) {
      CheckPageFree(data[0], b, p, static_cast<uint16_t>(n));
    }
  }
  if (m_bSkipLastFreeSpace && m_pBlockLastFreeSpaceBgnPage != nullptr) {
    for (uint32_t p = m_PagesPerBlock; p-- > 0;) {
      if (!PageFreeBit(b, p)) break;
      m_pBlockLastFreeSpaceBgnPage[b] = static_cast<uint16_t>(p);
    }
  }
  return 1;
}

bool StdNand::CheckPageFree(const uint8_t* data, uint32_t b, uint32_t p, uint16_t words) {
  if (!m_bSkipFreePages && !m_bSkipLastFreeSpace) return true;
  if (b >= m_ImageBlocks || p >= m_PagesPerBlock || m_pPageFreeStatus == nullptr) return true;
  const uint32_t bytes = (static_cast<uint32_t>(words) * (m_DataWidth / 8u)) & 0xFFFFu;
  for (uint32_t i = 0; i < bytes; ++i) {
    if (data[i] != 0xFF) return true;
  }
  const uint32_t index = b * m_PagesPerBlock + p;
  m_pPageFreeStatus[index / 8] = static_cast<uint8_t>(m_pPageFreeStatus[index / 8] | 1u << (index % 8));
  return true;
}

bool StdNand::SkipPageAsFree(uint32_t b, uint32_t p) {
  if (b >= m_ImageBlocks) return false;
  if (m_bSkipFreePages) return m_pPageFreeStatus != nullptr && PageFreeBit(b, p);
  if (m_bSkipLastFreeSpace) {
    return m_pBlockLastFreeSpaceBgnPage != nullptr && p >= m_pBlockLastFreeSpaceBgnPage[b];
  }
  return false;
}
