// Scheme "Harman Multiple Partition style" (ID 190): the Qualcomm
// multiple-partition placement and flags (BBMgr_QualcommMPF.h) with a fixed
// 64-entry special bad-block mark record and the "on DUT" form of the
// not-enough line.
#include "bbm/partition/qmp_family.h"
#include "platform/ose.h"

class BBMgr_HarmanMPF : public BBMgr_QmpFamily {
 public:
  using BBMgr_QmpFamily::BBMgr_QmpFamily;

  void Initialize() override {
    InitializeGapWalk(bbm::PARTITION_KEYS_QMP, kUserCodes64);
  }
  using BBMgr_QmpFamily::BlockNumTranslate;
  bool BadBlocksReadNotify() override { return NotifyAndMap(bbm::kNotEnoughOnDut); }
  ~BBMgr_HarmanMPF() override { dbgprintf("BBMgr_HarmanMPF: dtor\n"); }
};

namespace {
const int _BBDummy = RegisterBBScheme<BBMgr_HarmanMPF, 190>("Harman Multiple Partition style",
                                                            "BBMgr_HarmanMPF");
}  // namespace
