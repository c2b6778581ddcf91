#include "bbm/partition/BBMgr_GenericMPF.h"

#include "bbm/SpecialBBmark.h"
#include "bbm/common/block_flags.h"
#include "platform/ose.h"

namespace {

constexpr uint32_t kEntries = 9;

uint32_t Entries(const BadBlockMgr&) { return kEntries; }

void FixedCodes(BadBlockMgr& scheme, uint16_t* record, uint32_t) {
  static const SpecialBBmarkEntry kBus8[] = {
      {0, BBMARK_CODE_LOW_AND}, {5, BBMARK_CODE_LOW_AND}, {6, BBMARK_CODE_END}, {0xFFFF, 0}};
  static const SpecialBBmarkEntry kBus16[] = {
      {0, BBMARK_CODE_WORD_AND}, {5, BBMARK_CODE_WORD_AND}, {6, BBMARK_CODE_END}, {0xFFFF, 0}};
  SpecialBBmarkSetFixed(scheme, record, kBus8, kBus16);
}

}  // namespace

void BBMgr_GenericMPF::Initialize() {
  static const MarkRecordRule kFixed = {&Entries, &FixedCodes};
  // The per-block flags make no assumption on order; the maps refuse
  // overlaps all the same.
  ReadPartitions(bbm::PARTITION_KEYS_QMP);
  PartitionDataFlags(m_flashapi_p, Partitions(), m_dev_blocks, this);
  CheckLayout(false);
  AllocMapsAndRecord(kFixed);
}

bool BBMgr_GenericMPF::BadBlocksReadNotify() { return NotifyAndMap(bbm::kNotEnoughOnDut); }

bool BBMgr_GenericMPF::HasSpecialBBmark() { return m_page_size <= 512; }

BBMgr_GenericMPF::~BBMgr_GenericMPF() { dbgprintf("BBMgr_GenericMPF: dtor\n"); }

namespace {
const int _BBDummy =
    RegisterBBScheme<BBMgr_GenericMPF, 116>("Generic Multiple Partition", "BBMgr_GenericMPF");
}  // namespace
