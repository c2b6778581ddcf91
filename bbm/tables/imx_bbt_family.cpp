#include "bbm/tables/imx_bbt_family.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "LM_Phapi.h"
#include "bbm/SpecialBBmark.h"
#include "bbm/common/bad_list.h"
#include "bbm/common/block_flags.h"

namespace {

constexpr uint32_t kRecordEntries = 64;
const char* const kMallocFailed = "Malloc is not successful.";

}  // namespace

void BBMgr_ImxBbtFamily::EventLogf(const char* format, ...) const {
  char line[256];
  va_list args;
  va_start(args, format);
  vsnprintf(line, sizeof line, format, args);
  va_end(args);
  EventLog(line);
}

void BBMgr_ImxBbtFamily::ReadDebugLevel() {
  m_debug_level = 0;
  SFValueGetOptional("Debug Messages in Eventlog", &m_debug_level);
}

void* BBMgr_ImxBbtFamily::Alloc(uint32_t bytes) {
  void* p = bytes <= 0x3FFFFFFFu ? m_flashapi_p->HostMemAlloc(bytes) : nullptr;
  if (p == nullptr) RaiseError(LM_ERR_CONFIG, kMallocFailed);
  return p;
}

void BBMgr_ImxBbtFamily::SwapEndianBuff(unsigned char* buffer, uint32_t length) {
  for (uint32_t k = 0; k + 1 < length; k += 2) {
    const unsigned char a = buffer[k];
    buffer[k] = buffer[k + 1];
    buffer[k + 1] = a;
  }
}

void BBMgr_ImxBbtFamily::InitializeFamily(const Variant& variant) {
  m_variant = &variant;
  ReadPartitions(bbm::PARTITION_KEYS_QMP);
  const bbm::PartitionSet set = Partitions();
  m_num_parts = 0;
  for (uint32_t p = 0; p < kParts; ++p) {
    bbm::PartitionEndCheckStrict(*this, set, p);
    bbm::PartitionBoundsCheck(*this, set, p);
    if (IsPartitionUsed(p)) m_num_parts = p + 1;
  }
  CheckLayout(false);
  if (!variant.fits(*this)) RaiseError(LM_ERR_CONFIG, "Bad-block table does not fit the device.");
  PartitionDataFlags(m_flashapi_p, set, m_dev_blocks);
  // The table block is programmed (before the image, as the pre-programmed
  // block) whether or not the last partition's data reach it.
  m_flashapi_p->BlockFlagSet(1, m_dev_blocks - 1, 1);
  m_flashapi_p->BlockFlagsCommit();
  for (uint32_t s = 0; s < kSockets; ++s) {
    if (m_block_map[s] == nullptr) {
      m_block_map[s] = static_cast<uint32_t*>(Alloc(m_dev_blocks * 4));
      for (uint32_t b = 0; b < m_dev_blocks; ++b) m_block_map[s][b] = b;
    }
    if (m_table_page[s] == nullptr) {
      m_table_page[s] = static_cast<unsigned char*>(Alloc(m_page_sz_bytes));
      std::memset(m_table_page[s], 0xFF, m_page_sz_bytes);
    }
  }
  if (!m_reader.Allocate(m_flashapi_p, m_dev_blocks, m_full_page_size)) {
    RaiseError(LM_ERR_CONFIG, kMallocFailed);
  }
  if (m_special_bb_mark == nullptr) {
    m_special_bb_mark = static_cast<uint16_t*>(Alloc(kRecordEntries * sizeof(uint16_t)));
    SpecialBBmarkClear(m_special_bb_mark, kRecordEntries);
    SpecialBBmarkSetTableUserCodes(*this, m_special_bb_mark, kRecordEntries);
  }
}

void BBMgr_ImxBbtFamily::BlockNumTranslate(uint32_t logBlock, uint32_t phys[4]) {
  if (logBlock > m_dev_blocks - 1) RaiseError(LM_ERR_HARDWARE, "Wrong Block # Passed In");
  bbm::PartitionMapsTranslate(*this, m_block_map, logBlock, phys);
}

int BBMgr_ImxBbtFamily::GetNumBlocksPreProg() { return 1; }

int BBMgr_ImxBbtFamily::GetPreProgBlock(uint32_t, uint32_t* phys) {
  const uint32_t table = m_dev_blocks - 1;
  BlockNumTranslate(table, phys);
  EventLogf(m_variant->preProgLine, static_cast<int>(table));
  return static_cast<int>(table);
}

BBMARK_STYLE_E BBMgr_ImxBbtFamily::BB_QueryStyle() { return BBMARK_TABLE; }

// Unlike the found-table index alone, the per-socket record is cleared
// too, so a fresh device put where a programmed one was counts as fresh.
int BBMgr_ImxBbtFamily::BB_InitialHandleBBMark() { return m_reader.Reset(); }

