#include "bbm/skip/BBMgr_PhoenixSkipType.h"


#include "LM_Phapi.h"
#include "bbm/common/block_flags.h"
#include "bbm/common/partition_map.h"
#include "platform/ose.h"

namespace {
const char* const kFsLengthFeature = "Phoenix FileSystem Partition Length";
const uint32_t kBootBlocks = 8;       // physical blocks of the boot partition
const uint32_t kBootImageBlocks = 4;  // image blocks it holds, and its limit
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
  bbm::PartitionMapsFree(*this, m_block_map);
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

  bbm::PartitionMapsAlloc(*this, m_block_map);

  if (m_dev_word_size == 2) {
    EventLog(
        "Warning: Mixed style for 16bit device has not been implemented yet. Only support "
        "remapping function under 16bit mode.\n");
  }
}

void BBMgr_PhoenixSkipType::BlockNumTranslate(uint32_t logBlock, uint32_t phys[4]) {
  bbm::PartitionMapsTranslate(*this, m_block_map, logBlock, phys);
}

uint32_t BBMgr_PhoenixSkipType::NumBlocksProgGet() {
  return m_dev_blocks < m_image_blocks ? m_dev_blocks : m_image_blocks;
}

bool BBMgr_PhoenixSkipType::BadBlocksReadNotify() {
  if (BadBlockMgr::BadBlocksReadNotify()) return true;
  // Partition 1's logical blocks begin below its first physical block: the
  // image is packed behind the boot partition's four image blocks.
  static const uint32_t kLogicalBack[kParts] = {0, kBootBlocks - kBootImageBlocks};
  uint32_t size[kParts];
  for (uint32_t j = 0; j < kParts; ++j) size[j] = m_part_end[j] - m_part_start[j] + 1;
  const bbm::PartitionSet set = {m_part_start, m_part_end, m_part_length, size, kParts};
  bbm::PartitionMapRules rules;
  rules.notEnough = "Not enough blocks in partition %d on skt %d \n";
  rules.maxBad = m_part_max_bad;
  rules.logicalBack = kLogicalBack;
  rules.endAssert = "assert failed: endPart < m_dev_blocks";
  rules.startAssert = "assert failed: logBlock >= 0";
  return bbm::PartitionMapsBuild(*this, set, m_block_map, &m_part_bad[0][0], kParts, rules);
}

namespace {
const int _BBDummy =
    RegisterBBScheme<BBMgr_PhoenixSkipType, 203>("Mixed style Multiple Partition", "BBMgr_PhoenixSkipType");
}  // namespace
