// The table blocks (logical blocks D - 2 and D - 1 of the image, both the
// same, in each socket's two highest good blocks). D = device blocks, T =
// "Bad Block Table Size", K = "Bit Mask Table Size", mb = main bytes, H =
// mb / 2. The reserved area is blocks D - T - 2 .. D - 3; each bad block
// below it takes the next good reserved block upward, in list order, and a
// bad reserved block stands for itself.
//
// Pages are patched in the target's byte order: on a 16-bit device the
// image page's bytes are exchanged in pairs first and back after.
//
//   page                    patched bytes
//   0                       12 .. 13: the first reserved block not handed out (LE)
//   3                       0 .. K - 1: the bit mask, bit b mod 8 of byte b / 8
//                           clear for a listed bad block b below the reserved
//                           area, set for every other block
//   4 .. 3 + ceil(T / H)    0 ..: part n = page - 4 of the bad-block table,
//                           bytes nH .. min(nH + H, T) - 1
//   other pages             the image's
//
// The bad-block table (T bytes, FF where unused): one little-endian 16-bit
// entry per listed bad block below the reserved area, in list order.
//
// On pages of more than 512 words a patched page gets the parities of its
// first 2048 main bytes in eight 256-byte chunks: chunk c's calculate_ecc1
// then calculate_ecc2, each little-endian, at spare bytes
// 16 (c / 2) + 8 + 4 (c mod 2) .. + 3; the other spare bytes are the
// image's.
#include "bbm/tables/BBMgr_MTK_WSP.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <new>

#include "ByteOrder.h"
#include "LM_Phapi.h"
#include "bbm/common/bad_list.h"
#include "bbm/ecc/table_hamming.h"
#include "platform/ose.h"

namespace {
const char* const kBbtSizeFeature = "Bad Block Table Size";
const char* const kBitMaskFeature = "Bit Mask Table Size";
constexpr uint32_t kNextReplacementAt = 12;
constexpr uint32_t kBitMaskPage = 3;
constexpr uint32_t kFirstTablePage = 4;
constexpr uint32_t kEccPageWords = 512;  // ECC only above this
constexpr uint32_t kEccBytes = 2048;
constexpr uint32_t kEccChunk = 256;
constexpr uint32_t kEccSpareBytes = 64;
}  // namespace

BBMgr_MTK_WSP::BBMgr_MTK_WSP(uint32_t dev_blocks, uint32_t image_blocks, uint32_t pages_per_blk,
                             uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_size,
                             FlashProgAPI* flashapi_p, uint8_t dev_width,
                             uint32_t die_avail_start, uint32_t die_image_start,
                             uint32_t die_avail_end, uint32_t die_image_end,
                             uint32_t whole_avail_max, uint32_t bb_mark_offset)
    : BadBlockMgr(dev_blocks, image_blocks, pages_per_blk, blk_bad_max, page_size, spare_size,
                  flashapi_p, dev_width, die_avail_start, die_image_start, die_avail_end,
                  die_image_end, whole_avail_max, bb_mark_offset) {
  dbgprintf("BBMgr_MTK_WSP::ctor\n");
}

BBMgr_MTK_WSP::~BBMgr_MTK_WSP() {
  dbgprintf("BBMgr_MTK_WSP: dtor\n");
  for (uint32_t s = 0; s < kSockets; ++s) {
    delete[] m_bbt_p[s];
    delete[] m_bitmask_p[s];
    delete[] m_page_p[s];
  }
}

void BBMgr_MTK_WSP::Initialize() {
  SFValueGetPrivate(kBbtSizeFeature, &m_usBBTSize, __LINE__, __FILE__);
  SFValueGetPrivate(kBitMaskFeature, &m_usBitMaskSize, __LINE__, __FILE__);
  dbgprintf("m_usBBTSize = %d\n", static_cast<int>(m_usBBTSize));
  dbgprintf("m_usBitMaskSize = %d\n", static_cast<int>(m_usBitMaskSize));
  const uint32_t t = m_usBBTSize;
  // The layout is checked before anything is sized by the settings: a
  // table size past the device would size the lists and tables by it.
  if (m_image_blocks > m_dev_blocks) RaiseError(LM_ERR_CONFIG, "Image blks exceed device blks");
  if (m_dev_blocks == 0) RaiseError(LM_ERR_CONFIG, "UBA area exceeds device size.");
  if (static_cast<uint64_t>(t) + 2 >= m_dev_blocks) {
    RaiseError(LM_ERR_CONFIG, "UBA start block is in RBA area.");
  }
  m_rba_blk_amount = t + 2;
  m_rba_start_blk = m_dev_blocks - t - 2;
  m_uba_start_blk = 0;
  CheckLayout();
  m_blk_bad_max = t;
  BadBlockMgr::Initialize();
  m_page_bytes = (m_page_size + m_spare_size) * m_dev_word_size;
  for (uint32_t s = 0; s < kSockets; ++s) {
    const uint32_t sizes[3] = {t, m_usBitMaskSize, m_page_bytes};
    unsigned char** buffers[3] = {&m_bbt_p[s], &m_bitmask_p[s], &m_page_p[s]};
    for (uint32_t k = 0; k < 3; ++k) {
      if (*buffers[k] == nullptr) *buffers[k] = new (std::nothrow) unsigned char[sizes[k]];
      if (*buffers[k] == nullptr) RaiseError(LM_ERR_CONFIG, "Unable to allocate WSP table memory");
      std::memset(*buffers[k], 0xFF, sizes[k]);
    }
  }
  m_user_blocks = m_image_blocks - (t + 2);

  bbm::ReservedAreaPlanner::Settings plan;
  plan.no_data = {m_rba_start_blk, t};
  plan.order = bbm::ReplaceOrder::kBottomUp;
  plan.keep_from = m_rba_start_blk;
  m_plan.Configure(plan);
  m_plan.SetNoDataFlags();
  m_flashapi_p->BlockFlagSet(1, m_dev_blocks - 2, 1);
  m_flashapi_p->BlockFlagSet(1, m_dev_blocks - 1, 1);
  m_flashapi_p->BlockFlagsCommit();
}

