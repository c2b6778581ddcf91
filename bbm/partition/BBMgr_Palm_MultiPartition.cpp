// Scheme "Palm MultiPartition" (ID 93): three partitions at fixed physical
// blocks, the boot code partition from block 0, the tokens partition from
// block T ("PMP: Tokens Parition Physical Block starts") and the OS image
// partition from block O ("PMP: OS Image Parition Physical Block starts")
// to the device end. Logical block L is image block L and goes, in each
// socket, to the block with exactly L - first good blocks before it from
// its partition's first block (0, T or O), so only its own partition's bad
// blocks move it.
//
// The last "PMP: BootCode Parition MaxBB" blocks below T and the last "PMP:
// Tokens Parition MaxBB" blocks below O are reserves: those image blocks
// get the no-data flag (one commit) and translate, in every socket, to the
// highest block that no socket lists bad. A socket with more bad blocks in
// the boot code or tokens partition than its reserve is failed. All four
// features are required; a reserve larger than its partition, O below T
// and O beyond the device are refused with 553. The scheme keeps no map.
#include <cstdio>

#include "LM_Phapi.h"
#include "bbm/BadBlockMgr.h"
#include "bbm/common/bad_list.h"
#include "bbm/common/block_flags.h"
#include "bbm/common/reserved_area.h"
#include "platform/ose.h"

class BBMgr_PalmMP : public BadBlockMgr {
 public:
  BBMgr_PalmMP(uint32_t dev_blocks, uint32_t image_blocks, uint32_t pages_per_blk,
               uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_size,
               FlashProgAPI* flashapi_p, uint8_t dev_width, uint32_t die_avail_start,
               uint32_t die_image_start, uint32_t die_avail_end, uint32_t die_image_end,
               uint32_t whole_avail_max, uint32_t bb_mark_offset)
      : BadBlockMgr(dev_blocks, image_blocks, pages_per_blk, blk_bad_max, page_size, spare_size,
                    flashapi_p, dev_width, die_avail_start, die_image_start, die_avail_end,
                    die_image_end, whole_avail_max, bb_mark_offset) {
    dbgprintf("BBMgr_PalmMP: contruct\n");
  }

  void Initialize() override {
    BadBlockMgr::Initialize();
    ReadRequired("PMP: BootCode Parition MaxBB", &m_dwBootCodeMaxBB,
                 "Missed Special Feature 'PMP: BootCode Parition MaxBB'");
    ReadRequired("PMP: Tokens Parition MaxBB", &m_dwTokensMaxBB,
                 "Missed Special Feature 'PMP: Tokens Parition MaxBB'");
    ReadRequired("PMP: Tokens Parition Physical Block starts", &m_dwTokensPhyStartBlock,
                 "Missed PMP: Tokens Parition Physical Block starts'");
    ReadRequired("PMP: OS Image Parition Physical Block starts", &m_dwOSImagePhyStartBlock,
                 "Missed PMP: OS Image Parition Physical Block starts'");
    const uint32_t T = m_dwTokensPhyStartBlock;
    const uint32_t O = m_dwOSImagePhyStartBlock;
    if (m_dwBootCodeMaxBB > T) {
      RaiseError(LM_ERR_CONFIG, "ERROR: m_dwBootCodeMaxBB>m_dwTokensPhyStartBlock");
    }
    if (O < T) RaiseError(LM_ERR_CONFIG, "PMP: OS Image Parition starts below the Tokens Parition.");
    if (O > m_dev_blocks) {
      RaiseError(LM_ERR_CONFIG, "PMP: OS Image Parition Physical Block starts beyond the device.");
    }
    if (m_dwTokensMaxBB >= O - T) {
      RaiseError(LM_ERR_CONFIG,
                 "ERROR: m_dwTokensMaxBB>=m_dwOSImagePhyStartBlock-m_dwTokensPhyStartBlock");
    }
    if (m_dwBootCodeMaxBB > 0) BlockFlagsSetRange(m_flashapi_p, T - m_dwBootCodeMaxBB, T - 1, 0);
    if (m_dwTokensMaxBB > 0) BlockFlagsSetRange(m_flashapi_p, O - m_dwTokensMaxBB, O - 1, 0);
    m_flashapi_p->BlockFlagsCommit();
    dbgprintf("BBMgr_PalmMP::Initialize ()\n");
    dbgprintf("BCPMAXBB=#%d, TPMAXBB=#%d,TPBS=#%d,OPBS=#%d\n", static_cast<int>(m_dwBootCodeMaxBB),
              static_cast<int>(m_dwTokensMaxBB), static_cast<int>(T), static_cast<int>(O));
  }

