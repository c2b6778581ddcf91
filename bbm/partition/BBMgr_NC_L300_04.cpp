// Scheme "NComputing L300 0.4" (ID 182): the offset-image partition scheme
// of ID 115 (qmp21_family.h) with three differences:
//   - partition 0 is kept in place: its logical blocks start .. end - 1 go
//     to the blocks off below them, unmapped where that block is bad, its
//     end block is unmapped and its bad blocks are not counted; it must be
//     used, and its data window must end below its end block;
//   - block 7 must be good: for each further used partition, a socket that
//     lists block 7 logs "Block#7 is bad on DUT%d" and is failed;
//   - the mark record takes "BB Mark position" as the entry itself on a
//     16-bit bus.
#include "bbm/partition/qmp21_family.h"
#include "platform/ose.h"

class BBMgr_NC_L300_04 : public BBMgr_Qmp21Family {
 public:
  using BBMgr_Qmp21Family::BBMgr_Qmp21Family;

  void Initialize() override { InitializeFamily({true, false}); }
  using BBMgr_Qmp21Family::BlockNumTranslate;
  bool BadBlocksReadNotify() override {
    bbm::PartitionMapRules rules;
    rules.firstInPlace = true;
    rules.requiredGood = 7;
    rules.requiredGoodLine = "Block#7 is bad on DUT%d \n";
    return NotifyAndMap(rules);
  }
  ~BBMgr_NC_L300_04() override { dbgprintf("BBMgr_NC_L300_04: dtor\n"); }
};

namespace {
const int _BBDummy =
    RegisterBBScheme<BBMgr_NC_L300_04, 182>("NComputing L300 0.4", "BBMgr_NC_L300_04");
}  // namespace
