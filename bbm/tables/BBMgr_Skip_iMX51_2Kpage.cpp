// The bad-block table pages: page 0 of logical block D - 2 (page A) and of
// D - 1 (page B), written in place, per socket, 2112 bytes each:
//
//   offset  size  contents
//   0       512   the two-bit bitmap of blocks 0 to 2047 (two_bit_bbt.h):
//                 block 4k + n in bits 2n + 1, 2n of byte k; 11 good, 00
//                 listed bad in this socket
//   512     8     page A: 31 74 62 42 01 FF FF FF ("1tbB", version 1)
//                 page B: 42 62 74 30 01 FF FF FF ("Bbt0", version 1)
//   520     8     ECC_Skip_iMX51_8BYTE of bytes 0 to 519
//   528     1584  FF
//
// Both pages carry the same bitmap. Partition keys count bytes of
// main-area data (B = pages per block x 2048): start block = Start / B,
// end block = (End + 1) / B - 1, length = Length / B rounded up.
#include "bbm/tables/BBMgr_Skip_iMX51_2Kpage.h"

#include <algorithm>
#include <cstring>

#include "LM_Phapi.h"
#include "bbm/common/block_flags.h"
#include "bbm/common/partition_map.h"
#include "bbm/common/two_bit_bbt.h"
#include "bbm/ecc/Mx51Bch.h"
#include "platform/ose.h"

namespace {

constexpr uint32_t kPageMain = 2048;
constexpr uint32_t kSocketBytes = 2 * BBMgr_Skip_iMX51_2Kpage::kTablePageBytes;
constexpr uint32_t kHeaderAt = 512;
constexpr uint32_t kEccAt = 520;
constexpr uint32_t kNone = 0xFFFFFFFFu;

}  // namespace

BBMgr_Skip_iMX51_2Kpage::BBMgr_Skip_iMX51_2Kpage(
    uint32_t dev_blocks, uint32_t image_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
    uint32_t page_size, uint32_t spare_size, FlashProgAPI* flashapi_p, uint8_t dev_width,
    uint32_t die_avail_start, uint32_t die_image_start, uint32_t die_avail_end,
    uint32_t die_image_end, uint32_t whole_avail_max, uint32_t bb_mark_offset)
    : BBMgr_Skip(dev_blocks, image_blocks, pages_per_blk, blk_bad_max, page_size, spare_size,
                 flashapi_p, dev_width, die_avail_start, die_image_start, die_avail_end,
                 die_image_end, whole_avail_max, bb_mark_offset),
      m_main_bytes(m_mainarea_sz_bytes),
      m_spare_bytes(m_spare_sz_bytes),
      m_page_bytes(m_main_bytes + m_spare_bytes),
      m_block_bytes(m_main_bytes * m_pages_per_blk) {
  uint32_t offset = 0;
  if (m_flashapi_p->SFValueGet("Bad Block Marker Offset", &offset) != 0) {
    // The engine reads the mark at this spare unit.
    if (offset >= m_spare_size) RaiseError(LM_ERR_CONFIG, "Bad Block Marker Offset is out of range.");
    m_bb_mark_offset = offset;
  }
}

BBMgr_Skip_iMX51_2Kpage::~BBMgr_Skip_iMX51_2Kpage() {
  dbgprintf("BBMgr_Skip_iMX51_2Kpage: dtor\n");
  HostFree(m_table_buf);
  bbm::PartitionMapsFree(*this, m_map);
}

bbm::PartitionSet BBMgr_Skip_iMX51_2Kpage::Set() {
  return bbm::PartitionSet{m_part_start, m_part_end, m_part_length, m_part_size, m_part_count};
}

void BBMgr_Skip_iMX51_2Kpage::ReadPartitions() {
  m_part_count = bbm::PartitionCountRead(*this, bbm::PARTITION_KEYS_SMP, 1, kPartitions,
                                         __LINE__, __FILE__);
  const bbm::PartitionSet set = Set();
  bbm::PartitionKeyRule rule;
  rule.keys = bbm::PARTITION_KEYS_SMP;
  rule.unit = m_block_bytes;
  rule.endIsLastUnit = true;
  for (uint32_t p = 0; p < m_part_count; ++p) {
    bbm::PartitionRead(*this, set, p, rule, __LINE__, __FILE__);
    // An End below the first block's last byte names no block.
    if (m_part_end[p] == kNone) RaiseError(LM_ERR_CONFIG, "Partition End Address is invalid value.");
    bbm::PartitionEndCheckStrict(*this, set, p);
  }
}

