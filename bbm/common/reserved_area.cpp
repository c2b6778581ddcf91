#include "bbm/common/reserved_area.h"

#include "bbm/common/block_flags.h"

namespace bbm {

ReplacementCursor::ReplacementCursor(const BadBlockMgr::BadBlkTable* list, uint32_t listed,
                                     BlockSpan pool, ReplaceOrder order, BlockSpan claimed)
    : m_list(list, listed),
      m_order(order),
      m_claimed(claimed),
      m_next(order == ReplaceOrder::kTopDown ? pool.first + pool.count - 1 : pool.first),
      m_left(pool.count) {}

bool ReplacementCursor::Take(uint32_t* block) {
  while (m_left > 0) {
    const uint32_t candidate = m_next;
    m_next = m_order == ReplaceOrder::kTopDown ? m_next - 1 : m_next + 1;
    --m_left;
    if (!m_list.Contains(candidate) && !m_claimed.Contains(candidate)) {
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

bool ReservedAreaPlanner::Replaces(uint32_t block) const {
  if (m_settings.rule == nullptr) return block < m_settings.keep_from;
  const ReplaceEnd end = m_settings.rule->EndOf(block);
  return end == ReplaceEnd::kTop || end == ReplaceEnd::kBottom;
}

uint32_t ReservedAreaPlanner::Own(uint32_t s, ReplaceEnd end, uint32_t k) const {
  if (s >= BadBlockMgr::kSockets || k >= kMaxOwnPerEnd) return 0xFFFFFFFFu;
  if (end == ReplaceEnd::kTop) return m_own_top[s][k];
  if (end == ReplaceEnd::kBottom) return m_own_bottom[s][k];
  return 0xFFFFFFFFu;
}

bool ReservedAreaPlanner::PlanSocket(uint32_t s) { return PlanSocket(s, m_settings.pool); }

bool ReservedAreaPlanner::PlanSocket(uint32_t s, BlockSpan poolSpan) {
  m_planned[s] = false;
  if (m_settings.rule != nullptr) return PlanBothEnds(s, poolSpan);
  BadBlockMgr::BadBlkTable* list = m_scheme.m_bad_blks[s];
  const uint32_t listed = list == nullptr ? 0 : m_scheme.m_bad_blks_listed[s];
  ReplacementCursor pool(list, listed, poolSpan, m_settings.order, m_settings.claimed);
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

bool ReservedAreaPlanner::PlanBothEnds(uint32_t s, BlockSpan poolSpan) {
  BadBlockMgr::BadBlkTable* list = m_scheme.m_bad_blks[s];
  const uint32_t listed = list == nullptr ? 0 : m_scheme.m_bad_blks_listed[s];
  ReplacementCursor top(list, listed, poolSpan, ReplaceOrder::kTopDown, m_settings.claimed);
  ReplacementCursor bottom(list, listed, poolSpan, ReplaceOrder::kBottomUp,
                           m_settings.claimed);
  const uint32_t ownTop = m_settings.own_top < kMaxOwnPerEnd ? m_settings.own_top : kMaxOwnPerEnd;
  const uint32_t ownBottom =
      m_settings.own_bottom < kMaxOwnPerEnd ? m_settings.own_bottom : kMaxOwnPerEnd;
  for (uint32_t k = 0; k < ownTop; ++k) {
    if (!top.Take(&m_own_top[s][k])) return false;
  }
  for (uint32_t k = 0; k < ownBottom; ++k) {
    if (!bottom.Take(&m_own_bottom[s][k])) return false;
  }
  for (uint32_t j = 0; j < listed; ++j) {
    switch (m_settings.rule->EndOf(list[j].blk)) {
      case ReplaceEnd::kTop:
        if (!top.Take(&list[j].info)) return false;
        break;
      case ReplaceEnd::kBottom:
        if (!bottom.Take(&list[j].info)) return false;
        break;
      case ReplaceEnd::kKeep:
      case ReplaceEnd::kNone:
        list[j].info = list[j].blk;
        break;
    }
  }
  // The runs met when the blocks walked upward and downward overlap.
  const uint32_t count = poolSpan.count;
  if ((count - top.Left()) + (count - bottom.Left()) > count) return false;
  m_planned[s] = true;
  return true;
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

}  // namespace bbm
