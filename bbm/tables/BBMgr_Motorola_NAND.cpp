// The table blocks (per socket; D = device blocks, N = m_blk_bad_max, M =
// the programmed blocks = min(image blocks, D - N), mb = main bytes, P =
// main + spare bytes). The reserved area is blocks D - N - 5 .. D - 1;
// blocks D - N .. D - 1 get the erase flag and are not programmed from the
// image.
//
//   logical block   physical block                  contents     page-0 marker
//   M - 5           the highest good block          BBT copy     "fN0i"
//   M - 4           the 2nd highest good block      BBT          "bB0t"
//   M - 3           the 3rd                         BBT          "t1Bb"
//   M - 2           the 4th                         BBM          "bB0m"
//   M - 1           the 5th                         BBM          "m1Bb"
//
// Bad-block table (BBT), ceil(D / 4mb) pages: two bits per device block,
// 11 good and 00 listed bad (anywhere); page p covers blocks 4mb p on. On
// an 8-bit device byte k holds blocks 4k .. 4k + 3, block 4k + n in bits
// 2n + 1, 2n. On a 16-bit device bus word w holds blocks 8w .. 8w + 7,
// block 8w + n in bits 2n + 1, 2n of the word (buffer byte 2w is the
// word's upper byte).
//
// Replacement map (BBM), floor(2D / mb) pages (one more when that is below
// 1024 on pages of more than 512 words): one 16-bit entry per device block,
// page p covering blocks p mb / 2 on; FFFF for no replacement, else the
// replacement's offset from D - N - 5 (low byte first on an 8-bit device,
// the bus word on a 16-bit one). Each listed block below the reserved area
// takes the next good block upward from D - N - 5, in list order.
//
// Spare area of every table page below its table's length:
//
//   mb + 1         00 on page 0 only
//   mb + 40 ..     ECC_Hamming_3BYTE of each 512-byte chunk: 3 bytes per
//                  chunk on an 8-bit device; e1 e0 f0 e2 f2 f1 per chunk
//                  pair (e, f) on a 16-bit device
//   P - 4 .. P - 1 the block's marker, on page 0 only
//
// Pages past a table's length are erased (no ECC, no marker).
#include "bbm/tables/BBMgr_Motorola_NAND.h"

#include <cstring>
#include <new>

#include "ByteOrder.h"
#include "LM_Phapi.h"
#include "bbm/SpecialBBmark.h"
#include "bbm/common/bad_list.h"
#include "bbm/common/two_bit_bbt.h"
#include "bbm/ecc/table_hamming.h"
#include "platform/ose.h"

namespace {
constexpr uint32_t kMarkRecordEntries = 64;
constexpr uint32_t kMaxMapBlocks = 8192;
constexpr uint32_t kEccChunk = 512;
constexpr uint32_t kEccAt = 40;  // in the spare area
constexpr uint32_t kZeroAt = 1;  // in the spare area, page 0

unsigned char* HeapPage(uint32_t bytes) { return new (std::nothrow) unsigned char[bytes]; }
}  // namespace

const char* const BBMgr_Motorola_NAND::BBM1_MARKER = "m1Bb";
const char* const BBMgr_Motorola_NAND::BBM0_MARKER = "bB0m";
const char* const BBMgr_Motorola_NAND::BBT1_MARKER = "t1Bb";
const char* const BBMgr_Motorola_NAND::BBT0_MARKER = "bB0t";
const char* const BBMgr_Motorola_NAND::NFI_MARKER = "fN0i";

BBMgr_Motorola_NAND::~BBMgr_Motorola_NAND() {
  delete[] m_blank_page;
  for (uint32_t s = 0; s < kSockets; ++s) {
    delete[] m_bbm_buf[s];
    delete[] m_bbt_buf[s];
  }
  HostFree(m_special_bb_mark);
}

uint32_t BBMgr_Motorola_NAND::BbmPages() const {
  const uint32_t mb = m_mainarea_sz_bytes;
  const uint32_t pages = mb == 0 ? 0 : 2 * m_dev_blocks / mb;
  return pages + (pages < 1024 && m_page_size > 512 ? 1 : 0);
}

uint32_t BBMgr_Motorola_NAND::ProgBlocks() const {
  const uint32_t avail = m_dev_blocks - m_blk_bad_max;
  return m_image_blocks < avail ? m_image_blocks : avail;
}

uint32_t BBMgr_Motorola_NAND::TableStart() const { return ProgBlocks() - kTableBlocks; }

