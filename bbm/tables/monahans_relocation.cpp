// The relocation table page (last page of block 0, per socket).
//
// Every bad block of a socket's list is relocated to a good block counted
// down from T - 1 (T = "MON: Next Block of Reserved Area", by default the
// device's block count), past the socket's own bad blocks: the lowest bad
// block gets the highest good block below T. The table lists every bad
// block with its relocation; a bad block inside the reserved area itself
// (at or above T - R) is not relocated and carries 0xFFFF. The table
// replaces the first 4 + 4R bytes of the image's last page of block 0; the
// rest of that page, spare area included, is the image's own, and with
// "Spare area" set the spare area gets the ECC of the main area as built.
//
// Page offsets (mb = main bytes per page, P = main + spare bytes, n = the
// socket's listed bad blocks, R = "MON: Number of Reserved blocks"); u16
// fields as the device receives them on its bus:
//
//   offset           size          contents
//   0                2             "NR": bytes 4E 52 (8-bit device)
//   2                2             n
//   4 + 4j           2             bad block of list entry j (low 16 bits), j < n
//   6 + 4j           2             its relocation (low 16 bits), or FFFF
//   4 + 4n .. 3 + 4R               FF
//   4 + 4R .. P - 1                the image's bytes of that page
//   mb + 40 + 6c     6             ECC of main chunk c (512 bytes), when enabled
//
// On an 8-bit device the u16 fields are stored low byte first. On a 16-bit
// device each field is one bus word: the page buffer holds it high byte
// first (the header reads 52 4E), so the device receives the same words as
// an 8-bit device receives bytes in little-endian order.
//
// ECC of chunk c: "Monahans BBM" stores ECC_Monahans_6BYTE e0..e5 (over the
// chunk read in bus words) as e0 e1 e2 e3 e4 e5 on an 8-bit device and
// e1 e0 e3 e2 e5 e4 on a 16-bit device. "Monahans with AtmelECC" stores
// ECC_Monahans_2_3BByte the same way, and on a 16-bit device with "ECC Byte
// Swap Enable" set in e0..e5 order.
#include "bbm/tables/monahans_relocation.h"

#include <cstdio>
#include <cstring>

#include "ByteOrder.h"
#include "LM_Phapi.h"
#include "bbm/common/table_page.h"
#include "bbm/ecc/monahans_ecc.h"
#include "platform/ose.h"

namespace {

const char* const kReservedFeature = "MON: Number of Reserved blocks";
const char* const kForceFillFeature = "MON: Force filling FF to reserved bad block tables";
const char* const kNextReservedFeature = "MON: Next Block of Reserved Area";
const char* const kByteSwapFeature = "ECC Byte Swap Enable";

constexpr uint32_t kLargePageSpareBytes = 64;
constexpr uint32_t kEccChunk = 512;
constexpr uint32_t kEccOffset = 40;        // first ECC byte in the spare area
constexpr uint32_t kEccBytes = 6;          // per chunk
constexpr uint32_t kBlockLimit = 0x10000;  // table fields hold 16 bits
constexpr uint16_t kNotRelocated = 0xFFFF;

}  // namespace

MonahansRelocation::~MonahansRelocation() {
  for (uint32_t s = 0; s < kSockets; ++s) HostFree(m_table_page[s]);
}

void MonahansRelocation::Fail(uint32_t code, const char* text, uint32_t line) const {
  RaiseError(code, text, line, m_source_file);
}

