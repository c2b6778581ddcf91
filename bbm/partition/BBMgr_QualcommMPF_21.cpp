// Scheme "Qualcomm Multiple Partition v2.1" (ID 115): partitions in block
// numbers and an image whose data begin at a block offset (qmp21_family.h);
// the mark record takes "BB Mark position" halved into a word entry on a
// 16-bit bus.
#include "bbm/partition/qmp21_family.h"
#include "platform/ose.h"

class BBMgr_QualcommMPF_21 : public BBMgr_Qmp21Family {
 public:
  using BBMgr_Qmp21Family::BBMgr_Qmp21Family;

  void Initialize() override { InitializeFamily({false, true}); }
  using BBMgr_Qmp21Family::BlockNumTranslate;
  bool BadBlocksReadNotify() override { return NotifyAndMap(bbm::PartitionMapRules()); }
  ~BBMgr_QualcommMPF_21() override { dbgprintf("BBMgr_QualcommMPF_21: dtor\n"); }
};

namespace {
const int _BBDummy = RegisterBBScheme<BBMgr_QualcommMPF_21, 115>("Qualcomm Multiple Partition v2.1",
                                                                 "BBMgr_QualcommMPF_21");
}  // namespace
