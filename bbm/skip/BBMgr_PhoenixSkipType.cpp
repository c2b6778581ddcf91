#include "bbm/skip/BBMgr_PhoenixSkipType.h"

#include <cstdio>

#include "LM_Phapi.h"
#include "bbm/common/block_flags.h"
#include "platform/ose.h"

namespace {
const char* const kFsLengthFeature = "Phoenix FileSystem Partition Length";
const uint32_t kBootBlocks = 8;       // physical blocks of the boot partition
const uint32_t kBootImageBlocks = 4;  // image blocks it holds, and its limit
const uint32_t kNoBlock = 0xFFFFFFFFu;
}  // namespace

BBMgr_PhoenixSkipType::BBMgr_PhoenixSkipType(
    uint32_t dev_blocks, uint32_t image_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
    uint32_t page_size, uint32_t spare_size, FlashProgAPI* flashapi_p, uint8_t dev_width,
    uint32_t die_avail_start, uint32_t die_image_start, uint32_t die_avail_end,
    uint32_t die_image_end, uint32_t whole_avail_max, uint32_t bb_mark_offset)
    : BBMgr_Skip(dev_blocks, image_blocks, pages_per_blk, blk_bad_max, page_size, spare_size,
                 flashapi_p, dev_width, die_avail_start, die_image_start, die_avail_end,
                 die_image_end, whole_avail_max, bb_mark_offset),
      m_part_start{},
      m_part_end{},
      m_part_length{},
      m_part_max_bad{},
      m_part_bad{},
      m_block_map{} {
  dbgprintf("BBMgr_PhoenixSkipType: construct\n");
}

BBMgr_PhoenixSkipType::~BBMgr_PhoenixSkipType() {
  dbgprintf("BBMgr_PhoenixSkipType: dtor\n");
  for (uint32_t s = 0; s < kSockets; ++s) HostFree(m_block_map[s]);
}

void BBMgr_PhoenixSkipType::Initialize() {
  BadBlockMgr::Initialize();

  // A file-system partition must start inside the device; its length must
  // fit between block 8 and the device end, or the spare count would wrap.
  const uint32_t fsRoom = m_dev_blocks > kBootBlocks ? m_dev_blocks - kBootBlocks : 0;
  m_part_start[0] = 0;
  m_part_end[0] = kBootBlocks - 1;
  m_part_length[0] = kBootImageBlocks;
  m_part_max_bad[0] = kBootImageBlocks;
  m_part_start[1] = kBootBlocks;
  m_part_end[1] = m_dev_blocks - 1;
  m_part_length[1] = fsRoom - m_blk_bad_max;
  m_part_max_bad[1] = m_blk_bad_max;

  m_flashapi_p->SFValueGet(kFsLengthFeature, &m_part_length[1]);
  if (fsRoom == 0 || m_part_length[1] > fsRoom) {
    RaiseError(LM_ERR_CONFIG, "the value of 'Phoenix FileSystem Partition Length' is over range!");
  }
  // More bad blocks than spare blocks would map file-system data past the
  // device end: the limit is the smaller of the two.
  const uint32_t spare = m_part_end[1] - m_part_start[1] - m_part_length[1] + 1;
  if (spare < m_part_max_bad[1]) m_part_max_bad[1] = spare;

  const uint32_t lastData = m_part_start[1] + m_part_length[1] - kBootImageBlocks - 1;
  BlockFlagsSetRange(m_flashapi_p, 0, lastData, 1);
  BlockFlagsSetRange(m_flashapi_p, lastData + 1, m_part_end[1], 0);
  m_flashapi_p->BlockFlagsCommit();

  for (uint32_t s = 0; s < kSockets; ++s) {
    if (m_block_map[s] == nullptr) {
      m_block_map[s] =
          static_cast<uint32_t*>(HostAllocOrRaise(m_dev_blocks * 4, "partition block map"));
      for (uint32_t b = 0; b < m_dev_blocks; ++b) m_block_map[s][b] = kNoBlock;
    }
  }

  if (m_dev_word_size == 2) {
    EventLog(
        "Warning: Mixed style for 16bit device has not been implemented yet. Only support "
        "remapping function under 16bit mode.\n");
  }
}