void MonahansRelocation::Initialize() {
  BadBlockMgr::Initialize();
  if (m_spare_size * m_dev_word_size != kLargePageSpareBytes) {
    Fail(LM_ERR_CONFIG, kLargePageOnlyText);
  }
  m_reserved_blocks = kReservedPreset;
  RequiredFeatureGet(kReservedFeature, &m_reserved_blocks, __LINE__, m_source_file);
  if (m_reserved_blocks > m_dev_blocks) {
    Fail(LM_ERR_CONFIG, "the value of 'MON: Number of Reserved blocks' is over range!");
  }
  // 4R + 4 >= mb, without letting 4R wrap.
  if (m_reserved_blocks >= m_mainarea_sz_bytes / 4 ||
      4 * m_reserved_blocks + 4 >= m_mainarea_sz_bytes) {
    Fail(LM_ERR_CONFIG, "No Enough space for the BB table\n");
  }
  dbgprintf("Number of Reserved blocks=#%d\n", static_cast<int>(m_reserved_blocks));

  uint32_t value = 0;
  SFValueGetOptional(m_spec_func_spare_area_type, &value);
  m_ecc_enabled = value != 0;
  if (m_ecc_enabled) dbgprintf("Need to Update ECC field\n");
  if (m_table_ecc == TableEcc::kTwoThreeByte) {
    value = 0;
    SFValueGetOptional(kByteSwapFeature, &value);
    m_ecc_byte_swap = value != 0;
  }
  value = 0;
  SFValueGetOptional(kForceFillFeature, &value);
  m_force_fill = value == 1;
  m_next_reserved = m_dev_blocks;
  SFValueGetOptional(kNextReservedFeature, &m_next_reserved);
  CheckLayout();

  const uint32_t r = m_reserved_blocks;
  bbm::ReservedAreaPlanner::Settings plan;
  plan.no_data = {m_dev_blocks - r, r};
  plan.pool = {m_next_reserved - r, r};
  plan.order = bbm::ReplaceOrder::kTopDown;
  plan.keep_from = m_next_reserved - r;
  m_reloc.Configure(plan);
  m_reloc.CommitNoDataFlags();

  for (uint32_t s = 0; s < kSockets; ++s) {
    if (m_table_page[s] != nullptr) continue;
    m_table_page[s] = static_cast<unsigned char*>(m_flashapi_p->HostMemAlloc(m_page_sz_bytes));
    if (m_table_page[s] == nullptr) Fail(LM_ERR_CONFIG, "No Enough memory allocated\n");
  }
}

// Geometries and settings the table cannot serve: the force-fill pages
// below the table page, 16-bit block fields, ECC bytes inside the page,
// and relocations that stay clear of the programmed blocks.
void MonahansRelocation::CheckLayout() {
  if (m_pages_per_blk < kFillPages) {
    Fail(LM_ERR_CONFIG, "Monahans table needs at least 24 pages per block");
  }
  if (m_dev_blocks > kBlockLimit || m_next_reserved > kBlockLimit) {
    Fail(LM_ERR_CONFIG, "Monahans table holds block numbers up to 65535 only");
  }
  const uint32_t chunks = m_mainarea_sz_bytes / kEccChunk;
  if (m_ecc_enabled && kEccOffset + kEccBytes * chunks > m_spare_sz_bytes) {
    Fail(LM_ERR_CONFIG, "Monahans table ECC does not fit the spare area");
  }
  const uint32_t t = m_next_reserved;
  if (t < m_dev_blocks && (t < m_reserved_blocks || t - m_reserved_blocks < NumBlocksProgGet())) {
    Fail(LM_ERR_CONFIG,
         "'MON: Next Block of Reserved Area' leaves no reserved area above the image");
  }
}

void MonahansRelocation::BlockNumTranslate(uint32_t logBlock, uint32_t phys[4]) {
  BlockNumTranslate(logBlock, phys, 0);
}

void MonahansRelocation::BlockNumTranslate(uint32_t logBlock, uint32_t phys[4], uint32_t) {
  for (uint32_t s = 0; s < kSockets; ++s) {
    phys[s] = m_reloc.Translate(s, logBlock);
    if (phys[s] >= m_dev_blocks && !m_reloc.Failed(s)) Fail(LM_ERR_OUT_OF_RANGE, nullptr);
  }
}

uint32_t MonahansRelocation::NumBlocksProgGet() {
  const uint32_t avail = m_dev_blocks > m_reserved_blocks ? m_dev_blocks - m_reserved_blocks : 0;
  return m_image_blocks < avail ? m_image_blocks : avail;
}