// The table blocks are the image's last two blocks and the bit mask must
// cover every user block, so the image fills the device; the patched
// fields and the parities stay inside their pages.
void BBMgr_MTK_WSP::CheckLayout() const {
  if (m_image_blocks != m_dev_blocks) {
    RaiseError(LM_ERR_CONFIG, "WSP image must fill the device: its last two blocks are the tables");
  }
  const uint32_t mb = m_page_size * m_dev_word_size;
  if (m_usBitMaskSize < (m_rba_start_blk + 7) / 8 || m_usBitMaskSize > mb) {
    RaiseError(LM_ERR_CONFIG, "'Bit Mask Table Size' must cover the user blocks within one page");
  }
  if (mb < kNextReplacementAt + 2 || kFirstTablePage + TablePages() > m_pages_per_blk) {
    RaiseError(LM_ERR_CONFIG, "'Bad Block Table Size' does not fit the table block");
  }
  if (m_page_size > kEccPageWords &&
      (mb < kEccBytes || m_spare_size * m_dev_word_size < kEccSpareBytes)) {
    RaiseError(LM_ERR_CONFIG, "WSP table page ECC needs 2048 main and 64 spare bytes");
  }
}

uint32_t BBMgr_MTK_WSP::TablePages() const {
  const uint32_t h = m_page_size * m_dev_word_size / 2;
  return h == 0 ? 0 : (m_usBBTSize + h - 1) / h;
}

void BBMgr_MTK_WSP::BlockNumTranslate(uint32_t logBlock, uint32_t phys[4]) {
  if (logBlock >= NumBlocksProgGet()) RaiseError(LM_ERR_OUT_OF_RANGE, nullptr);
  const uint32_t d = m_dev_blocks;
  for (uint32_t s = 0; s < kSockets; ++s) {
    if (logBlock == d - 1 || logBlock == d - 2) {
      phys[s] = m_table_blk[s][d - 1 - logBlock];
      continue;
    }
    if (logBlock >= m_user_blocks) {  // flagged out; never programmed
      phys[s] = logBlock;
      continue;
    }
    uint32_t e = logBlock + m_uba_start_blk;
    if (m_uba_start_blk <= m_rba_start_blk && m_rba_start_blk <= e) e += m_rba_blk_amount;
    if (e >= d) RaiseError(LM_ERR_CONFIG, "effective block number exceeds device size");
    phys[s] = m_plan.Translate(s, e);
  }
}

uint32_t BBMgr_MTK_WSP::NumBlocksProgGet() { return m_dev_blocks; }

uint32_t BBMgr_MTK_WSP::NumBlocksReadGet() { return m_dev_blocks; }

uint32_t BBMgr_MTK_WSP::NumWordsProgPerPageGet(uint32_t block, uint32_t) {
  const bool spare = m_prog_spare != 0 || block >= m_user_blocks;
  return spare ? m_page_size + m_spare_size : m_page_size;
}

uint32_t BBMgr_MTK_WSP::NumWordsReadPerPageGet(uint32_t, uint32_t) {
  return m_prog_spare == 1 ? m_page_size + m_spare_size : m_page_size;
}

void BBMgr_MTK_WSP::NewImageDataNotify() {}

bool BBMgr_MTK_WSP::BadBlocksReadNotify() {
  if (BadBlockMgr::BadBlocksReadNotify()) return true;
  return CalculateReplacementBlks();
}

