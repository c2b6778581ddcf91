// Scheme "Qualcomm Multiple Partition style" under ID 217: the scheme of
// ID 26 (BBMgr_QualcommMPF.h) whose special bad-block mark record is sized
// by the page's main area: 16 entries for 512 bytes, 64 for 2048 bytes, 224
// for 4096 bytes. Other main-area sizes are refused with 553.
#include "LM_Phapi.h"
#include "bbm/SpecialBBmark.h"
#include "bbm/partition/qmp_family.h"
#include "platform/ose.h"

namespace {

uint32_t EntriesByMainArea(const BadBlockMgr& scheme) {
  switch (scheme.m_dev_word_size * scheme.m_page_size) {
    case 512: return 16;
    case 2048: return 64;
    case 4096: return 224;
    default:
      scheme.RaiseError(LM_ERR_CONFIG,
                        "Page size not supported by the special bad block mark record.");
  }
}

}  // namespace

class BBMgr_Skip_MPF_OMAP : public BBMgr_QmpFamily {
 public:
  using BBMgr_QmpFamily::BBMgr_QmpFamily;

  void Initialize() override {
    static const MarkRecordRule kByMainArea = {&EntriesByMainArea, &SpecialBBmarkSetUserCodes};
    InitializeGapWalk(bbm::PARTITION_KEYS_QMP, kByMainArea);
  }
  using BBMgr_QmpFamily::BlockNumTranslate;
  bool BadBlocksReadNotify() override { return NotifyAndMap(bbm::kNotEnoughOnSkt); }
  ~BBMgr_Skip_MPF_OMAP() override { dbgprintf("BBMgr_Skip_MPF_OMAP: dtor\n"); }
};

namespace {
const int _BBDummy = RegisterBBScheme<BBMgr_Skip_MPF_OMAP, 217>("Qualcomm Multiple Partition style",
                                                                "BBMgr_Skip_MPF_OMAP");
}  // namespace