bool MonahansRelocation::BadBlocksReadNotify() {
  if (BadBlockMgr::BadBlocksReadNotify()) return true;
  bool result = false;
  m_reloc.Forget();
  for (uint32_t s = 0; s < kSockets; ++s) {
    const uint32_t n = m_bad_blks_listed[s];
    if (n > m_reserved_blocks || !m_reloc.PlanSocket(s)) {
      char line[96];
      std::snprintf(line, sizeof line,
                    "Found too many bad blocks: %d, on DUT%d, max allowed is %d \n",
                    static_cast<int>(n), static_cast<int>(SocketNumChange(s + 1)),
                    static_cast<int>(m_reserved_blocks));
      if (m_reloc.FailSocket(s, line)) result = true;
      continue;
    }
    BuildTablePage(s);
  }
  return result;
}

// Header and entries over an erased page; the image's bytes come in at
// PageDataGet.
void MonahansRelocation::BuildTablePage(uint32_t s) {
  unsigned char* page = m_table_page[s];
  std::memset(page, 0xFF, m_page_sz_bytes);
  void (*store)(uint8_t*, uint16_t);
  if (m_dev_word_size == 1) {
    store = byteorder::StoreLe16;
  } else if (m_dev_word_size == 2) {
    store = byteorder::StoreBe16;
  } else {
    dbgprintf("Not Supportted A\n");
    return;
  }
  const uint32_t n = m_bad_blks_listed[s];
  store(page, 0x524E);  // "NR" as the device reads it
  store(page + 2, static_cast<uint16_t>(n));
  for (uint32_t j = 0; j < n; ++j) {
    const BadBlkTable& e = m_bad_blks[s][j];
    const uint16_t target = m_reloc.Replaces(e.blk) ? static_cast<uint16_t>(e.info) : kNotRelocated;
    store(page + 4 + 4 * j, static_cast<uint16_t>(e.blk));
    store(page + 6 + 4 * j, target);
  }
}

void MonahansRelocation::PutTableEcc(unsigned char* page) const {
  const bool exchange = m_dev_word_size == 2 && !m_ecc_byte_swap;
  MonahansSpareEccPut(page, m_mainarea_sz_bytes, kEccOffset,
                      m_table_ecc == TableEcc::kSixByte ? MonahansEccKind::kSixByte
                                                        : MonahansEccKind::kTwoThreeByte,
                      static_cast<unsigned char>(m_dev_word_size), exchange);
}

void MonahansRelocation::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                                     unsigned char* data[4], ImagePageInfo& info) {
  if (block >= NumBlocksProgGet() || page >= m_pages_per_blk) Fail(LM_ERR_OUT_OF_RANGE, nullptr);
  mode = DATA_MODE_IMAGE;
  BadBlockMgr::PageDataGet(block, page, mode, data, info);
  if (block != 0 || page < m_pages_per_blk - kFillPages) return;
  if (page == m_pages_per_blk - 1) {
    const uint32_t tableEnd = 4 + 4 * m_reserved_blocks;
    const unsigned char* image = data[0];
    unsigned char* pages[kSockets] = {nullptr, nullptr, nullptr, nullptr};
    for (uint32_t s = 0; s < kSockets; ++s) {
      if (!m_reloc.Planned(s)) continue;  // failed, or no devices yet: no table to write
      unsigned char* table = m_table_page[s];
      std::memcpy(table + tableEnd, image + tableEnd, m_page_sz_bytes - tableEnd);
      if (m_ecc_enabled) PutTableEcc(table);
      pages[s] = table;
    }
    bbm::HandTablePages(mode, data, pages);
    return;
  }
  if (m_force_fill) {
    for (uint32_t s = 0; s < kSockets; ++s) data[s] = nullptr;
  }
}

void MonahansRelocation::PageDataGetRead(uint32_t block, uint32_t page, unsigned char*& data,
                                         ImagePageInfo& info) {
  DATA_MODE_E mode = DATA_MODE_IMAGE;
  unsigned char* pages[4] = {nullptr, nullptr, nullptr, nullptr};
  BadBlockMgr::PageDataGet(block, page, mode, pages, info);
  data = pages[0];
}
