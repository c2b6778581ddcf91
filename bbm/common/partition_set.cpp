#include "bbm/common/partition_set.h"

#include <cstdio>

#include "LM_Phapi.h"

namespace bbm {

namespace {

const char* const kFieldNames[] = {"Start", "End", "Length"};

// The fixed key names of a family, built once; the texts stay valid for
// the module's life.
template <PARTITION_KEYS_E Keys, uint32_t Count>
const char* const* FixedKeyNames(PARTITION_FIELD_E field) {
  static char text[3][Count][32];
  static const char* names[3][Count];
  static bool built = false;
  if (!built) {
    for (uint32_t f = 0; f < 3; ++f) {
      for (uint32_t p = 0; p < Count; ++p) {
        names[f][p] = PartitionKeyName(Keys, p, static_cast<PARTITION_FIELD_E>(f), text[f][p],
                                       sizeof text[f][p]);
      }
    }
    built = true;
  }
  return names[field <= PARTITION_FIELD_LENGTH ? field : PARTITION_FIELD_LENGTH];
}

}  // namespace

const char* const* QmpKeyNames(PARTITION_FIELD_E field) {
  return FixedKeyNames<PARTITION_KEYS_QMP, kQmpPartitions>(field);
}

const char* const* SmpKeyNames(PARTITION_FIELD_E field) {
  return FixedKeyNames<PARTITION_KEYS_SMP, kSmpPartitions>(field);
}

const char* PartitionKeyName(PARTITION_KEYS_E keys, uint32_t p, PARTITION_FIELD_E field, char* buf,
                             size_t cap) {
  const char* prefix = keys == PARTITION_KEYS_IMP   ? "IMP"
                       : keys == PARTITION_KEYS_SMP ? "SMP"
                                                    : "QMP";
  const unsigned number = keys == PARTITION_KEYS_QMP0 ? p : p + 1;
  snprintf(buf, cap, "%s Partition %u %s", prefix, number, kFieldNames[field]);
  return buf;
}

const char* PartitionCountKeyName(PARTITION_KEYS_E keys) {
  return keys == PARTITION_KEYS_SMP ? "SMP Partition Number" : nullptr;
}

uint32_t PartitionCountRead(BadBlockMgr& scheme, PARTITION_KEYS_E keys, uint32_t min,
                            uint32_t max, uint32_t line, const char* file) {
  const char* name = PartitionCountKeyName(keys);
  if (name == nullptr) scheme.RaiseError(LM_ERR_ASSERT, "assert failed: countKey", line, file);
  uint32_t count = 0;
  scheme.SFValueGetPrivate(name, &count, static_cast<uint16_t>(line), file);
  if (count < min || count > max) {
    scheme.RaiseError(LM_ERR_CONFIG, "Partition Number is invalid value.", line, file);
  }
  return count;
}

void PartitionRead(BadBlockMgr& scheme, const PartitionSet& set, uint32_t p,
                   const PartitionKeyRule& rule, uint32_t line, const char* file) {
  uint32_t* const targets[] = {&set.start[p], &set.end[p], &set.length[p]};
  const uint32_t defaults[] = {rule.defaultStart, rule.defaultEnd, rule.defaultLength};
  for (uint32_t f = PARTITION_FIELD_START; f <= PARTITION_FIELD_LENGTH; ++f) {
    char name[48];
    PartitionKeyName(rule.keys, p, static_cast<PARTITION_FIELD_E>(f), name, sizeof name);
    if (rule.mandatory) {
      scheme.SFValueGetPrivate(name, targets[f], static_cast<uint16_t>(line), file);
    } else {
      *targets[f] = defaults[f];
      scheme.SFValueGetOptional(name, targets[f]);
    }
  }
  if (rule.unit > 1) {
    const uint32_t unit = rule.unit;
    set.start[p] /= unit;
    set.end[p] = rule.endIsLastUnit ? (set.end[p] + 1) / unit - 1 : set.end[p] / unit;
    set.length[p] = set.length[p] / unit + (set.length[p] % unit != 0 ? 1 : 0);
  }
  set.size[p] = set.end[p] - set.start[p] + 1;
}

void PartitionEndCheck(BadBlockMgr& scheme, const PartitionSet& set, uint32_t p) {
  if (set.end[p] != kPartUnused && set.end[p] > scheme.m_dev_blocks) {
    scheme.RaiseError(LM_ERR_CONFIG, "Partition End Address exceeds device size.");
  }
}

void PartitionEndCheckStrict(BadBlockMgr& scheme, const PartitionSet& set, uint32_t p) {
  if (set.end[p] != kPartUnused && set.end[p] >= scheme.m_dev_blocks) {
    scheme.RaiseError(LM_ERR_CONFIG, "Partition End Address exceeds device size.");
  }
}

void PartitionBoundsCheck(BadBlockMgr& scheme, const PartitionSet& set, uint32_t p) {
  if (!set.Used(p)) return;
  if (set.end[p] == kPartUnused) {
    scheme.RaiseError(LM_ERR_CONFIG, "Partition End Address exceeds device size.");
  }
  if (set.end[p] < set.start[p]) {
    scheme.RaiseError(LM_ERR_CONFIG, "Partition Start address exceeds end address.");
  }
  if (set.length[p] > set.end[p] - set.start[p] + 1) {
    scheme.RaiseError(LM_ERR_CONFIG, "Partition Length exceeds partition size.");
  }
}

void PartitionSetRead(BadBlockMgr& scheme, const PartitionSet& set, const PartitionKeyRule& rule,
                      uint32_t line, const char* file) {
  for (uint32_t p = 0; p < set.count; ++p) {
    PartitionRead(scheme, set, p, rule, line, file);
    PartitionEndCheck(scheme, set, p);
  }
}

void PartitionDataRangeCheck(BadBlockMgr& scheme, const PartitionSet& set, uint32_t p) {
  const uint32_t start = set.start[p];
  if (static_cast<int32_t>(start) < 0 || start > scheme.m_dev_blocks) {
    scheme.RaiseError(LM_ERR_CONFIG, "Partition Start Address is invalid value.");
  }
  // The sum is taken without wrapping: a length that wraps it back into
  // the device would flag blocks up to the top of the 32-bit range.
  const uint64_t end = set.DataEnd(p);
  if (static_cast<int32_t>(static_cast<uint32_t>(end)) < 0 || end > scheme.m_dev_blocks) {
    scheme.RaiseError(LM_ERR_CONFIG, "Partition Length is invalid value.");
  }
}

void PartitionSetCheckLayout(BadBlockMgr& scheme, const PartitionSet& set, bool contiguous) {
  bool havePrevious = false;
  uint32_t previousEnd = 0;
  for (uint32_t p = 0; p < set.count; ++p) {
    if (!set.Used(p)) continue;
    if (contiguous && p > 0 && !set.Used(p - 1)) {
      scheme.RaiseError(LM_ERR_CONFIG, "Partition used after an unused partition.");
    }
    if (set.end[p] < set.start[p]) {
      scheme.RaiseError(LM_ERR_CONFIG, "Partition Start address exceeds end address.");
    }
    if (set.length[p] > set.size[p]) {
      scheme.RaiseError(LM_ERR_CONFIG, "Partition Length exceeds partition size.");
    }
    if (set.DataEnd(p) > scheme.m_dev_blocks) {
      scheme.RaiseError(LM_ERR_CONFIG, "Partition Length is invalid value.");
    }
    if (havePrevious && set.start[p] <= previousEnd) {
      scheme.RaiseError(LM_ERR_CONFIG, "Partition overlap.");
    }
    havePrevious = true;
    previousEnd = set.end[p];
  }
}

}  // namespace bbm
