// Scheme "Skip with Partition V21 style" (ID 215): the scheme of ID 66
// (BBMgr_Skip_Partition.cpp: 28 partitions in pages, reserve and outside
// flags, the user's mark record) with a special range of logical blocks,
// "SWP: Special Range Start Block" .. "SWP: Special Range End Block" (block
// numbers, presets 509 and 3708, an even number of blocks), placed in pairs
// on two adjacent good blocks when one partition holds the whole range. A
// pair skipped for one bad block gives up its good block too, which the
// bad-block count does not see: a partition whose last data block then
// lands past its end fails the socket with the not-enough line as well.
#include "LM_Phapi.h"
#include "bbm/partition/smp_family.h"
#include "platform/ose.h"

class BBMgr_SkipMPF_V21 : public BBMgr_SmpFamily<bbm::kSmpPartitions> {
 public:
  using BBMgr_SmpFamily::BBMgr_SmpFamily;

  void Initialize() override {
    BadBlockMgr::Initialize();
    m_special_start = 509;
    m_special_end = 3708;
    SFValueGetOptional("SWP: Special Range Start Block", &m_special_start);
    SFValueGetOptional("SWP: Special Range End Block", &m_special_end);
    if (((m_special_end - m_special_start + 1) & 1u) != 0) {
      RaiseError(LM_ERR_CONFIG, "The special Range must have even number of blocks!");
    }
    ReadPartitions();
    CheckLayout();
    PartitionReserveFlags(m_flashapi_p, Partitions(), m_dev_blocks, SMP_FLAGS_ALL, m_part_reserve);
    bbm::PartitionMapsAndRecordAlloc(*this, m_block_map, &m_special_bb_mark, kUserCodes64);
  }
  using BBMgr_SmpFamily::BlockNumTranslate;
  bool BadBlocksReadNotify() override {
    bbm::PartitionMapRules rules;
    rules.fitCheck = true;
    for (uint32_t p = 0; p < m_part_count; ++p) {
      if (m_part_start[p] <= m_special_start && m_special_end <= m_part_end[p]) {
        rules.pairFirst = m_special_start;
        rules.pairLast = m_special_end;
      }
    }
    return NotifyAndMap(rules);
  }
  bool HasSpecialBBmark() override { return true; }
  uint16_t* GetSpecialBBmark() override { return m_special_bb_mark; }
  ~BBMgr_SkipMPF_V21() override { dbgprintf("BBMgr_SkipMPF_V21: dtor\n"); }

  uint32_t m_special_start = 509;  // first logical block of the special range
  uint32_t m_special_end = 3708;   // last, inclusive
};

namespace {
const int _BBDummy = RegisterBBScheme<BBMgr_SkipMPF_V21, 215>("Skip with Partition V21 style",
                                                              "BBMgr_Skip_Partition_V21");
}  // namespace
