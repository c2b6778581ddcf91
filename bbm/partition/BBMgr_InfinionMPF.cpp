// Scheme "Infinion Multiple Partitions style" (ID 136): the Qualcomm
// multiple-partition placement and flags (BBMgr_QualcommMPF.h) over the keys
// "IMP Partition 1 Start" .. "IMP Partition 16 Length", with the "on DUT"
// form of the not-enough line and a fixed special bad-block mark record of
// 55 entries, handed to the engine on large-page devices only:
//
//   8-bit bus:  entry 0 = 3, entries 52 and 53 = 3, entry 54 = 15 (end)
//   16-bit bus: entry 0 = 1, entries 26 and 27 = 1, entry 28 = 15 (end)
#include "bbm/SpecialBBmark.h"
#include "bbm/partition/qmp_family.h"
#include "platform/ose.h"

namespace {

constexpr uint32_t kEntries = 55;

uint32_t Entries(const BadBlockMgr&) { return kEntries; }

void FixedCodes(BadBlockMgr& scheme, uint16_t* record, uint32_t) {
  static const SpecialBBmarkEntry kBus8[] = {
      {0, BBMARK_CODE_LOW_AND}, {52, BBMARK_CODE_LOW_AND}, {53, BBMARK_CODE_LOW_AND},
      {54, BBMARK_CODE_END}, {0xFFFF, 0}};
  static const SpecialBBmarkEntry kBus16[] = {
      {0, BBMARK_CODE_WORD_AND}, {26, BBMARK_CODE_WORD_AND}, {27, BBMARK_CODE_WORD_AND},
      {28, BBMARK_CODE_END}, {0xFFFF, 0}};
  SpecialBBmarkSetFixed(scheme, record, kBus8, kBus16);
}

}  // namespace

class BBMgr_InfinionMPF : public BBMgr_QmpFamily {
 public:
  using BBMgr_QmpFamily::BBMgr_QmpFamily;

  void Initialize() override {
    static const MarkRecordRule kFixed = {&Entries, &FixedCodes};
    InitializeGapWalk(bbm::PARTITION_KEYS_IMP, kFixed);
  }
  using BBMgr_QmpFamily::BlockNumTranslate;
  bool BadBlocksReadNotify() override { return NotifyAndMap(bbm::kNotEnoughOnDut); }
  bool HasSpecialBBmark() override { return m_page_size > 512; }
  ~BBMgr_InfinionMPF() override { dbgprintf("BBMgr_InfinionMPF: dtor\n"); }
};

namespace {
const int _BBDummy = RegisterBBScheme<BBMgr_InfinionMPF, 136>(
    "Infinion Multiple Partitions style", "BBMgr_InfinionMPF");
}  // namespace
