#include "bbm/partition/smp_family.h"

#include "bbm/SpecialBBmark.h"

namespace {

uint32_t Entries64(const BadBlockMgr&) { return 64; }

}  // namespace

template <uint32_t N>
const bbm::MarkRecordRule BBMgr_SmpFamily<N>::kUserCodes64 = {&Entries64,
                                                              &SpecialBBmarkSetUserCodes};

template <uint32_t N>
void BBMgr_SmpFamily<N>::BlockNumTranslate(uint32_t logBlock, uint32_t phys[4]) {
  bbm::PartitionMapsTranslate(*this, m_block_map, logBlock, phys);
}

template <uint32_t N>
uint32_t BBMgr_SmpFamily<N>::NumBlocksProgGet() {
  return m_dev_blocks;
}

template <uint32_t N>
BBMgr_SmpFamily<N>::~BBMgr_SmpFamily() {
  bbm::PartitionMapsFree(*this, m_block_map);
  HostFree(m_special_bb_mark);
}

template <uint32_t N>
bbm::PartitionSet BBMgr_SmpFamily<N>::Partitions() {
  return {m_part_start, m_part_end, m_part_length, m_part_size, m_part_count};
}

template <uint32_t N>
void BBMgr_SmpFamily<N>::ReadPartitions(uint32_t least) {
  m_sf_part_count = bbm::PartitionCountKeyName(bbm::PARTITION_KEYS_SMP);
  for (uint32_t p = 0; p < kParts; ++p) {
    m_sf_part_length[p] = bbm::SmpKeyNames(bbm::PARTITION_FIELD_LENGTH)[p];
    m_sf_part_start[p] = bbm::SmpKeyNames(bbm::PARTITION_FIELD_START)[p];
    m_sf_part_end[p] = bbm::SmpKeyNames(bbm::PARTITION_FIELD_END)[p];
  }
  m_part_count = bbm::PartitionCountRead(*this, bbm::PARTITION_KEYS_SMP, least, kParts);
  bbm::PartitionKeyRule rule;
  rule.keys = bbm::PARTITION_KEYS_SMP;
  rule.unit = m_pages_per_blk;
  bbm::PartitionSetRead(*this, Partitions(), rule);
}

template <uint32_t N>
void BBMgr_SmpFamily<N>::CheckLayout() {
  bbm::PartitionSetCheckLayout(*this, Partitions(), false);
}

template <uint32_t N>
void BBMgr_SmpFamily<N>::InitializeFamily(SMP_FLAGS_E form, const bbm::MarkRecordRule* record) {
  ReadPartitions();
  CheckLayout();
  PartitionReserveFlags(m_flashapi_p, Partitions(), m_dev_blocks, form, m_part_reserve);
  if (record != nullptr) {
    bbm::PartitionMapsAndRecordAlloc(*this, m_block_map, &m_special_bb_mark, *record);
  } else {
    bbm::PartitionMapsAlloc(*this, m_block_map);
  }
}

template <uint32_t N>
bool BBMgr_SmpFamily<N>::NotifyAndMap(bbm::PartitionMapRules rules) {
  rules.notEnough = bbm::kNotEnoughOnDut;
  return bbm::PartitionNotifyAndBuild(*this, Partitions(), m_block_map, &m_part_bad[0][0], kParts,
                                      rules);
}

template class BBMgr_SmpFamily<bbm::kQmpPartitions>;
template class BBMgr_SmpFamily<bbm::kSmpPartitions>;