void BBMgr_Skip_iMX51_2Kpage::Initialize() {
  BadBlockMgr::Initialize();
  ReadPartitions();
  if (m_main_bytes != kPageMain) {
    dbgprintf("BBM Skip_iMX51_2Kpage only support device with 2048 bytes page size.\n");
    RaiseError(LM_ERR_OUT_OF_RANGE, nullptr);
  }
  if (m_dev_blocks > kMaxBlocks || m_dev_blocks < 3) {
    RaiseError(LM_ERR_CONFIG, "Device size does not fit the bad block table.");
  }
  // Data must stay below the unmapped top (D - N on) and the table blocks.
  const uint32_t dataLimit = std::min(m_dev_blocks - std::min(m_blk_bad_max, m_dev_blocks),
                                      m_dev_blocks - 2);
  for (uint32_t p = 0; p < m_part_count; ++p) {
    if (Set().DataEnd(p) > dataLimit) RaiseError(LM_ERR_CONFIG, "Partition Length is invalid value.");
  }
  bbm::PartitionMapsAlloc(*this, m_map);
  ProgramFlags();
  if (m_table_buf == nullptr) {
    m_table_buf = static_cast<unsigned char*>(HostAllocOrRaise(kSockets * kSocketBytes, "tables"));
  }
  // With empty lists until the first report: a socket without bad blocks
  // already has valid tables.
  for (uint32_t s = 0; s < kSockets; ++s) BuildTables(s);
}

void BBMgr_Skip_iMX51_2Kpage::ProgramFlags() {
  uint32_t stop = 0;
  for (uint32_t p = 0; p < m_part_count; ++p) {
    const uint32_t dataEnd = m_part_start[p] + m_part_length[p];
    if (m_part_length[p] != 0) BlockFlagsSetRange(m_flashapi_p, m_part_start[p], dataEnd - 1, 1);
    BlockFlagsSetRange(m_flashapi_p, dataEnd, m_part_end[p], 0);
    stop = std::max(dataEnd, m_part_end[p] + 1);
  }
  // The table blocks always carry their pages, also under a partition
  // that ends at the last block.
  BlockFlagsSetRange(m_flashapi_p, stop, m_dev_blocks - 3, 0);
  BlockFlagsSetRange(m_flashapi_p, m_dev_blocks - 2, m_dev_blocks - 1, 1);
  m_flashapi_p->BlockFlagsCommit();
}

unsigned char* BBMgr_Skip_iMX51_2Kpage::TablePage(uint32_t s, uint32_t which) const {
  return m_table_buf + kSocketBytes * s + kTablePageBytes * which;
}

void BBMgr_Skip_iMX51_2Kpage::BuildTables(uint32_t s) {
  static const bbm::BbtCopy kCopies[2] = {bbm::BbtCopy::kMirror, bbm::BbtCopy::kMain};
  for (uint32_t which = 0; which < 2; ++which) {
    unsigned char* page = TablePage(s, which);
    std::memset(page, 0xFF, kTablePageBytes);
    bbm::BbtBodyWriteSocket(*this, s, page, kBitmapBytes, 0);
    bbm::BbtHeaderWrite(page + kHeaderAt, kCopies[which]);
    ECC_Skip_iMX51_8BYTE(page, page + kEccAt);
  }
}

void BBMgr_Skip_iMX51_2Kpage::BlockNumTranslate(uint32_t logBlock, uint32_t phys[4]) {
  bbm::PartitionMapsTranslate(*this, m_map, logBlock, phys);
}

uint32_t BBMgr_Skip_iMX51_2Kpage::NumBlocksProgGet() { return m_dev_blocks; }

uint32_t BBMgr_Skip_iMX51_2Kpage::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgr_Skip_iMX51_2Kpage::NewDevicesNotify() { BadBlockMgr::NewDevicesNotify(); }

bool BBMgr_Skip_iMX51_2Kpage::BadBlocksReadNotify() {
  const bool r = BadBlockMgr::BadBlocksReadNotify();
  if (r) return r;
  const uint32_t D = m_dev_blocks;
  for (uint32_t s = 0; s < kSockets; ++s) std::fill(m_map[s], m_map[s] + D, kNone);
  uint32_t phys[4];
  for (uint32_t L = 0; L < D - m_blk_bad_max; ++L) {
    SkipTranslateAll(L, phys, 0);
    for (uint32_t s = 0; s < kSockets; ++s) m_map[s][L] = phys[s];
  }
  // The engine leaves unmapped blocks off the bus: the tables go in place.
  for (uint32_t s = 0; s < kSockets; ++s) {
    m_map[s][D - 2] = D - 2;
    m_map[s][D - 1] = D - 1;
    BuildTables(s);
  }
  return r;
}

void BBMgr_Skip_iMX51_2Kpage::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                                          unsigned char* data[4], ImagePageInfo& info) {
  BadBlockMgr::PageDataGet(block, page, mode, data, info);
  if (page != 0 || block + 2 < m_dev_blocks || block >= m_dev_blocks) return;
  const uint32_t which = block - (m_dev_blocks - 2);
  mode = DATA_MODE_SCHEME;
  for (uint32_t s = 0; s < kSockets; ++s) data[s] = TablePage(s, which);
}

namespace {
const int _BBDummy = RegisterBBScheme<BBMgr_Skip_iMX51_2Kpage, 197>("Skip_iMX51_2Kpage",
                                                                    "BBMgr_Skip_iMX51_2Kpage");
}  // namespace
