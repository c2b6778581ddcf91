// Scheme "Qualcomm MSM EFS Skip" (ID 43): the EFS-area placement
// (efs_family.h) with the padding placed on the good blocks after the
// boot/code partition, below D; the padding blocks that find no room there
// (always the last ones) stay unplaced and are named to the host with
// BlockFlagSet (0, block, 0) at every rebuild. A socket fails when more of
// its bad blocks lie at or below D than the padding holds.
#include "bbm/partition/efs_family.h"
#include "platform/ose.h"

class BBMgr_QualcommSkipEFS : public BBMgr_EfsFamily {
 public:
  using BBMgr_EfsFamily::BBMgr_EfsFamily;

  using BBMgr_EfsFamily::BlockNumTranslate;
  bool BadBlocksReadNotify() override { return NotifyAndMap(EFS_CHECK_BELOW_START, true); }
  ~BBMgr_QualcommSkipEFS() override { dbgprintf("BBMgr_QualcommSkipEFS: dtor\n"); }
};

namespace {
const int _BBDummy = RegisterBBScheme<BBMgr_QualcommSkipEFS, 43>("Qualcomm MSM EFS Skip",
                                                                 "BBMgr_QualcommSkipEFS");
}  // namespace
