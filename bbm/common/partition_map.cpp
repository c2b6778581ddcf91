#include "bbm/common/partition_map.h"

#include <cstdio>

#include "LM_Phapi.h"

namespace bbm {

const char* const kNotEnoughOnSkt = "Not enough blocks in partition %d on SKT %d \n";
const char* const kNotEnoughOnDut = "Not enough blocks in partition %d on DUT%d \n";

namespace {

uint32_t Stored(const PartitionMapRules& rules, uint32_t candidate) {
  return rules.transform != nullptr ? rules.transform(candidate, rules.transformContext)
                                    : candidate;
}

// Counts the partition's bad blocks and fails the socket when they exceed
// its spare blocks; true when the host answered 0.
bool CountAndCheck(BadBlockMgr& scheme, const PartitionSet& set, uint32_t p, uint32_t s,
                   const BadListView& list, uint32_t* bad, const PartitionMapRules& rules) {
  *bad = list.CountInRange(set.start[p], set.end[p]);
  const uint32_t limit = rules.maxBad != nullptr ? rules.maxBad[p] : set.size[p] - set.length[p];
  if (*bad <= limit) return false;
  char line[96];
  snprintf(line, sizeof line, rules.notEnough, static_cast<int>(p),
           static_cast<int>(BadBlockMgr::SocketNumChange(s + 1)));
  scheme.EventLog(line);
  return scheme.m_flashapi_p->SocketFail(6, 1u << s, 0, 1) == 0;
}

void Walk(BadBlockMgr& scheme, const PartitionSet& set, uint32_t p, const BadListView& list,
          uint32_t* map, const PartitionMapRules& rules) {
  const uint32_t end = set.end[p];
  if (end >= scheme.m_dev_blocks) scheme.RaiseError(LM_ERR_ASSERT, rules.endAssert);
  const uint32_t first = set.start[p] - (rules.logicalBack != nullptr ? rules.logicalBack[p] : 0);
  if (static_cast<int32_t>(first) < 0) scheme.RaiseError(LM_ERR_ASSERT, rules.startAssert);
  uint32_t candidate = set.start[p] - rules.candidateBack;
  for (uint32_t L = first; L <= end; ++L) {
    if (L >= rules.pairFirst && L < rules.pairLast && L < end) {
      while (list.Contains(candidate) || list.Contains(candidate + 1)) candidate += 2;
      map[L] = Stored(rules, candidate);
      map[L + 1] = Stored(rules, candidate + 1);
      candidate += 2;
      ++L;
      continue;
    }
    candidate = list.NextGood(candidate);
    map[L] = Stored(rules, candidate);
    ++candidate;
  }
}

// The last partition in identity mode; true when the host answered 0.
bool TableSearch(BadBlockMgr& scheme, const PartitionSet& set, uint32_t p, uint32_t s,
                 const BadListView& list, uint32_t* map, uint32_t bad,
                 const PartitionMapRules& rules) {
  const uint32_t start = set.start[p];
  const uint32_t end = set.end[p];
  for (uint32_t b = start; b <= end && b < scheme.m_dev_blocks; ++b) map[b] = b;
  const uint32_t skt = BadBlockMgr::SocketNumChange(s + 1);
  char line[96];
  const uint32_t table = start < end ? list.PrevGood(end) : kPartUnused;
  if (table == kPartUnused || table < start) {
    snprintf(line, sizeof line, rules.tooMany, static_cast<int>(bad), static_cast<int>(p),
             static_cast<int>(skt));
    scheme.EventLog(line);
    return scheme.m_flashapi_p->SocketFail(6, 1u << s, bad, 0x4444) == 0;
  }
  const uint32_t logical = rules.tableBlock;
  if (logical >= scheme.m_dev_blocks) scheme.RaiseError(LM_ERR_ASSERT, rules.endAssert);
  const uint32_t former = map[logical];
  map[logical] = table;
  if (table == logical) return false;
  snprintf(line, sizeof line, rules.tableMoved, static_cast<int>(skt), static_cast<int>(table));
  scheme.EventLog(line);
  if (static_cast<uint64_t>(table) < set.DataEnd(p)) {
    snprintf(line, sizeof line, rules.notEnough, static_cast<int>(p), static_cast<int>(skt));
    scheme.EventLog(line);
    return scheme.m_flashapi_p->SocketFail(6, 1u << s, 0, 1) == 0;
  }
  map[table] = former;
  return false;
}

uint32_t LastUsed(const PartitionSet& set) {
  uint32_t last = kPartUnused;
  for (uint32_t p = 0; p < set.count; ++p) {
    if (set.Used(p)) last = p;
  }
  return last;
}

}  // namespace

void PartitionMapsAlloc(BadBlockMgr& scheme, uint32_t* maps[4]) {
  for (uint32_t s = 0; s < BadBlockMgr::kSockets; ++s) {
    if (maps[s] != nullptr) continue;
    if (scheme.m_dev_blocks > 0x3FFFFFFFu) {
      scheme.RaiseError(LM_ERR_CONFIG, "No enough memory for partition block map");
    }
    maps[s] = static_cast<uint32_t*>(
        scheme.HostAllocOrRaise(scheme.m_dev_blocks * 4, "partition block map"));
    for (uint32_t b = 0; b < scheme.m_dev_blocks; ++b) maps[s][b] = kPartUnused;
  }
}

void PartitionMapsFree(BadBlockMgr& scheme, uint32_t* maps[4]) {
  for (uint32_t s = 0; s < BadBlockMgr::kSockets; ++s) scheme.HostFree(maps[s]);
}

bool PartitionMapsBuild(BadBlockMgr& scheme, const PartitionSet& set, uint32_t* const maps[4],
                        uint32_t* partBad, uint32_t stride, const PartitionMapRules& rules) {
  bool noSocketLeft = false;
  for (uint32_t s = 0; s < BadBlockMgr::kSockets; ++s) {
    uint32_t* map = maps[s];
    for (uint32_t b = 0; b < scheme.m_dev_blocks; ++b) {
      map[b] = rules.fill == MAP_FILL_IDENTITY ? b : kPartUnused;
    }
    uint32_t* bad = partBad + s * stride;
    for (uint32_t p = 0; p < set.count; ++p) bad[p] = 0;
    const BadListView list =
        rules.lists != nullptr ? rules.lists[s] : BadListView::OfSocket(scheme, s);
    const uint32_t last = rules.lastIdentity ? LastUsed(set) : kPartUnused;
    for (uint32_t p = 0; p < set.count; ++p) {
      if (!set.Used(p)) continue;
      if (CountAndCheck(scheme, set, p, s, list, &bad[p], rules)) noSocketLeft = true;
      if (p == last) {
        if (TableSearch(scheme, set, p, s, list, map, bad[p], rules)) noSocketLeft = true;
      } else {
        Walk(scheme, set, p, list, map, rules);
      }
    }
  }
  return noSocketLeft;
}

void PartitionMapsTranslate(const BadBlockMgr& scheme, uint32_t* const maps[4], uint32_t logical,
                            uint32_t phys[4]) {
  if (maps[0] == nullptr) scheme.RaiseError(LM_ERR_ASSERT, "not intialized");
  if (logical >= scheme.m_dev_blocks) scheme.RaiseError(LM_ERR_OUT_OF_RANGE, nullptr);
  for (uint32_t s = 0; s < BadBlockMgr::kSockets; ++s) phys[s] = maps[s][logical];
}

}  // namespace bbm
