#include "bbm/partition/BBMgr_GenericMPF.h"

#include "bbm/common/block_flags.h"
#include "platform/ose.h"

void BBMgr_GenericMPF::Initialize() {
  // The per-block flags make no assumption on order; the maps refuse
  // overlaps all the same.
  ReadPartitions(bbm::PARTITION_KEYS_QMP);
  PartitionDataFlags(m_flashapi_p, Partitions(), m_dev_blocks, this);
  CheckLayout(false);
  AllocMapsAndRecord(kFixedCodes9);
}

bool BBMgr_GenericMPF::BadBlocksReadNotify() { return NotifyAndMap(bbm::kNotEnoughOnDut); }

bool BBMgr_GenericMPF::HasSpecialBBmark() { return m_page_size <= 512; }

BBMgr_GenericMPF::~BBMgr_GenericMPF() { dbgprintf("BBMgr_GenericMPF: dtor\n"); }

namespace {
const int _BBDummy =
    RegisterBBScheme<BBMgr_GenericMPF, 116>("Generic Multiple Partition", "BBMgr_GenericMPF");
}  // namespace
