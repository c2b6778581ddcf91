#include "bbm/skip/pan_no_map_common.h"

#include <new>

#include "LM_Phapi.h"
#include "bbm/common/socket_fail.h"

namespace {
struct BootAreaRow {
  uint32_t pageWords;
  uint32_t pagesPerBlk;
  uint32_t bootBlocks;
  uint32_t replacementBlocks;
};

const BootAreaRow findNumBootBlocks[] = {
    {512, 32, 1024, 32},
    {2048, 64, 512, 32},
    {4096, 64, 256, 16},
};

bool Listed(const BadBlockMgr::BadBlkTable* list, uint32_t listed, uint32_t block,
            uint32_t* index) {
  for (uint32_t k = 0; k < listed; ++k) {
    if (list[k].blk == block) {
      *index = k;
      return true;
    }
  }
  return false;
}
}  // namespace

bool PanBootAreaFind(uint32_t pageWords, uint32_t pagesPerBlk, uint32_t* bootBlocks,
                     uint32_t* replacementBlocks) {
  for (const BootAreaRow& row : findNumBootBlocks) {
    if (row.pageWords == pageWords && row.pagesPerBlk == pagesPerBlk) {
      *bootBlocks = row.bootBlocks;
      *replacementBlocks = row.replacementBlocks;
      return true;
    }
  }
  return false;
}

bool PanBootMapBuild(const BadBlockMgr::BadBlkTable* list, uint32_t listed, uint32_t bootBlocks,
                     uint32_t replacementBlocks, uint32_t* map) {
  const uint32_t programmed = bootBlocks - replacementBlocks;
  for (uint32_t j = 0; j < bootBlocks; ++j) {
    map[j] = j;
    uint32_t k = 0;
    if (j >= programmed || !Listed(list, listed, j, &k)) continue;
    // The (k+1)-th block, downwards from N - 1, that is not listed bad: walk
    // the list from its top and step down over every bad block at or above
    // the candidate.
    uint32_t f = bootBlocks - 1 - k;
    for (uint32_t e = listed; e-- > 0;) {
      const uint32_t g = list[e].blk;
      if (f <= g && g < bootBlocks) {
        if (f == 0) return false;
        --f;
      }
    }
    if (f < programmed) return false;
    map[j] = f;
  }
  return true;
}

BBMgr_PanNoMapCommon::BBMgr_PanNoMapCommon(
    uint32_t dev_blocks, uint32_t image_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
    uint32_t page_size, uint32_t spare_size, FlashProgAPI* flashapi_p, uint8_t dev_width,
    uint32_t die_avail_start, uint32_t die_image_start, uint32_t die_avail_end,
    uint32_t die_image_end, uint32_t whole_avail_max, uint32_t bb_mark_offset)
    : BadBlockMgr(dev_blocks, image_blocks, pages_per_blk, blk_bad_max, page_size, spare_size,
                  flashapi_p, dev_width, die_avail_start, die_image_start, die_avail_end,
                  die_image_end, whole_avail_max, bb_mark_offset),
      m_num_boot_blocks(0),
      m_num_allowed_bb(0),
      m_boot_map{} {
  // A device smaller than its boot area would get replacement blocks that
  // do not exist: refused like a geometry the table does not know.
  if (!PanBootAreaFind(m_page_size, m_pages_per_blk, &m_num_boot_blocks, &m_num_allowed_bb) ||
      m_dev_blocks < m_num_boot_blocks) {
    RaiseError(LM_ERR_OUT_OF_RANGE, "Device with these parameters is not found in table");
  }
  for (uint32_t s = 0; s < kSockets; ++s) {
    m_boot_map[s] = new (std::nothrow) uint32_t[m_num_boot_blocks];
    if (m_boot_map[s] == nullptr) {
      FreeMaps();
      RaiseError(LM_ERR_CONFIG, "Allocation of boot area map failed");
    }
    PanBootMapBuild(nullptr, 0, m_num_boot_blocks, m_num_allowed_bb, m_boot_map[s]);
  }
}

BBMgr_PanNoMapCommon::~BBMgr_PanNoMapCommon() { FreeMaps(); }

void BBMgr_PanNoMapCommon::FreeMaps() {
  for (uint32_t s = 0; s < kSockets; ++s) {
    delete[] m_boot_map[s];
    m_boot_map[s] = nullptr;
  }
}

void BBMgr_PanNoMapCommon::Initialize() {
  BadBlockMgr::Initialize();
  NoDataFlagsSet();
}

void BBMgr_PanNoMapCommon::NoDataFlagsSet() {
  for (uint32_t b = m_num_boot_blocks - m_num_allowed_bb; b < m_dev_blocks; ++b) {
    m_flashapi_p->BlockFlagSet(1, b, 0);
  }
}

void BBMgr_PanNoMapCommon::BlockNumTranslate(uint32_t logBlock, uint32_t phys[4]) {
  if (logBlock >= m_num_boot_blocks) RaiseError(LM_ERR_OUT_OF_RANGE, nullptr);
  for (uint32_t s = 0; s < kSockets; ++s) phys[s] = m_boot_map[s][logBlock];
}

uint32_t BBMgr_PanNoMapCommon::NumBlocksProgGet() {
  const uint32_t programmed = m_num_boot_blocks - m_num_allowed_bb;
  return m_image_blocks < programmed ? m_image_blocks : programmed;
}

bool BBMgr_PanNoMapCommon::BadBlocksReadNotify() {
  bool result = BadBlockMgr::BadBlocksReadNotify();
  for (uint32_t s = 0; s < kSockets; ++s) {
    char text[96];
    if (LimitExceeded(s, text, sizeof text)) {
      if (bbm::FailSocketWithLine(*this, s, text)) result = true;
    }
    if (!PanBootMapBuild(m_bad_blks[s], m_bad_blks_listed[s], m_num_boot_blocks,
                         m_num_allowed_bb, m_boot_map[s])) {
      RaiseError(LM_ERR_OUT_OF_RANGE, "Too many bad blocks in Device");
    }
  }
  return result;
}
