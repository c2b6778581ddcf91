// Scheme "MTK_MTD_MP" (ID 213): up to 32 partitions packed back to back in
// the image. "Partition <p> Physical Start" (bytes; absent: partition p
// unused) and "Partition <p> Data Size" (bytes; absent: 0), both in blocks
// of main-area bytes only (rounded down), for p = 0 to 31. Partition p's
// data are image blocks from the sum of the data sizes before it (unused
// partitions included); image block L of partition k goes to target block
// L - data start + physical start, and from there by the skip rule counted
// from block 0 (every bad block at or below it, in any partition, moves it
// up one). Image blocks of no partition get the no-data flag where they lie
// in the user's range (one commit) and cannot be translated (error 40).
// Used partitions whose target ranges overlap or pass the device end are
// refused with 553. The scheme keeps no map.
#include <cstdio>

#include "LM_Phapi.h"
#include "bbm/BadBlockMgr.h"
#include "platform/ose.h"

class BBMgr_MTK_MTD_MP : public BadBlockMgr {
 public:
  static constexpr uint32_t kParts = 32;
  static constexpr uint32_t kUnused = 0xFFFFFFFFu;

  BBMgr_MTK_MTD_MP(uint32_t dev_blocks, uint32_t image_blocks, uint32_t pages_per_blk,
                   uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_size,
                   FlashProgAPI* flashapi_p, uint8_t dev_width, uint32_t die_avail_start,
                   uint32_t die_image_start, uint32_t die_avail_end, uint32_t die_image_end,
                   uint32_t whole_avail_max, uint32_t bb_mark_offset)
      : BadBlockMgr(dev_blocks, image_blocks, pages_per_blk, blk_bad_max, page_size, spare_size,
                    flashapi_p, dev_width, die_avail_start, die_image_start, die_avail_end,
                    die_image_end, whole_avail_max, bb_mark_offset) {
    dbgprintf("BBMgr_MTK_MTD_MP: ctor\n");
  }

  void Initialize() override {
    BadBlockMgr::Initialize();
    dbgprintf("BBMgr_MTK_MTD_MP::Initialize()\n");
    ReadPartitions();
    CheckRanges();
    for (uint32_t i = 0; i < NumBlocksProgGet(); ++i) {
      if (m_flashapi_p->BlockInUserRange(1, i) != 0 && PartitionOf(i) == kUnused) {
        m_flashapi_p->BlockFlagSet(1, i, 0);
      }
    }
    m_flashapi_p->BlockFlagsCommit();
    EventLog("Please note data blocks should be continuously allocated, NO padding data!!!!\n");
    EventLog("Please note FW >= 5.35.00 required!!!!\n");
  }

  void BlockNumTranslate(uint32_t logBlock, uint32_t phys[4]) override {
    for (uint32_t s = 0; s < kSockets; ++s) phys[s] = logBlock;
    const uint32_t k = PartitionOf(logBlock);
    if (k == kUnused) {
      dbgprintf("blk = #%d, doesn't belongs to any partition!\n", static_cast<int>(logBlock));
      RaiseError(LM_ERR_OUT_OF_RANGE, nullptr);
    }
    const uint32_t target = logBlock - m_data_start_blk[k] + m_phy_start_blk[k];
    BlockNumTranslate_Skip(target, phys, 0);
    for (uint32_t s = 0; s < kSockets; ++s) {
      if (phys[s] < m_dev_blocks) continue;
      dbgprintf("blk = #%d, dut = #%d, translated_block_nums#%d OVER RANGE as >= #%d blcks\n",
                static_cast<int>(logBlock), static_cast<int>(s), static_cast<int>(phys[s]),
                static_cast<int>(m_dev_blocks));
      RaiseError(LM_ERR_OUT_OF_RANGE, nullptr);
    }
  }

  uint32_t NumBlocksProgGet() override {
    return m_image_blocks < m_dev_blocks ? m_image_blocks : m_dev_blocks;
  }
  uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }
  ~BBMgr_MTK_MTD_MP() override { dbgprintf("BBMgr_MTK_MTD_MP: dtor\n"); }

  bool IsPartitionUsed(uint32_t p) const { return m_phy_start_blk[p] != kUnused; }

  uint32_t m_phy_start_blk[kParts] = {};
  uint32_t m_data_start_blk[kParts] = {};
  uint32_t m_data_blks[kParts] = {};

 private:
  void ReadPartitions() {
    const uint32_t blockBytes = m_mainarea_sz_bytes * m_pages_per_blk;
    for (uint32_t p = 0; p < kParts; ++p) {
      char name[48];
      uint32_t value = 0;
      m_data_start_blk[p] = 0;
      m_phy_start_blk[p] = kUnused;
      snprintf(name, sizeof name, "Partition %d Physical Start", static_cast<int>(p));
      if (SFValueGetOptional(name, &value)) m_phy_start_blk[p] = value / blockBytes;
      m_data_blks[p] = 0;
      snprintf(name, sizeof name, "Partition %d Data Size", static_cast<int>(p));
      if (SFValueGetOptional(name, &value)) m_data_blks[p] = value / blockBytes;
      if (p > 0) m_data_start_blk[p] = m_data_start_blk[p - 1] + m_data_blks[p - 1];
      if (!IsPartitionUsed(p)) continue;
      char line[96];
      snprintf(line, sizeof line, "Partition #%d: PhyStartBlock#%d, DataStartBlock#%d, DataBlocks#%d\n",
               static_cast<int>(p), static_cast<int>(m_phy_start_blk[p]),
               static_cast<int>(m_data_start_blk[p]), static_cast<int>(m_data_blks[p]));
      EventLog(line);
    }
  }

  // The target ranges start .. start + data blocks - 1 of the used
  // partitions lie inside the device and apart, in any order.
  void CheckRanges() const {
    for (uint32_t p = 0; p < kParts; ++p) {
      if (!IsPartitionUsed(p) || m_data_blks[p] == 0) continue;
      const uint64_t end = static_cast<uint64_t>(m_phy_start_blk[p]) + m_data_blks[p];
      if (end > m_dev_blocks) RaiseError(LM_ERR_CONFIG, "Partition data exceed device size.");
      for (uint32_t q = 0; q < p; ++q) {
        if (!IsPartitionUsed(q) || m_data_blks[q] == 0) continue;
        const uint64_t qEnd = static_cast<uint64_t>(m_phy_start_blk[q]) + m_data_blks[q];
        if (m_phy_start_blk[p] < qEnd && m_phy_start_blk[q] < end) {
          RaiseError(LM_ERR_CONFIG, "Partition overlap.");
        }
      }
    }
  }

  // The used partition whose data hold image block i; kUnused for none.
  uint32_t PartitionOf(uint32_t i) const {
    for (uint32_t p = 0; p < kParts; ++p) {
      if (IsPartitionUsed(p) && m_data_start_blk[p] <= i &&
          i < m_data_start_blk[p] + m_data_blks[p]) {
        return p;
      }
    }
    return kUnused;
  }
};

namespace {
const int _BBDummy = RegisterBBScheme<BBMgr_MTK_MTD_MP, 213>("MTK_MTD_MP", "BBMgr_MTK_MTD_MP");
}  // namespace
