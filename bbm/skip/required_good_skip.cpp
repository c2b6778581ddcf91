#include "bbm/skip/required_good_skip.h"

#include "LM_Phapi.h"
#include "platform/ose.h"

BBMgr_RequiredGoodSkip::~BBMgr_RequiredGoodSkip() = default;

void BBMgr_RequiredGoodSkip::Initialize() {
  BadBlockMgr::Initialize();
  LargePageOnly();
}

int BBMgr_RequiredGoodSkip::ReportBadBlock(uint16_t sktMask, uint32_t block) {
  if (!m_initialized) RaiseError(LM_ERR_ASSERT, "not intialized");
  int result = 0;
  const bool inRange = block >= m_good_area_start && block - m_good_area_start < m_good_area_size;
  for (uint32_t i = 0; i < kSockets; ++i) {
    if ((sktMask & (1u << i)) == 0) continue;
    if (inRange) {
      dbgprintf(
          "%s::ReportBadBlock() ERROR:  badblk#%d found within the block#%d~#%d is not "
          "allowed\n",
          SchemeClassName(), static_cast<int>(block), static_cast<int>(m_good_area_start),
          static_cast<int>(m_good_area_start + m_good_area_size - 1));
      if (m_flashapi_p->SocketFail(6, 1u << i, block * 4096u + 2048u, 0) == 0) result = 1;
      continue;
    }
    ++m_bad_blks_found[i];
    if (m_bad_blks_listed[i] <= m_blk_bad_max) {
      m_bad_blks[i][m_bad_blks_listed[i]].blk = block;
      ++m_bad_blks_listed[i];
    }
  }
  return result;
}