  void BlockNumTranslate(uint32_t logBlock, uint32_t phys[4]) override {
    if (IsReserved(logBlock)) {
      bbm::BadListView lists[kSockets];
      for (uint32_t s = 0; s < kSockets; ++s) lists[s] = bbm::BadListView::OfSocket(*this, s);
      const uint32_t h = bbm::BadListView::HighestUnlistedInAll(lists, m_dev_blocks - 1);
      if (h == 0xFFFFFFFFu || NumBlocksProgGet() > h) {
        RaiseError(LM_ERR_CONFIG, "Too many BadBlocks ERROR: Please use another chip to load!");
      }
      for (uint32_t s = 0; s < kSockets; ++s) phys[s] = h;
      return;
    }
    SkipTranslateAll(logBlock, phys, PartitionFirst(logBlock));
  }

  uint32_t NumBlocksProgGet() override {
    const uint32_t room = m_dev_blocks - m_blk_bad_max + m_dwTokensMaxBB + m_dwBootCodeMaxBB;
    return m_image_blocks < room ? m_image_blocks : room;
  }
  uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }

  bool BadBlocksReadNotify() override {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    bool result = false;
    for (uint32_t s = 0; s < kSockets; ++s) {
      const bbm::BadListView list = bbm::BadListView::OfSocket(*this, s);
      const uint32_t T = m_dwTokensPhyStartBlock;
      const uint32_t nb = T > 0 ? list.CountInRange(0, T - 1) : 0;
      const uint32_t nt = list.CountInRange(T, m_dwOSImagePhyStartBlock - 1);
      const int skt = static_cast<int>(SocketNumChange(s + 1));
      char line[96];
      if (nb > m_dwBootCodeMaxBB) {
        snprintf(line, sizeof line,
                 "There are too many bad blocks#%d in bootcode partition on DUT%d \n",
                 static_cast<int>(nb), skt);
      } else if (nt > m_dwTokensMaxBB) {
        snprintf(line, sizeof line, "There are too many bad blocks#%d in tokens partition on DUT%d \n",
                 static_cast<int>(nt), skt);
      } else {
        continue;
      }
      if (bbm::FailSocketWithLine(*this, s, line)) result = true;
    }
    return result;
  }

  ~BBMgr_PalmMP() override { dbgprintf("BBMgr_PalmMP: dtor\n"); }

  uint32_t m_dwBootCodeMaxBB = 0;
  uint32_t m_dwTokensMaxBB = 0;
  uint32_t m_dwTokensPhyStartBlock = 0;   // T
  uint32_t m_dwOSImagePhyStartBlock = 0;  // O

 private:
  void ReadRequired(const char* name, uint32_t* value, const char* missing) {
    if (!SFValueGetOptional(name, value)) RaiseError(LM_ERR_CONFIG, missing);
  }
  bool IsReserved(uint32_t L) const {
    const uint32_t T = m_dwTokensPhyStartBlock;
    const uint32_t O = m_dwOSImagePhyStartBlock;
    return (L >= T - m_dwBootCodeMaxBB && L < T) || (L >= O - m_dwTokensMaxBB && L < O);
  }
  uint32_t PartitionFirst(uint32_t L) const {
    if (L < m_dwTokensPhyStartBlock) return 0;
    if (L < m_dwOSImagePhyStartBlock) return m_dwTokensPhyStartBlock;
    return m_dwOSImagePhyStartBlock;
  }
};

namespace {
const int _BBDummy =
    RegisterBBScheme<BBMgr_PalmMP, 93>("Palm MultiPartition", "BBMgr_Palm_MultiPartition");
}  // namespace
