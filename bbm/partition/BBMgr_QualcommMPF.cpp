#include "bbm/partition/BBMgr_QualcommMPF.h"

#include "platform/ose.h"

void BBMgr_QualcommMPF::Initialize() {
  InitializeGapWalk(bbm::PARTITION_KEYS_QMP, kUserCodesBySpare);
}

bool BBMgr_QualcommMPF::BadBlocksReadNotify() { return NotifyAndMap(bbm::kNotEnoughOnSkt); }

BBMgr_QualcommMPF::~BBMgr_QualcommMPF() { dbgprintf("BBMgr_QualcommMPF: dtor\n"); }

namespace {
const int _BBDummy = RegisterBBScheme<BBMgr_QualcommMPF, 26>("Qualcomm Multiple Partition style",
                                                             "BBMgr_QualcommMPF");
}  // namespace
