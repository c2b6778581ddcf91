// Scheme "Harman Multiple Partition V2 style" (ID 221): the Harman scheme
// (ID 190) with a count of valid pages for partitions 5 to 16. Partitions
// count as used from partition 1 up to the first unused one; for each used
// partition p from the fifth on, "QMP Partition <p> validpagecnt" (V) gives
// the pages of image data: its data blocks but the last are programmed in
// full, the last (start + length - 1) only in its pages below
// V - (length - 1) x pages per block; the rest of that block gets null data
// pointers, so the engine leaves those pages unprogrammed. A count of all
// the partition's pages or more programs its last block in full; a count
// below the pages of the blocks before the last would wrap that
// subtraction and is refused with 553.
#include <cstdio>

#include "LM_Phapi.h"
#include "bbm/common/block_flags.h"
#include "bbm/partition/qmp_family.h"
#include "platform/ose.h"

class BBMgr_HarmanMPF_V2 : public BBMgr_QmpFamily {
 public:
  using BBMgr_QmpFamily::BBMgr_QmpFamily;

  // Partitions whose pages are counted start at index 4 (partition 5).
  static constexpr uint32_t kFirstCounted = 4;

  void Initialize() override {
    ReadPartitions(bbm::PARTITION_KEYS_QMP);
    CheckLayout(true);
    ReadValidPages();
    PartitionGapFlags(m_flashapi_p, Partitions(), m_dev_blocks, m_gap_blocks);
    AllocMapsAndRecord(kUserCodes64);
  }
  using BBMgr_QmpFamily::BlockNumTranslate;
  void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, unsigned char* data[4],
                   ImagePageInfo& info) override {
    mode = DATA_MODE_IMAGE;
    for (uint32_t p = kFirstCounted; p < m_used_parts; ++p) {
      if (m_part_length[p] == 0 || block != m_part_start[p] + m_part_length[p] - 1) continue;
      const uint32_t valid = m_part_valid_pages[p] - (m_part_length[p] - 1) * m_pages_per_blk;
      if (page >= valid && page < m_pages_per_blk) {
        for (uint32_t s = 0; s < kSockets; ++s) data[s] = nullptr;
        return;
      }
    }
    BadBlockMgr::PageDataGet(block, page, mode, data, info);
  }
  void PageDataGetRead(uint32_t block, uint32_t page, unsigned char*& data,
                       ImagePageInfo& info) override {
    BadBlockMgr::PageDataGetRead(block, page, data, info);
  }
  bool BadBlocksReadNotify() override { return NotifyAndMap(bbm::kNotEnoughOnDut); }
  ~BBMgr_HarmanMPF_V2() override { dbgprintf("BBMgr_HarmanMPF_V2: dtor\n"); }

  uint32_t m_part_valid_pages[kParts] = {};
  uint32_t m_used_parts = 0;

 private:
  void ReadValidPages() {
    m_used_parts = 0;
    while (m_used_parts < kParts && IsPartitionUsed(m_used_parts)) ++m_used_parts;
    for (uint32_t p = kFirstCounted; p < m_used_parts; ++p) {
      char name[48];
      snprintf(name, sizeof name, "QMP Partition %d validpagecnt", static_cast<int>(p + 1));
      SFValueGetPrivate(name, &m_part_valid_pages[p], __LINE__, __FILE__);
      // At least the pages of the blocks before the last data block, so
      // that the pages left for that block do not wrap; a larger count
      // than the partition holds programs the whole last block.
      const uint64_t before = static_cast<uint64_t>(m_part_length[p] - 1) * m_pages_per_blk;
      if (m_part_length[p] != 0 && m_part_valid_pages[p] < before) {
        char text[80];
        snprintf(text, sizeof text, "%s is out of range.", name);
        RaiseError(LM_ERR_CONFIG, text);
      }
    }
  }
};

namespace {
const int _BBDummy = RegisterBBScheme<BBMgr_HarmanMPF_V2, 221>(
    "Harman Multiple Partition V2 style", "BBMgr_HarmanMPF_V2");
}  // namespace
