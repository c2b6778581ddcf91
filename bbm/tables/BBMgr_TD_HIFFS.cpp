// The map page (the first 512 bytes of page 0 of each map block; the rest
// of the page and the spare area stay FF). D = device blocks, N =
// m_blk_bad_max, S = D - N - 2 the first reserved block; values are
// little-endian.
//
//   bytes              contents
//   0 .. 3             signature 0E C7 B3 5D
//   4                  copy byte: 1 in copy 1, 0 in copy 0
//   5 .. 11            00
//   12 + 4k .. 15 + 4k entry of reserved block S + k, k = 0 .. 119:
//                        replaces bad block b: b (24 bits), 00
//                        holds a map copy:     FC FF FF 00
//                        is itself bad:        F9 FF FF 00
//                        not in use:           FF FF FF 00
//                        k > N + 1:            FF FF FF FF
//   492 .. 507         00
//   508 .. 511         checksum: the sum mod 2^32 of the 127 words at 0 .. 507
//
// Copy 1 lies in the lowest good reserved block, copy 0 in the next good
// one; copy 0 equals copy 1 but for byte 4 and a checksum one less. Each
// bad block below S takes the next good reserved block from D - 1 down, in
// list order; a reserved block that is bad stands for itself. The map has
// 120 entry slots, so N + 2 must not exceed 120.
#include "bbm/tables/BBMgr_TD_HIFFS.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <new>

#include "ByteOrder.h"
#include "LM_Phapi.h"
#include "bbm/common/bad_list.h"
#include "platform/ose.h"

namespace {
constexpr uint32_t kMaxBadAllowed = 120;
constexpr uint32_t kMapBytes = 512;
constexpr uint32_t kEntriesAt = 12;
constexpr uint32_t kZeroFrom = 492;
constexpr uint32_t kChecksumAt = 508;
constexpr uint8_t kSignature[4] = {0x0E, 0xC7, 0xB3, 0x5D};
constexpr uint8_t kMapCopyEntry = 0xFC;
constexpr uint8_t kBadEntry = 0xF9;
}  // namespace

BBMgr_TD_HIFFS::BBMgr_TD_HIFFS(uint32_t dev_blocks, uint32_t image_blocks,
                               uint32_t pages_per_blk, uint32_t blk_bad_max, uint32_t page_size,
                               uint32_t spare_size, FlashProgAPI* flashapi_p, uint8_t dev_width,
                               uint32_t die_avail_start, uint32_t die_image_start,
                               uint32_t die_avail_end, uint32_t die_image_end,
                               uint32_t whole_avail_max, uint32_t bb_mark_offset)
    : BadBlockMgr(dev_blocks, image_blocks, pages_per_blk, blk_bad_max, page_size, spare_size,
                  flashapi_p, dev_width, die_avail_start, die_image_start, die_avail_end,
                  die_image_end, whole_avail_max, bb_mark_offset) {
  dbgprintf("BBMgr_TD_HIFFS: ctor\n");
}

BBMgr_TD_HIFFS::~BBMgr_TD_HIFFS() {
  dbgprintf("BBMgr_TD_HIFFS: dtor\n");
  for (uint32_t s = 0; s < kSockets; ++s) {
    delete[] m_map_copy0_p[s];
    delete[] m_map_copy1_p[s];
  }
}

void BBMgr_TD_HIFFS::Initialize() {
  BadBlockMgr::Initialize();
  dbgprintf("BBMgr_TD_HIFFS::Initialize()\n");
  for (uint32_t s = 0; s < kSockets; ++s) {
    for (unsigned char** page : {&m_map_copy0_p[s], &m_map_copy1_p[s]}) {
      if (*page == nullptr) *page = new (std::nothrow) unsigned char[m_full_page_sz_bytes];
      if (*page == nullptr) RaiseError(LM_ERR_CONFIG, "Unable to allocate BBM map page memory");
      std::memset(*page, 0xFF, m_full_page_sz_bytes);
    }
  }
  const uint32_t n = m_blk_bad_max;
  char line[160];
  if (n > kMaxBadAllowed) {
    std::snprintf(line, sizeof line,
                  "ERROR: ONLY 120 bad blocks at maximum supported!, but currently "
                  "m_blk_bad_max = #%d\n",
                  static_cast<int>(n));
    EventLog(line);
    RaiseError(LM_ERR_CONFIG, "Too many bad block allowed");
  }
  // Entries of the reserved blocks S .. D - 1 must have their slots, and
  // the page its 512 bytes.
  if (n + 2 > kMapEntries || m_full_page_sz_bytes < kMapBytes) {
    std::snprintf(line, sizeof line,
                  "ERROR: the map page holds 120 reserved blocks, but m_blk_bad_max + 2 = #%d\n",
                  static_cast<int>(n + 2));
    EventLog(line);
    RaiseError(LM_ERR_CONFIG, "Too many bad block allowed");
  }
  const uint32_t b = NumBlocksProgGet();
  if (b < n + 2 || m_dev_blocks < n + 2) {
    RaiseError(LM_ERR_CONFIG, "Image has no room for the two BBM map blocks");
  }
  m_map_log_blk_1 = b - n - 1;
  m_map_log_blk_2 = b - n - 2;
  std::snprintf(line, sizeof line,
                "The two sectors(#%d, #%d) of sector table are reserved as 'BBM map blocks' and "
                "there should be empty in your data file\n",
                static_cast<int>(m_map_log_blk_1), static_cast<int>(m_map_log_blk_2));
  EventLog(line);
  m_reserved_start = m_dev_blocks - n - 2;
  m_flashapi_p->BlockFlagSet(1, m_map_log_blk_1, 1);
  m_flashapi_p->BlockFlagSet(1, m_map_log_blk_2, 1);
  m_flashapi_p->BlockFlagsCommit();

  bbm::ReservedAreaPlanner::Settings plan;
  plan.pool = {m_reserved_start, n + 2};
  plan.order = bbm::ReplaceOrder::kTopDown;
  plan.keep_from = m_reserved_start;
  m_plan.Configure(plan);
}