bool BBMgr_MTK_WSP::CalculateReplacementBlks() {
  bool result = false;
  m_plan.Forget();
  const uint32_t entries = m_usBBTSize / 2;
  for (uint32_t s = 0; s < kSockets; ++s) {
    std::memset(m_bitmask_p[s], 0xFF, m_usBitMaskSize);
    const BadBlkTable* list = m_bad_blks[s];
    const uint32_t listed = list == nullptr ? 0 : m_bad_blks_listed[s];
    // The two highest good blocks of the device.
    bbm::ReplacementCursor top(list, listed, {0, m_dev_blocks}, bbm::ReplaceOrder::kTopDown);
    bool fits = top.Take(&m_table_blk[s][0]) && top.Take(&m_table_blk[s][1]);
    const uint32_t lower = m_table_blk[s][1];
    uint32_t below = 0;  // listed blocks below the reserved area
    for (uint32_t j = 0; j < listed; ++j) {
      const uint32_t b = list[j].blk;
      if (b >= m_rba_start_blk) continue;
      ++below;
      m_bitmask_p[s][b / 8] = static_cast<unsigned char>(m_bitmask_p[s][b / 8] & ~(1u << (b % 8)));
    }
    // Replacements stay below the lower table block.
    fits = fits && lower >= m_rba_start_blk &&
           m_plan.PlanSocket(s, {m_rba_start_blk, lower - m_rba_start_blk}) && below <= entries;
    m_next_replacement[s] = m_plan.StopPoint(s);
    if (!fits) {
      char line[80];
      std::snprintf(line, sizeof line, "Bad block Table overflow : %d bad blocks on DUT%d \n",
                    static_cast<int>(listed), static_cast<int>(s + 1));
      if (m_plan.FailSocket(s, line)) result = true;
      continue;
    }
    std::memset(m_bbt_p[s], 0xFF, m_usBBTSize);
    uint32_t k = 0;
    for (uint32_t j = 0; j < listed; ++j) {
      if (list[j].blk >= m_rba_start_blk) continue;
      byteorder::StoreLe16(m_bbt_p[s] + 2 * k, static_cast<uint16_t>(list[j].blk));
      ++k;
    }
  }
  return result;
}

bool BBMgr_MTK_WSP::Patched(uint32_t page) const {
  return page == 0 || page == kBitMaskPage ||
         (page >= kFirstTablePage && page - kFirstTablePage < TablePages());
}

void BBMgr_MTK_WSP::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                                unsigned char* data[4], ImagePageInfo& info) {
  if (block >= NumBlocksProgGet() || page >= m_pages_per_blk) {
    RaiseError(LM_ERR_OUT_OF_RANGE, nullptr);
  }
  mode = DATA_MODE_IMAGE;
  if (block >= m_user_blocks && m_dev_blocks - block > 2) {
    for (uint32_t s = 0; s < kSockets; ++s) data[s] = nullptr;  // flagged out
    return;
  }
  BadBlockMgr::PageDataGet(block, page, mode, data, info);
  mode = DATA_MODE_IMAGE;
  if (block < m_user_blocks || !Patched(page)) return;
  const unsigned char* image = data[0];
  mode = DATA_MODE_SCHEME;
  for (uint32_t s = 0; s < kSockets; ++s) {
    if (!m_plan.Planned(s)) {
      data[s] = nullptr;  // failed, or no devices yet
      continue;
    }
    PatchPage(s, page, image);
    data[s] = m_page_p[s];
  }
}

void BBMgr_MTK_WSP::PatchPage(uint32_t s, uint32_t page, const unsigned char* image) {
  unsigned char* p = m_page_p[s];
  std::memcpy(p, image, m_page_bytes);
  const bool exchange = m_dev_word_size == 2;
  if (exchange) BBMgr_SwapEndian(p, m_page_bytes, nullptr, 16);
  if (page == 0) {
    byteorder::StoreLe16(p + kNextReplacementAt, static_cast<uint16_t>(m_next_replacement[s]));
  } else if (page == kBitMaskPage) {
    dbgprintf("Make BitMaskTable : blk = %d, page = %d\n", static_cast<int>(m_table_blk[s][0]),
              static_cast<int>(page));
    std::memcpy(p, m_bitmask_p[s], m_usBitMaskSize);
  } else {
    dbgprintf("Make BadBlkTable : blk = %d, page = %d\n", static_cast<int>(m_table_blk[s][0]),
              static_cast<int>(page));
    const uint32_t h = m_page_size * m_dev_word_size / 2;
    const uint32_t offset = ((page - kFirstTablePage) * h) & 0xFFFFu;
    if (offset < m_usBBTSize) {
      const uint32_t left = m_usBBTSize - offset;
      std::memcpy(p, m_bbt_p[s] + offset, left < h ? left : h);
    }
  }
  if (m_page_size > kEccPageWords) PutEcc(p);
  if (exchange) BBMgr_SwapEndian(p, m_page_bytes, nullptr, 16);
}

void BBMgr_MTK_WSP::PutEcc(unsigned char* page) const {
  unsigned char* spare = page + m_page_size * m_dev_word_size;
  for (uint32_t c = 0; c < kEccBytes / kEccChunk; ++c) {
    const unsigned char* chunk = page + kEccChunk * c;
    unsigned char* out = spare + 16 * (c / 2) + 8 + 4 * (c % 2);
    byteorder::StoreLe16(out, calculate_ecc1(chunk));
    byteorder::StoreLe16(out + 2, calculate_ecc2(chunk));
  }
}

namespace {
const int _BBDummy = RegisterBBScheme<BBMgr_MTK_WSP, 148>("WSP NAND Training", "BBMgr_MTK_WSP");
}  // namespace
