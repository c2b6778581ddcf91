// Scheme "BroadCom XOR Remapping" (ID 86): the block-number partitions of
// ID 26 (qmp_family.h: 16 partitions, gap flags, per-socket maps) laid out
// in a remapped block numbering. Remapped block c lives in the physical
// block whose main-area byte address is (c x B + S) XOR 0x1FC00000, B being
// the main-area bytes of a block and S a start offset by the device's
// main-area size M: 0x18000000 up to 128 MiB, 0x10000000 up to 256 MiB, 0
// above. Below 512 MiB of main area this reverses the order of the 4 MiB
// chunks of the device (on this device: c XOR 2032).
//
// After every bad-block detection each socket's bad blocks are converted
// into remapped numbers and sorted (host memory, m_blk_bad_max entries),
// and the partitions are walked among remapped blocks: partition p's k-th
// data block goes behind the k-th remapped block from its start that no
// converted bad block holds. A socket short of blocks logs "Not enough
// blocks in partition %d on DUT%d" and is failed. A used partition that
// starts past the first 512 MiB of addresses (0x20000000 / B blocks) is
// refused with 553. No special bad-block mark record.
#include <algorithm>

#include "LM_Phapi.h"
#include "bbm/common/bad_list.h"
#include "bbm/common/block_flags.h"
#include "bbm/partition/qmp_family.h"
#include "platform/ose.h"

class BBMgr_BH200_Broadcom : public BBMgr_QmpFamily {
 public:
  using BBMgr_QmpFamily::BBMgr_QmpFamily;

  static constexpr uint32_t kXorMask = 0x1FC00000u;

  void Initialize() override {
    ReadPartitions(bbm::PARTITION_KEYS_QMP);
    CheckLayout(true);
    for (uint32_t p = 0; p < kParts; ++p) {
      if (IsPartitionUsed(p) && m_part_start[p] >= 0x20000000u / BlockBytes()) {
        RaiseError(LM_ERR_CONFIG, "Partition Start Address is beyond the remapped range.");
      }
    }
    m_dwStartOffset = StartOffset();
    dbgprintf("m_dev_blocks = %d, m_dwStartOffset = 0x%4X\n", static_cast<int>(m_dev_blocks),
              static_cast<unsigned>(m_dwStartOffset));
    PartitionGapFlags(m_flashapi_p, Partitions(), m_dev_blocks, m_gap_blocks);
    bbm::PartitionMapsAlloc(*this, m_block_map);
    const uint32_t entries = m_blk_bad_max > 0 ? m_blk_bad_max : 1;
    for (uint32_t s = 0; s < kSockets; ++s) {
      if (m_remapped_bad[s] != nullptr) continue;
      m_remapped_bad[s] =
          static_cast<uint32_t*>(HostAllocOrRaise(entries * 4, "remapped bad block list"));
    }
  }
  using BBMgr_QmpFamily::BlockNumTranslate;
  bool BadBlocksReadNotify() override {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    m_dwStartOffset = StartOffset();
    bbm::BadListView lists[kSockets];
    for (uint32_t s = 0; s < kSockets; ++s) {
      const uint32_t n = std::min(m_bad_blks_listed[s], m_blk_bad_max);
      for (uint32_t i = 0; i < n; ++i) m_remapped_bad[s][i] = Remapped(m_bad_blks[s][i].blk);
      std::sort(m_remapped_bad[s], m_remapped_bad[s] + n);
      lists[s] = bbm::BadListView::OfBlocks(m_remapped_bad[s], n);
    }
    bbm::PartitionMapRules rules;
    rules.notEnough = bbm::kNotEnoughOnDut;
    rules.transform = &PhysicalOf;
    rules.transformContext = this;
    rules.lists = lists;
    return bbm::PartitionMapsBuild(*this, Partitions(), m_block_map, &m_part_bad[0][0], kParts,
                                   rules);
  }
  bool HasSpecialBBmark() override { return false; }
  uint16_t* GetSpecialBBmark() override { return nullptr; }
  ~BBMgr_BH200_Broadcom() override {
    dbgprintf("BBMgr_BH200_Broadcom: dtor\n");
    for (uint32_t s = 0; s < kSockets; ++s) HostFree(m_remapped_bad[s]);
  }

  uint32_t* m_remapped_bad[kSockets] = {};  // host memory, m_blk_bad_max entries each
  uint32_t m_dwStartOffset = 0;

  // Main-area bytes of one block.
  uint32_t BlockBytes() const { return m_page_size * m_dev_word_size * m_pages_per_blk; }
  // S by the device's main-area size (32-bit product).
  uint32_t StartOffset() const {
    const uint32_t M = BlockBytes() * m_dev_blocks;
    if (M <= 0x08000000u) return 0x18000000u;
    if (M <= 0x10000000u) return 0x10000000u;
    return 0;
  }
  uint32_t Remapped(uint32_t physical) const {
    return (((physical * BlockBytes()) ^ kXorMask) - m_dwStartOffset) / BlockBytes();
  }
  uint32_t Physical(uint32_t remapped) const {
    return ((remapped * BlockBytes() + m_dwStartOffset) ^ kXorMask) / BlockBytes();
  }

 private:
  static uint32_t PhysicalOf(uint32_t remapped, const void* self) {
    return static_cast<const BBMgr_BH200_Broadcom*>(self)->Physical(remapped);
  }
};

namespace {
const int _BBDummy = RegisterBBScheme<BBMgr_BH200_Broadcom, 86>("BroadCom XOR Remapping",
                                                                "BBMgr_BH200_Broadcom");
}  // namespace
