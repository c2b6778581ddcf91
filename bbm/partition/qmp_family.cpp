#include "bbm/partition/qmp_family.h"

#include "bbm/SpecialBBmark.h"
#include "bbm/common/block_flags.h"

namespace {

uint32_t EntriesBySpare(const BadBlockMgr& scheme) {
  return scheme.m_spare_size * scheme.m_dev_word_size;
}

uint32_t Entries64(const BadBlockMgr&) { return 64; }

uint32_t Entries9(const BadBlockMgr&) { return 9; }

void FixedCodes(BadBlockMgr& scheme, uint16_t* record, uint32_t) {
  static const SpecialBBmarkEntry kBus8[] = {
      {0, BBMARK_CODE_LOW_AND}, {5, BBMARK_CODE_LOW_AND}, {6, BBMARK_CODE_END}, {0xFFFF, 0}};
  static const SpecialBBmarkEntry kBus16[] = {
      {0, BBMARK_CODE_WORD_AND}, {5, BBMARK_CODE_WORD_AND}, {6, BBMARK_CODE_END}, {0xFFFF, 0}};
  SpecialBBmarkSetFixed(scheme, record, kBus8, kBus16);
}

}  // namespace

const BBMgr_QmpFamily::MarkRecordRule BBMgr_QmpFamily::kUserCodesBySpare = {
    &EntriesBySpare, &SpecialBBmarkSetUserCodes};
const BBMgr_QmpFamily::MarkRecordRule BBMgr_QmpFamily::kUserCodes64 = {
    &Entries64, &SpecialBBmarkSetUserCodes};
const BBMgr_QmpFamily::MarkRecordRule BBMgr_QmpFamily::kFixedCodes9 = {&Entries9, &FixedCodes};

void BBMgr_QmpFamily::BlockNumTranslate(uint32_t logBlock, uint32_t phys[4]) {
  bbm::PartitionMapsTranslate(*this, m_block_map, logBlock, phys);
}

uint32_t BBMgr_QmpFamily::NumBlocksProgGet() { return m_dev_blocks; }
bool BBMgr_QmpFamily::HasSpecialBBmark() { return true; }
uint16_t* BBMgr_QmpFamily::GetSpecialBBmark() { return m_special_bb_mark; }

BBMgr_QmpFamily::~BBMgr_QmpFamily() {
  bbm::PartitionMapsFree(*this, m_block_map);
  HostFree(m_special_bb_mark);
}

bbm::PartitionSet BBMgr_QmpFamily::Partitions() {
  return {m_part_start, m_part_end, m_part_length, m_part_size, kParts};
}

void BBMgr_QmpFamily::ReadPartitions(bbm::PARTITION_KEYS_E keys) {
  BadBlockMgr::Initialize();
  if (keys == bbm::PARTITION_KEYS_QMP) {
    for (uint32_t p = 0; p < kParts; ++p) {
      m_sf_part_length[p] = bbm::QmpKeyNames(bbm::PARTITION_FIELD_LENGTH)[p];
      m_sf_part_start[p] = bbm::QmpKeyNames(bbm::PARTITION_FIELD_START)[p];
      m_sf_part_end[p] = bbm::QmpKeyNames(bbm::PARTITION_FIELD_END)[p];
    }
  }
  bbm::PartitionKeyRule rule;
  rule.keys = keys;
  const bbm::PartitionSet set = Partitions();
  bbm::PartitionSetRead(*this, set, rule);
}

void BBMgr_QmpFamily::CheckLayout(bool contiguous) {
  bbm::PartitionSetCheckLayout(*this, Partitions(), contiguous);
}

void BBMgr_QmpFamily::InitializeGapWalk(bbm::PARTITION_KEYS_E keys, const MarkRecordRule& rule) {
  ReadPartitions(keys);
  CheckLayout(true);
  PartitionGapFlags(m_flashapi_p, Partitions(), m_dev_blocks, m_gap_blocks);
  AllocMapsAndRecord(rule);
}

void BBMgr_QmpFamily::AllocMapsAndRecord(const MarkRecordRule& rule) {
  bbm::PartitionMapsAndRecordAlloc(*this, m_block_map, &m_special_bb_mark, rule);
}

bool BBMgr_QmpFamily::NotifyAndMap(const char* notEnough) {
  bbm::PartitionMapRules rules;
  rules.notEnough = notEnough;
  return bbm::PartitionNotifyAndBuild(*this, Partitions(), m_block_map, &m_part_bad[0][0], kParts,
                                      rules);
}
