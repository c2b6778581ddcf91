// Scheme "Skip with Partition style" (ID 66): up to 28 partitions given in
// pages, each filled by skipping its own bad blocks (smp_family.h).
//
// No-data flags: the reserve of each partition from the last down to the
// first (end block first), then every block outside the partitions in
// increasing order, then one commit. The special bad-block mark record has
// 64 entries with the codes of the user's mark features ("Special BB Mark
// Valid", "Bad Block Marker Offset", "Bad Block Mark Masks").
#include "bbm/partition/smp_family.h"
#include "platform/ose.h"

class BBMgr_SkipMPF : public BBMgr_SmpFamily<bbm::kSmpPartitions> {
 public:
  using BBMgr_SmpFamily::BBMgr_SmpFamily;

  void Initialize() override {
    BadBlockMgr::Initialize();
    InitializeFamily(SMP_FLAGS_ALL, &kUserCodes64);
  }
  using BBMgr_SmpFamily::BlockNumTranslate;
  bool BadBlocksReadNotify() override { return NotifyAndMap(); }
  bool HasSpecialBBmark() override { return true; }
  uint16_t* GetSpecialBBmark() override { return m_special_bb_mark; }
  ~BBMgr_SkipMPF() override { dbgprintf("BBMgr_SkipMPF: dtor\n"); }
};

namespace {
const int _BBDummy =
    RegisterBBScheme<BBMgr_SkipMPF, 66>("Skip with Partition style", "BBMgr_Skip_Partition");
}  // namespace