void BBMgr_Motorola_NAND::Initialize() {
  BadBlockMgr::Initialize();
  const uint32_t mb = m_mainarea_sz_bytes;
  CheckLayout();
  m_bbt_pages = (m_dev_blocks + 4 * mb - 1) / (4 * mb);
  if (m_blank_page == nullptr) m_blank_page = HeapPage(m_page_sz_bytes);
  if (m_blank_page == nullptr) RaiseError(LM_ERR_CONFIG, "Unable to allocate Blank Page memory");
  std::memset(m_blank_page, 0xFF, m_page_sz_bytes);
  for (uint32_t s = 0; s < kSockets; ++s) {
    if (m_bbm_buf[s] == nullptr) m_bbm_buf[s] = HeapPage(BbmPages() * m_page_sz_bytes);
    if (m_bbm_buf[s] == nullptr) RaiseError(LM_ERR_CONFIG, "Unable to allocate BBM table memory");
    if (m_bbt_buf[s] == nullptr) m_bbt_buf[s] = HeapPage(m_bbt_pages * m_page_sz_bytes);
    if (m_bbt_buf[s] == nullptr) RaiseError(LM_ERR_CONFIG, "Unable to allocate BBT table memory");
  }
  if (m_image_blocks > m_dev_blocks) RaiseError(LM_ERR_CONFIG, "Image blks exceed device blks");
  if (m_special_bb_mark == nullptr) {
    m_special_bb_mark = SpecialBBmarkAlloc(*this, kMarkRecordEntries);
    SpecialBBmarkSetUserCodes(*this, m_special_bb_mark, kMarkRecordEntries);
  }

  bbm::ReservedAreaPlanner::Settings plan;
  plan.no_data = {m_dev_blocks - m_blk_bad_max, m_blk_bad_max};
  plan.erase_no_data = true;
  plan.pool = {ReservedStart(), m_blk_bad_max + kTableBlocks};
  plan.order = bbm::ReplaceOrder::kBottomUp;
  plan.keep_from = ReservedStart();
  m_plan.Configure(plan);
}

// The reserved area and five table blocks on the device, the ECC and the
// marker inside the spare area, and both tables inside their pages.
void BBMgr_Motorola_NAND::CheckLayout() const {
  const uint32_t mb = m_mainarea_sz_bytes;
  if (mb == 0 || m_blk_bad_max + kTableBlocks > m_dev_blocks ||
      ProgBlocks() < kTableBlocks) {
    RaiseError(LM_ERR_CONFIG, "Motorola NAND tables need five blocks above the image");
  }
  const uint32_t chunks = (mb + kEccChunk - 1) / kEccChunk;
  if (m_dev_word_size == 2 && chunks % 2 != 0) {
    RaiseError(LM_ERR_CONFIG, "Motorola NAND ECC pairs need an even number of 512-byte chunks");
  }
  if (kEccAt + 3 * chunks + m_marker_len > m_spare_sz_bytes) {
    RaiseError(LM_ERR_CONFIG, "Motorola NAND table spare area is too small for the ECC and marker");
  }
  const uint32_t bbtPages = (m_dev_blocks + 4 * mb - 1) / (4 * mb);
  if (BbmPages() * (mb / 2) < m_dev_blocks || bbtPages > m_pages_per_blk ||
      BbmPages() > m_pages_per_blk) {
    RaiseError(LM_ERR_CONFIG, "Motorola NAND tables do not fit their pages");
  }
}

void BBMgr_Motorola_NAND::BlockNumTranslate(uint32_t logBlock, uint32_t phys[4]) {
  const uint32_t first = TableStart();
  for (uint32_t s = 0; s < kSockets; ++s) {
    if (logBlock < first) {
      phys[s] = m_plan.Translate(s, logBlock);
    } else if (logBlock < first + kTableBlocks) {
      // The (k + 1)-th good block from D - 1 down.
      bbm::ReplacementCursor top(m_bad_blks[s], m_bad_blks_listed[s], {0, m_dev_blocks},
                                 bbm::ReplaceOrder::kTopDown);
      uint32_t block = logBlock;
      for (uint32_t k = 0; k <= logBlock - first; ++k) {
        if (!top.Take(&block)) block = logBlock;
      }
      phys[s] = block;
    }
  }
}

uint32_t BBMgr_Motorola_NAND::NumBlocksProgGet() { return ProgBlocks(); }

uint32_t BBMgr_Motorola_NAND::NumBlocksReadGet() { return NumBlocksProgGet(); }

bool BBMgr_Motorola_NAND::HasSpecialBBmark() { return true; }

uint16_t* BBMgr_Motorola_NAND::GetSpecialBBmark() { return m_special_bb_mark; }

bool BBMgr_Motorola_NAND::BadBlocksReadNotify() {
  const bool result = BadBlockMgr::BadBlocksReadNotify();
  if (!result) {
    const uint32_t first = TableStart();
    for (uint32_t b = first; b < first + kTableBlocks; ++b) m_flashapi_p->BlockFlagSet(1, b, 1);
    m_plan.SetNoDataFlags();
    MapTableGenerate();
  }
  m_flashapi_p->BlockFlagsCommit();
  return result;
}

