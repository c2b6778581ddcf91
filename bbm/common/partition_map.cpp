#include "bbm/common/partition_map.h"

#include <cstdio>

#include "LM_Phapi.h"
#include "bbm/SpecialBBmark.h"
#include "bbm/common/reserved_area.h"

namespace bbm {

const char* const kNotEnoughOnSkt = "Not enough blocks in partition %d on SKT %d \n";
const char* const kNotEnoughOnDut = "Not enough blocks in partition %d on DUT%d \n";

namespace {

uint32_t Stored(const PartitionMapRules& rules, uint32_t candidate) {
  return rules.transform != nullptr ? rules.transform(candidate, rules.transformContext)
                                    : candidate;
}

// The not-enough line of partition p on socket s, and the socket failed.
bool FailPartition(BadBlockMgr& scheme, const PartitionMapRules& rules, uint32_t p, uint32_t s) {
  char line[96];
  snprintf(line, sizeof line, rules.notEnough, static_cast<int>(p),
           static_cast<int>(BadBlockMgr::SocketNumChange(s + 1)));
  return FailSocketWithLine(scheme, s, line);
}

// Partition 0 of a firstInPlace walk: its blocks never move. Its end block
// is not mapped, so an end up to the device end passes; one past it is the
// walk's end assertion (the map has no entry there).
void MapInPlace(BadBlockMgr& scheme, const PartitionSet& set, const BadListView& list,
                uint32_t* map, const PartitionMapRules& rules) {
  if (set.end[0] > scheme.m_dev_blocks) scheme.RaiseError(LM_ERR_ASSERT, rules.endAssert);
  for (uint32_t L = set.start[0]; L < set.end[0]; ++L) {
    if (L < rules.candidateBack) continue;
    const uint32_t phys = L - rules.candidateBack;
    map[L] = list.Contains(phys) ? kPartUnused : Stored(rules, phys);
  }
}

void Walk(BadBlockMgr& scheme, const PartitionSet& set, uint32_t p, const BadListView& list,
          uint32_t* map, const PartitionMapRules& rules) {
  const uint32_t end = set.end[p];
  if (end >= scheme.m_dev_blocks) scheme.RaiseError(LM_ERR_ASSERT, rules.endAssert);
  const uint32_t first = set.start[p] - (rules.logicalBack != nullptr ? rules.logicalBack[p] : 0);
  if (static_cast<int32_t>(first) < 0) scheme.RaiseError(LM_ERR_ASSERT, rules.startAssert);
  const int64_t start = set.start[p];
  int64_t candidate = start - static_cast<int64_t>(rules.candidateBack);
  for (uint32_t L = first; L <= end; ++L) {
    if (L >= rules.pairFirst && L < rules.pairLast && L < end) {
      while (list.Contains(static_cast<uint32_t>(candidate)) ||
             list.Contains(static_cast<uint32_t>(candidate + 1))) {
        candidate += 2;
      }
      map[L] = Stored(rules, static_cast<uint32_t>(candidate));
      map[L + 1] = Stored(rules, static_cast<uint32_t>(candidate + 1));
      candidate += 2;
      ++L;
      continue;
    }
    // Below the start a candidate is taken as it comes; below block 0 it
    // is none.
    if (candidate >= start) candidate = list.NextGood(static_cast<uint32_t>(candidate));
    map[L] = candidate < 0 ? kPartUnused : Stored(rules, static_cast<uint32_t>(candidate));
    ++candidate;
  }
}

// The fit test: partition p's last data block maps inside what its data
// may reach.
bool Fits(const PartitionSet& set, uint32_t p, const uint32_t* map,
          const PartitionMapRules& rules) {
  if (set.length[p] == 0) return true;
  const uint64_t first =
      static_cast<uint64_t>(set.start[p]) - (rules.logicalBack != nullptr ? rules.logicalBack[p] : 0);
  const uint64_t last = first + set.length[p] - 1;
  if (last > set.end[p]) return false;
  const uint32_t limit = rules.fitEnd != nullptr ? rules.fitEnd[p] : set.end[p];
  return map[last] != kPartUnused && map[last] <= limit;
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
  if (static_cast<uint64_t>(table) < set.DataEnd(p)) return FailPartition(scheme, rules, p, s);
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

// One socket's map; true when a SocketFail answer said no socket is left.
bool BuildSocket(BadBlockMgr& scheme, const PartitionSet& set, uint32_t s, uint32_t* map,
                 uint32_t* bad, const PartitionMapRules& rules) {
  for (uint32_t b = 0; b < scheme.m_dev_blocks; ++b) {
    map[b] = rules.fill == MAP_FILL_IDENTITY ? b : kPartUnused;
  }
  for (uint32_t p = 0; p < set.count; ++p) bad[p] = 0;
  const BadListView list =
      rules.lists != nullptr ? rules.lists[s] : BadListView::OfSocket(scheme, s);
  bool noSocketLeft = false;
  const uint32_t last = rules.lastIdentity ? LastUsed(set) : kPartUnused;
  for (uint32_t p = 0; p < set.count; ++p) {
    if (!set.Used(p)) continue;
    if (p == 0 && rules.firstInPlace) {
      MapInPlace(scheme, set, list, map, rules);
      continue;
    }
    bad[p] = list.CountInRange(set.start[p], set.end[p]);
    const uint32_t limit = rules.maxBad != nullptr ? rules.maxBad[p] : set.size[p] - set.length[p];
    const bool shortOfBlocks = bad[p] > limit;
    if (shortOfBlocks && FailPartition(scheme, rules, p, s)) noSocketLeft = true;
    if (rules.requiredGood != kPartUnused && list.Contains(rules.requiredGood)) {
      char line[96];
      snprintf(line, sizeof line, rules.requiredGoodLine,
               static_cast<int>(BadBlockMgr::SocketNumChange(s + 1)));
      if (FailSocketWithLine(scheme, s, line)) noSocketLeft = true;
    }
    if (p == last) {
      if (TableSearch(scheme, set, p, s, list, map, bad[p], rules)) noSocketLeft = true;
      continue;
    }
    Walk(scheme, set, p, list, map, rules);
    if (rules.fitCheck && !shortOfBlocks && !Fits(set, p, map, rules) && FailPartition(scheme, rules, p, s)) {
      noSocketLeft = true;
    }
  }
  return noSocketLeft;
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

void PartitionMapsAndRecordAlloc(BadBlockMgr& scheme, uint32_t* maps[4], uint16_t** record,
                                 const MarkRecordRule& rule) {
  PartitionMapsAlloc(scheme, maps);
  if (*record != nullptr) return;
  const uint32_t entries = rule.entries(scheme);
  *record = SpecialBBmarkAlloc(scheme, entries);
  rule.fill(scheme, *record, entries);
}

bool PartitionMapsBuild(BadBlockMgr& scheme, const PartitionSet& set, uint32_t* const maps[4],
                        uint32_t* partBad, uint32_t stride, const PartitionMapRules& rules) {
  bool noSocketLeft = false;
  for (uint32_t s = 0; s < BadBlockMgr::kSockets; ++s) {
    if (BuildSocket(scheme, set, s, maps[s], partBad + s * stride, rules)) noSocketLeft = true;
  }
  return noSocketLeft;
}

bool PartitionNotifyAndBuild(BadBlockMgr& scheme, const PartitionSet& set,
                             uint32_t* const maps[4], uint32_t* partBad, uint32_t stride,
                             const PartitionMapRules& rules) {
  if (scheme.BadBlockMgr::BadBlocksReadNotify()) return true;
  return PartitionMapsBuild(scheme, set, maps, partBad, stride, rules);
}

void PartitionMapsTranslate(const BadBlockMgr& scheme, uint32_t* const maps[4], uint32_t logical,
                            uint32_t phys[4]) {
  if (maps[0] == nullptr) scheme.RaiseError(LM_ERR_ASSERT, "not intialized");
  if (logical >= scheme.m_dev_blocks) scheme.RaiseError(LM_ERR_OUT_OF_RANGE, nullptr);
  for (uint32_t s = 0; s < BadBlockMgr::kSockets; ++s) phys[s] = maps[s][logical];
}

}  // namespace bbm