void BBMgr_TD_HIFFS::BlockNumTranslate(uint32_t logBlock, uint32_t phys[4]) {
  for (uint32_t s = 0; s < kSockets; ++s) {
    phys[s] = m_plan.Translate(s, logBlock);
    if (logBlock == m_map_log_blk_1) phys[s] = m_Map_PhyBlk_1[s];
    if (logBlock == m_map_log_blk_2) phys[s] = m_Map_PhyBlk_2[s];
  }
}

uint32_t BBMgr_TD_HIFFS::NumBlocksProgGet() {
  return m_image_blocks < m_dev_blocks ? m_image_blocks : m_dev_blocks;
}

uint32_t BBMgr_TD_HIFFS::NumBlocksReadGet() { return NumBlocksProgGet(); }

bool BBMgr_TD_HIFFS::BadBlocksReadNotify() {
  if (BadBlockMgr::BadBlocksReadNotify()) return true;
  const uint32_t s0 = m_reserved_start;
  BlockNumTranslate_Skip(s0 + 1, m_Map_PhyBlk_1, s0);
  BlockNumTranslate_Skip(s0, m_Map_PhyBlk_2, s0);
  for (const uint32_t* blocks : {m_Map_PhyBlk_1, m_Map_PhyBlk_2}) {
    dbgprintf("%s[dut 0 ~ 3] = 0x%X, 0x%X, 0x%X, 0x%X\n",
              blocks == m_Map_PhyBlk_1 ? "m_Map_PhyBlk_1" : "m_Map_PhyBlk_2",
              static_cast<unsigned>(blocks[0]), static_cast<unsigned>(blocks[1]),
              static_cast<unsigned>(blocks[2]), static_cast<unsigned>(blocks[3]));
  }
  bool result = false;
  m_plan.Forget();
  for (uint32_t s = 0; s < kSockets; ++s) {
    // The reserved area holds two good blocks more than any list can
    // replace, so the plan fits whenever the base check passed.
    if (!m_plan.PlanSocket(s)) {
      char line[64];
      std::snprintf(line, sizeof line, "No good reserved block left on DUT%d",
                    static_cast<int>(SocketNumChange(s + 1)));
      if (m_plan.FailSocket(s, line)) result = true;
      continue;
    }
    BuildMapPages(s);
  }
  return result;
}

void BBMgr_TD_HIFFS::BuildMapPages(uint32_t s) {
  const uint32_t reserved = m_blk_bad_max + 2;
  uint8_t* map = m_map_copy1_p[s];
  std::memcpy(map, kSignature, sizeof kSignature);
  map[4] = 1;
  std::memset(map + 5, 0, kEntriesAt - 5);
  std::memset(map + kEntriesAt, 0xFF, kZeroFrom - kEntriesAt);
  auto entry = [&](uint32_t block) -> uint8_t* {
    const uint32_t k = block - m_reserved_start;
    return block >= m_reserved_start && k < reserved ? map + kEntriesAt + 4 * k : nullptr;
  };
  for (uint32_t k = 0; k < reserved; ++k) map[kEntriesAt + 4 * k + 3] = 0;
  for (uint32_t block : {m_Map_PhyBlk_1[s], m_Map_PhyBlk_2[s]}) {
    if (uint8_t* e = entry(block)) e[0] = kMapCopyEntry;
  }
  const BadBlkTable* list = m_bad_blks[s];
  const uint32_t listed = list == nullptr ? 0 : m_bad_blks_listed[s];
  for (uint32_t j = 0; j < listed; ++j) {
    if (!m_plan.Replaces(list[j].blk)) {
      if (uint8_t* e = entry(list[j].blk)) e[0] = kBadEntry;
      continue;
    }
    if (uint8_t* e = entry(list[j].info)) {
      e[0] = static_cast<uint8_t>(list[j].blk);
      e[1] = static_cast<uint8_t>(list[j].blk >> 8);
      e[2] = static_cast<uint8_t>(list[j].blk >> 16);
    }
  }
  std::memset(map + kZeroFrom, 0, kChecksumAt - kZeroFrom);
  uint32_t sum = 0;
  for (uint32_t k = 0; k < kChecksumAt; k += 4) sum += byteorder::LoadLe32(map + k);
  byteorder::StoreLe32(map + kChecksumAt, sum);

  uint8_t* copy0 = m_map_copy0_p[s];
  std::memcpy(copy0, map, kMapBytes);
  copy0[4] = 0;
  byteorder::StoreLe32(copy0 + kChecksumAt, sum - 1);
}

void BBMgr_TD_HIFFS::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                                 unsigned char* data[4], ImagePageInfo& info) {
  BadBlockMgr::PageDataGet(block, page, mode, data, info);
  if (page != 0 || (block != m_map_log_blk_1 && block != m_map_log_blk_2)) return;
  unsigned char* const* copies = block == m_map_log_blk_1 ? m_map_copy0_p : m_map_copy1_p;
  mode = DATA_MODE_SCHEME;
  for (uint32_t s = 0; s < kSockets; ++s) data[s] = m_plan.Planned(s) ? copies[s] : nullptr;
}

namespace {
const int _BBDummy = RegisterBBScheme<BBMgr_TD_HIFFS, 214>("MTK_MTD_MP", "BBMgr_TD_HIFFS");
}  // namespace