void BBMgr_PhoenixSkipType::BlockNumTranslate(uint32_t logBlock, uint32_t phys[4]) {
  if (logBlock >= m_dev_blocks) RaiseError(LM_ERR_OUT_OF_RANGE, nullptr);
  for (uint32_t s = 0; s < kSockets; ++s) phys[s] = m_block_map[s][logBlock];
}

uint32_t BBMgr_PhoenixSkipType::NumBlocksProgGet() {
  return m_dev_blocks < m_image_blocks ? m_dev_blocks : m_image_blocks;
}

uint32_t BBMgr_PhoenixSkipType::NumBlocksReadGet() { return NumBlocksProgGet(); }

bool BBMgr_PhoenixSkipType::BadBlocksReadNotify() {
  if (BadBlockMgr::BadBlocksReadNotify()) return true;
  bool result = false;
  for (uint32_t s = 0; s < kSockets; ++s) {
    if (m_block_map[s] == nullptr) continue;
    for (uint32_t b = 0; b < m_dev_blocks; ++b) m_block_map[s][b] = kNoBlock;
    for (uint32_t j = 0; j < kParts; ++j) {
      m_part_bad[s][j] = 0;
      for (uint32_t k = 0; k < m_bad_blks_listed[s]; ++k) {
        const uint32_t b = m_bad_blks[s][k].blk;
        if (m_part_start[j] <= b && b <= m_part_end[j]) ++m_part_bad[s][j];
      }
      if (m_part_bad[s][j] > m_part_max_bad[j]) {
        char line[64];
        std::snprintf(line, sizeof line, "Not enough blocks in partition %d on skt %d \n",
                      static_cast<int>(j), static_cast<int>(SocketNumChange(s + 1)));
        EventLog(line);
        if (m_flashapi_p->SocketFail(6, 1u << s, 0, 1) == 0) result = true;
      }
      MapPartition(s, j);
    }
  }
  return result;
}

// Logical blocks from the partition's first logical block to its end block
// go, in order, to the partition's blocks that are not listed bad. The list
// is ascending and consumed as a merge; entries below the partition start
// are passed over once. The last candidates may run past the partition end
// (and the device end): those logical blocks carry the no-data flag.
void BBMgr_PhoenixSkipType::MapPartition(uint32_t s, uint32_t j) {
  if (m_part_end[j] >= m_dev_blocks) {
    ExcErrorMsg(LM_ERR_ASSERT, __LINE__, __FILE__, "assert failed: endPart < m_dev_blocks");
  }
  const int32_t firstLogical =
      j == 0 ? 0 : static_cast<int32_t>(m_part_start[j]) - static_cast<int32_t>(kBootImageBlocks);
  if (firstLogical < 0) {
    ExcErrorMsg(LM_ERR_ASSERT, __LINE__, __FILE__, "assert failed: logBlock >= 0");
  }
  const BadBlkTable* list = m_bad_blks[s];
  const uint32_t listed = m_bad_blks_listed[s];
  uint32_t next = 0;
  uint32_t candidate = m_part_start[j];
  for (uint32_t L = static_cast<uint32_t>(firstLogical); L <= m_part_end[j]; ++L) {
    while (next < listed && list[next].blk <= candidate) {
      if (list[next].blk == candidate) ++candidate;
      ++next;
    }
    m_block_map[s][L] = candidate;
    ++candidate;
  }
}

namespace {
const int _BBDummy =
    RegisterBBScheme<BBMgr_PhoenixSkipType, 203>("Mixed style Multiple Partition", "BBMgr_PhoenixSkipType");
}  // namespace
