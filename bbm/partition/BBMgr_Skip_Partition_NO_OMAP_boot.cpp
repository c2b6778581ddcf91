// Scheme "Skip with Partition style" under ID 149 (no OMAP boot): up to 16
// partitions given in pages, each filled by skipping its own bad blocks
// (smp_family.h). Only the reserve of each partition (last partition
// first, end block first) gets the no-data flag; the blocks outside the
// partitions keep the host's flags. One commit. No special bad-block mark
// record.
#include "bbm/partition/smp_family.h"
#include "platform/ose.h"

class BBMgr_SkipMPF_No_OMAP : public BBMgr_SmpFamily<bbm::kQmpPartitions> {
 public:
  using BBMgr_SmpFamily::BBMgr_SmpFamily;

  void Initialize() override {
    BadBlockMgr::Initialize();
    InitializeFamily(SMP_FLAGS_NO_OUTSIDE, nullptr);
  }
  using BBMgr_SmpFamily::BlockNumTranslate;
  bool BadBlocksReadNotify() override { return NotifyAndMap(); }
  ~BBMgr_SkipMPF_No_OMAP() override { dbgprintf("BBMgr_SkipMPF_No_OMAP: dtor\n"); }
};

namespace {
const int _BBDummy = RegisterBBScheme<BBMgr_SkipMPF_No_OMAP, 149>(
    "Skip with Partition style", "BBMgr_Skip_Partition_NO_OMAP_boot");
}  // namespace
