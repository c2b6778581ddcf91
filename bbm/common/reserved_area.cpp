#include "bbm/common/reserved_area.h"

#include "bbm/common/block_flags.h"

namespace bbm {

ReplacementCursor::ReplacementCursor(const BadBlockMgr::BadBlkTable* list, uint32_t listed,
                                     BlockSpan pool, ReplaceOrder order)
    : m_list(list, listed),
      m_order(order),
      m_next(order == ReplaceOrder::kTopDown ? pool.first + pool.count - 1 : pool.first),
      m_left(pool.count) {}

bool ReplacementCursor::Take(uint32_t* block) {
  while (m_left > 0) {
    const uint32_t candidate = m_next;
    m_next = m_order == ReplaceOrder::kTopDown ? m_next - 1 : m_next + 1;
    --m_left;
    if (!m_list.Contains(candidate)) {
      *block = candidate;
      return true;
    }
  }
  return false;
}

void ReservedAreaPlanner::SetNoDataFlags() const {
  const BlockSpan& run = m_settings.no_data;
  FlashProgAPI* api = m_scheme.m_flashapi_p;
  if (!m_settings.erase_no_data) {
    if (run.count > 0) BlockFlagsSetRange(api, run.first, run.first + run.count - 1, 0);
    return;
  }
  for (uint32_t k = 0; k < run.count; ++k) {
    api->BlockFlagSet(0, run.first + k, 1);
    api->BlockFlagSet(1, run.first + k, 0);
  }
}

void ReservedAreaPlanner::CommitNoDataFlags() const {
  SetNoDataFlags();
  m_scheme.m_flashapi_p->BlockFlagsCommit();
}

void ReservedAreaPlanner::Forget() {
  for (uint32_t s = 0; s < BadBlockMgr::kSockets; ++s) {
    m_planned[s] = false;
    m_failed[s] = false;
  }
}

bool ReservedAreaPlanner::PlanSocket(uint32_t s) { return PlanSocket(s, m_settings.pool); }

bool ReservedAreaPlanner::PlanSocket(uint32_t s, BlockSpan poolSpan) {
  m_planned[s] = false;
  BadBlockMgr::BadBlkTable* list = m_scheme.m_bad_blks[s];
  const uint32_t listed = list == nullptr ? 0 : m_scheme.m_bad_blks_listed[s];
  ReplacementCursor pool(list, listed, poolSpan, m_settings.order);
  bool fits = true;
  for (uint32_t j = 0; j < listed && fits; ++j) {
    if (!Replaces(list[j].blk)) {
      list[j].info = list[j].blk;
    } else {
      fits = pool.Take(&list[j].info);
    }
  }
  m_stop[s] = pool.Next();
  m_planned[s] = fits;
  return fits;
}

bool ReservedAreaPlanner::FailSocket(uint32_t s, const char* line) {
  m_planned[s] = false;
  m_failed[s] = true;
  return FailSocketWithLine(m_scheme, s, line);
}

uint32_t ReservedAreaPlanner::Translate(uint32_t s, uint32_t block) const {
  if (!Planned(s)) return block;
  const BadBlockMgr::BadBlkTable* list = m_scheme.m_bad_blks[s];
  for (uint32_t j = 0; j < m_scheme.m_bad_blks_listed[s]; ++j) {
    if (list[j].blk == block) return list[j].info;
  }
  return block;
}

bool FailSocketWithLine(const BadBlockMgr& scheme, uint32_t s, const char* line) {
  scheme.EventLog(line);
  return scheme.m_flashapi_p->SocketFail(6, 1u << s, 0, 1) == 0;
}

}  // namespace bbm