void BBMgr_Motorola_NAND::MapTableGenerate() {
  if (m_dev_blocks > kMaxMapBlocks) RaiseError(LM_ERR_CONFIG, "BBM table is larger than one block");
  m_plan.Forget();
  for (uint32_t s = 0; s < kSockets; ++s) {
    std::memset(m_bbm_buf[s], 0xFF, BbmPages() * m_page_sz_bytes);
    std::memset(m_bbt_buf[s], 0xFF, m_bbt_pages * m_page_sz_bytes);
    // The pool holds five good blocks more than any list replaces.
    m_plan.PlanSocket(s);
    BadBlkTable* list = m_bad_blks[s];
    const uint32_t listed = list == nullptr ? 0 : m_bad_blks_listed[s];
    for (uint32_t j = 0; j < listed; ++j) {
      const uint32_t b = list[j].blk;
      UPDATE_BBT(b, m_bbt_buf[s]);
      if (m_plan.Replaces(b)) {
        list[j].info = FindReplacement(b, static_cast<uint16_t>(j), static_cast<int>(s));
        UPDATE_BBM(b, m_bbm_buf[s], list[j].info);
      }
    }
  }
}

uint32_t BBMgr_Motorola_NAND::FindReplacement(uint32_t block, uint16_t, int socket) {
  // The plan holds it: the lists are ascending, so the j-th listed block
  // takes the (j + 1)-th good pool block.
  return m_plan.Translate(static_cast<uint32_t>(socket), block);
}

void BBMgr_Motorola_NAND::UPDATE_BBT(uint32_t block, unsigned char* table) {
  const uint32_t mb = m_mainarea_sz_bytes;
  const uint32_t perPage = 4 * mb;
  const uint32_t page = block / perPage;
  if (page >= m_bbt_pages) RaiseError(LM_ERR_CONFIG, "Bad BBT table");
  uint32_t byte = (block % perPage) / 4;
  // A 16-bit bus word's upper byte (blocks 8w + 4 .. 8w + 7) comes first.
  if (m_dev_word_size == 2) byte ^= 1u;
  unsigned char* at = table + page * m_page_sz_bytes + byte;
  *at = static_cast<unsigned char>(*at & bbm::BbtClearMask(block));
}

void BBMgr_Motorola_NAND::UPDATE_BBM(uint32_t block, unsigned char* map, uint32_t replacement) {
  const uint32_t mb = m_mainarea_sz_bytes;
  const uint16_t value = static_cast<uint16_t>(replacement - ReservedStart());
  unsigned char* at = map + (block / (mb / 2)) * m_page_sz_bytes + (2 * block) % mb;
  if (m_dev_word_size == 2) {
    byteorder::StoreBe16(at, value);
  } else {
    byteorder::StoreLe16(at, value);
  }
}

void BBMgr_Motorola_NAND::InsertTableMarker(uint32_t block, unsigned char* page) {
  const uint32_t first = TableStart();
  const char* const markers[kTableBlocks] = {NFI_MARKER, BBT0_MARKER, BBT1_MARKER, BBM0_MARKER,
                                             BBM1_MARKER};
  if (block < first || block - first >= kTableBlocks) return;
  page[m_mainarea_sz_bytes + kZeroAt] = 0x00;
  std::memcpy(page + m_page_sz_bytes - m_marker_len, markers[block - first], m_marker_len);
}

void BBMgr_Motorola_NAND::PutEcc(unsigned char* page) const {
  const uint32_t mb = m_mainarea_sz_bytes;
  unsigned char* out = page + mb + kEccAt;
  const unsigned char ws = static_cast<unsigned char>(m_dev_word_size);
  if (m_dev_word_size != 2) {
    for (uint32_t c = 0; c * kEccChunk < mb; ++c) ECC_Hamming_3BYTE(page + kEccChunk * c, out + 3 * c, ws);
    return;
  }
  for (uint32_t p = 0; 2 * p * kEccChunk < mb; ++p) {
    unsigned char e[3];
    unsigned char f[3];
    ECC_Hamming_3BYTE(page + kEccChunk * 2 * p, e, ws);
    ECC_Hamming_3BYTE(page + kEccChunk * (2 * p + 1), f, ws);
    const unsigned char six[6] = {e[1], e[0], f[0], e[2], f[2], f[1]};
    std::memcpy(out + 6 * p, six, sizeof six);
  }
}

void BBMgr_Motorola_NAND::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                                      unsigned char* data[4], ImagePageInfo& info) {
  const uint32_t first = TableStart();
  if (block < first || block - first >= kTableBlocks) {
    BadBlockMgr::PageDataGet(block, page, mode, data, info);
    return;
  }
  const bool map = block - first >= 3;
  const uint32_t pages = map ? BbmPages() : m_bbt_pages;
  for (uint32_t s = 0; s < kSockets; ++s) {
    if (page >= pages) {
      data[s] = m_blank_page;
      continue;
    }
    data[s] = (map ? m_bbm_buf[s] : m_bbt_buf[s]) + page * m_page_sz_bytes;
    PutEcc(data[s]);
    if (page == 0) InsertTableMarker(block, data[s]);
  }
  mode = DATA_MODE_SCHEME;
}

namespace {
const int _BBDummy =
    RegisterBBScheme<BBMgr_Motorola_NAND, 174>("Motorola NAND", "BBMgr_Motorola_NAND");
}  // namespace
