#include "bbm/partition/qmp21_family.h"

#include <initializer_list>

#include "LM_Phapi.h"
#include "bbm/SpecialBBmark.h"
#include "bbm/common/block_flags.h"

namespace {

uint32_t Entries64(const BadBlockMgr&) { return 64; }

// The record's codes from "BB Mark position" (bytes into the spare area).
void MarkPositionCodes(BadBlockMgr& scheme, uint16_t* record, uint32_t entries, bool halve) {
  const uint32_t pre = scheme.m_page_size == 512 && scheme.m_dev_word_size == 1 ? 5 : 0;
  uint32_t pos = pre;
  scheme.SFValueGetOptional("BB Mark position", &pos);
  uint16_t code = BBMARK_CODE_LOW_AND;
  uint32_t entry = pos;
  if (scheme.m_dev_word_size == 2) {
    code = BBMARK_CODE_WORD_AND;
    if (halve) entry = pos / 2;
  } else if (scheme.m_dev_word_size != 1) {
    scheme.RaiseError(LM_ERR_CONFIG, kSpecialBBmarkWidthError);
  }
  if (entry + 1 >= entries || entry >= scheme.m_spare_size) {
    scheme.RaiseError(LM_ERR_CONFIG, "BB Mark position is out of range.");
  }
  record[pre] = code;
  record[entry] = code;
}

void HalvedPositionCodes(BadBlockMgr& scheme, uint16_t* record, uint32_t entries) {
  MarkPositionCodes(scheme, record, entries, true);
}

void EntryPositionCodes(BadBlockMgr& scheme, uint16_t* record, uint32_t entries) {
  MarkPositionCodes(scheme, record, entries, false);
}

}  // namespace

void BBMgr_Qmp21Family::BlockNumTranslate(uint32_t logBlock, uint32_t phys[4]) {
  bbm::PartitionMapsTranslate(*this, m_block_map, logBlock, phys);
}

uint32_t BBMgr_Qmp21Family::NumBlocksProgGet() { return m_dev_blocks; }
bool BBMgr_Qmp21Family::HasSpecialBBmark() { return true; }
uint16_t* BBMgr_Qmp21Family::GetSpecialBBmark() { return m_special_bb_mark; }

BBMgr_Qmp21Family::~BBMgr_Qmp21Family() {
  FreeArrays();
  bbm::PartitionMapsFree(*this, m_block_map);
  HostFree(m_special_bb_mark);
}

void BBMgr_Qmp21Family::FreeArrays() {
  for (uint32_t** array : {&m_part_start, &m_part_end, &m_part_length, &m_part_size, &m_part_bad}) {
    delete[] * array;
    *array = nullptr;
  }
}

bbm::PartitionSet BBMgr_Qmp21Family::Partitions() {
  return {m_part_start, m_part_end, m_part_length, m_part_size, m_part_count};
}

void BBMgr_Qmp21Family::ReadCountAndOffset() {
  SFValueGetPrivate("QMP Max Partitions", &m_part_count, __LINE__, __FILE__);
  if (m_part_count == 0) RaiseError(LM_ERR_CONFIG, "Image Error: Number of Partitions set to 0.");
  // Every partition takes at least one block.
  if (m_part_count > m_dev_blocks) RaiseError(LM_ERR_CONFIG, "Partition Number is invalid value.");
  SFValueGetPrivate("QMP Data Offset", &m_data_offset, __LINE__, __FILE__);
  FreeArrays();
  m_part_start = new uint32_t[m_part_count]();
  m_part_end = new uint32_t[m_part_count]();
  m_part_length = new uint32_t[m_part_count]();
  m_part_size = new uint32_t[m_part_count]();
  m_part_bad = new uint32_t[kSockets * m_part_count]();
  const uint32_t unitsPerBlock = m_pages_per_blk * (m_page_size + m_spare_size);
  if (unitsPerBlock == 0 || m_data_offset % unitsPerBlock != 0) {
    RaiseError(LM_ERR_CONFIG, "This algorithm only supports data beginning at a block offset.");
  }
  m_data_offset_blocks = m_data_offset / unitsPerBlock;
  if (m_data_offset_blocks > m_dev_blocks) {
    RaiseError(LM_ERR_CONFIG, "QMP Data Offset exceeds device size.");
  }
}

void BBMgr_Qmp21Family::CheckWindows(const Variant& variant) {
  const bbm::PartitionSet set = Partitions();
  if (variant.firstInPlace && !set.Used(0)) {
    RaiseError(LM_ERR_CONFIG, "QMP Partition 0 must be used.");
  }
  for (uint32_t p = 0; p < set.count; ++p) {
    if (!set.Used(p) || set.length[p] == 0) continue;
    // The window's last block, start + off + length - 1, stays inside the
    // walk (below the end block for a partition kept in place).
    const uint64_t windowEnd =
        static_cast<uint64_t>(set.start[p]) + m_data_offset_blocks + set.length[p] - 1;
    const uint64_t limit =
        static_cast<uint64_t>(set.end[p]) - (variant.firstInPlace && p == 0 ? 1 : 0);
    if (set.end[p] < set.start[p] || windowEnd > limit) {
      RaiseError(LM_ERR_CONFIG, "Partition data window exceeds the partition.");
    }
  }
}

void BBMgr_Qmp21Family::InitializeFamily(const Variant& variant) {
  BadBlockMgr::Initialize();
  ReadCountAndOffset();
  bbm::PartitionKeyRule rule;
  rule.keys = bbm::PARTITION_KEYS_QMP0;
  bbm::PartitionSetRead(*this, Partitions(), rule);
  CheckWindows(variant);
  PartitionWindowFlags(m_flashapi_p, Partitions(), m_dev_blocks, m_data_offset_blocks);
  static const bbm::MarkRecordRule kHalved = {&Entries64, &HalvedPositionCodes};
  static const bbm::MarkRecordRule kEntry = {&Entries64, &EntryPositionCodes};
  bbm::PartitionMapsAndRecordAlloc(*this, m_block_map, &m_special_bb_mark,
                                   variant.halveMarkPosition ? kHalved : kEntry);
}

bool BBMgr_Qmp21Family::NotifyAndMap(bbm::PartitionMapRules rules) {
  rules.notEnough = bbm::kNotEnoughOnDut;
  rules.candidateBack = m_data_offset_blocks;
  return bbm::PartitionNotifyAndBuild(*this, Partitions(), m_block_map, m_part_bad, m_part_count,
                                      rules);
}
