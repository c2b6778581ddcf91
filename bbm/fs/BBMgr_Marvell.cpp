// Scheme "Marvell File System" (ID 105): up to 16 partitions at fixed
// block ranges ("QMP Partition 1 Start" .. "QMP Partition 16 Length", all
// mandatory). Inside each partition the image's blocks skip the socket's
// bad blocks from the partition's first block on (bbm/common/partition_map.h,
// the "on DUT" form of the not-enough line); the blocks between one
// partition's data and the next partition's start, and behind the data of
// the last used partition, are not programmed from the image. The flags
// are given from the last partition down with one commit at the end, and
// no tail behind a used partition 16. The scheme writes no table; it hands
// the engine the fixed 9-entry special bad-block mark record (codes at
// spare words 0 and 5).
//
// A partition end at or above the device's block count is refused when the
// keys are read: the map of such a partition would reach past the device.
#include "bbm/common/block_flags.h"
#include "bbm/partition/qmp_family.h"
#include "platform/ose.h"

class BBMgr_Marvell : public BBMgr_QmpFamily {
 public:
  using BBMgr_QmpFamily::BBMgr_QmpFamily;

  void Initialize() override {
    ReadPartitions(bbm::PARTITION_KEYS_QMP);
    const bbm::PartitionSet set = Partitions();
    for (uint32_t p = 0; p < kParts; ++p) bbm::PartitionEndCheckStrict(*this, set, p);
    CheckLayout(true);
    PartitionGapFlags(m_flashapi_p, set, m_dev_blocks, m_gap_blocks, GAP_FLAGS_ONE_COMMIT);
    AllocMapsAndRecord(kFixedCodes9);
  }
  using BBMgr_QmpFamily::BlockNumTranslate;
  bool BadBlocksReadNotify() override { return NotifyAndMap(bbm::kNotEnoughOnDut); }
  ~BBMgr_Marvell() override { dbgprintf("BBMgr_Marvell: dtor\n"); }
};

namespace {
const int _BBDummy =
    RegisterBBScheme<BBMgr_Marvell, 105>("Marvell File System", "BBMgr_Marvell");
}  // namespace