int BBMgr_ImxBbtFamily::BB_TableGetNumPages() { return static_cast<int>(kTablePagesRead); }

int BBMgr_ImxBbtFamily::BB_TableQueryPage(int index, int& block, int& page) {
  const bbm::BbtPlacement placement = {m_dev_blocks - kTablePagesRead, kTablePagesRead, 1, 0};
  return placement.QueryPage(index, block, page);
}

void BBMgr_ImxBbtFamily::OwnBlockMarked(uint32_t s, uint32_t block, int index, bool mayDisable) {
  const uint32_t table = m_dev_blocks - 1;
  const uint32_t skt = SocketNumChange(s + 1);
  uint32_t flag = 0;
  if (m_debug_level >= 2 || (!mayDisable && m_debug_level >= 1)) {
    EventLogf("BBmark found: s:%d b:%d i:%d, Enabling Erase & Program for BBTABLE block.",
              static_cast<int>(skt), static_cast<int>(block), index);
    flag = 1;
  } else if (m_debug_level == 1) {
    EventLogf("BBmark found: s:%d b:%d i:%d, Disabling Erase & Program for BBTABLE block.",
              static_cast<int>(skt), static_cast<int>(block), index);
  } else {
    return;
  }
  m_flashapi_p->BlockFlagSet(0, table, flag);
  m_flashapi_p->BlockFlagSet(1, table, flag);
  m_flashapi_p->BlockFlagsCommit();
}

int BBMgr_ImxBbtFamily::BB_GetBadBlockInfo(unsigned char* info) {
  if (info == nullptr || !m_reader.AnyFound()) return 0;
  int found = bbm::BbtReader::kNotFound;
  for (uint32_t s = 0; s < kSockets; ++s) {
    if (m_reader.LastFound(s) > found) found = m_reader.LastFound(s);
  }
  const uint16_t active = ActiveDUTMask();
  for (uint32_t s = 0; s < kSockets; ++s) {
    if ((active & (1u << s)) == 0 || m_reader.LastFound(s) != bbm::BbtReader::kNotFound) continue;
    EventLogf("Fresh and Reprogram devices are mixed %x", static_cast<unsigned>(found));
    m_flashapi_p->SocketFail(6, 1u << s, 0x4242, 1);
  }
  return m_reader.CopyInfo(info, true);
}

bool BBMgr_ImxBbtFamily::MapBlocks() {
  bbm::PartitionMapRules rules;
  rules.notEnough = bbm::kNotEnoughOnDut;
  rules.fill = bbm::MAP_FILL_IDENTITY;
  rules.lastIdentity = m_variant->identityLast;
  rules.tableBlock = m_dev_blocks - 1;
  return bbm::PartitionMapsBuild(*this, Partitions(), m_block_map, &m_part_bad[0][0], kParts,
                                 rules);
}

bool BBMgr_ImxBbtFamily::BadBlocksReadNotify() {
  if (BadBlockMgr::BadBlocksReadNotify()) return true;
  const bool result = MapBlocks();
  if (m_debug_level == 0) return result;
  const uint16_t active = ActiveDUTMask();
  for (uint32_t s = kSockets; s-- > 0;) {
    if ((active & (1u << s)) == 0) continue;
    for (uint32_t p = 0; p < m_num_parts; ++p) PrintPartitionTable(s, p);
  }
  for (uint32_t s = kSockets; s-- > 0;) {
    if ((active & (1u << s)) != 0) PrintMappedBlocks(s);
  }
  return result;
}

void BBMgr_ImxBbtFamily::PrintPartitionTable(uint32_t s, uint32_t p) {
  if (p == 0) EventLog("Skt P StartB EndB Size BB");
  if (!IsPartitionUsed(p)) return;
  EventLogf("%3X %1X %4d %4d %4d %4d", static_cast<unsigned>(SocketNumChange(s + 1)),
            static_cast<unsigned>(p), static_cast<int>(m_part_start[p]),
            static_cast<int>(m_part_end[p]), static_cast<int>(m_part_size[p]),
            static_cast<int>(m_part_bad[s][p]));
}

void BBMgr_ImxBbtFamily::PrintMappedBlocks(uint32_t s) {
  const bbm::BadListView list = bbm::BadListView::OfSocket(*this, s);
  for (uint32_t k = 0; k < list.Size(); ++k) {
    const uint32_t b = list.At(k);
    if (b >= m_dev_blocks) continue;
    EventLogf("SKT:%d, Blocks mapped %d --> %d", static_cast<int>(SocketNumChange(s + 1)),
              static_cast<int>(b), static_cast<int>(m_block_map[s][b]));
  }
}

BBMgr_ImxBbtFamily::~BBMgr_ImxBbtFamily() {
  for (unsigned char*& page : m_table_page) HostFree(page);
  m_reader.Free();
}
