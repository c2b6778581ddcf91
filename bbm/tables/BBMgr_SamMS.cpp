// The BBFI block (per socket, W = m_page_size entries per table page, S =
// m_spare_size words, D = device blocks, M = m_blk_bad_max, P = bytes per
// full page; T = D - M - 1 is its logical block).
//
// The BBFI block is the first good block from D - 1 down (among the top
// M + 1). Each bad block l of the socket, from block 0 up (the top blocks
// too), takes the next good block from the BBFI block - 1 down.
//
//   page   contents
//   0      the image's first page (block 0, page 0), main and spare
//   1 ..   the table, one full page each
//
// The table, bytes from the start of page 1:
//
//   0 .. 1                  the count, little-endian u16: bad blocks skipped at
//                           the top, every bad block of the device, and every
//                           bad candidate skipped (a block can count twice)
//   2 + 2 (l + k S)         block l's entry, k = (l + 1) div W for l >= W - 1,
//                           else 0: FF FF for a good block, the replacement
//                           little-endian for a bad one; l = 0 .. D - 1
//   spare of a full page    the image's first-page spare area, bytes 8 .. 10
//                           the make_ecc_512 bytes of the page's first 512
//                           main bytes (computed after the count is written)
//   the rest                FF
//
// So page 1 holds the count and blocks 0 .. W - 2, page n the blocks
// (n - 1) W - 1 .. n W - 2; a page not filled to its last entry keeps an
// erased spare area.
#include "bbm/tables/BBMgr_SamMS.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "ByteOrder.h"
#include "LM_Phapi.h"
#include "bbm/common/bad_list.h"
#include "bbm/ecc/EccGen.h"
#include "platform/ose.h"

namespace {
constexpr uint32_t kMarkOffset = 2;
constexpr uint32_t kEccAt = 8;  // in the spare area
constexpr uint32_t kEccChunk = 512;
constexpr uint32_t kBlockLimit = 0x10000;  // entries hold 16 bits
constexpr uint16_t kGood = 0xFFFF;
}  // namespace

BBMgr_SamMS::BBMgr_SamMS(uint32_t dev_blocks, uint32_t image_blocks, uint32_t pages_per_blk,
                         uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_size,
                         FlashProgAPI* flashapi_p, uint8_t dev_width, uint32_t die_avail_start,
                         uint32_t die_image_start, uint32_t die_avail_end,
                         uint32_t die_image_end, uint32_t whole_avail_max, uint32_t)
    : BadBlockMgr(dev_blocks, image_blocks, pages_per_blk, blk_bad_max, page_size, spare_size,
                  flashapi_p, dev_width, die_avail_start, die_image_start, die_avail_end,
                  die_image_end, whole_avail_max, kMarkOffset) {
  m_spare_bytes = m_spare_size * m_dev_word_size;
}

BBMgr_SamMS::~BBMgr_SamMS() {
  dbgprintf("BBMgr_SamMS: dtor\n");
  for (SocketRecord& r : m_skt) HostFree(r.m_bbfi_p);
  HostFree(m_first_page_p);
  HostFree(m_next_page_p);
  HostFree(m_spare_tmpl_p);
}

// The host copies into our page; a read short of the page (past the
// image's end) leaves the rest erased.
void BBMgr_SamMS::ReadImagePage(uint32_t offset, unsigned char*& page) {
  std::memset(page, 0xFF, m_page_sz_bytes);
  void* buffer = page;
  const uint32_t got = m_flashapi_p->ImageRead(offset, &buffer, m_page_sz_bytes);
  if (buffer != page) {  // the host handed its own bytes instead
    const uint32_t n = got < m_page_sz_bytes ? got : m_page_sz_bytes;
    if (buffer != nullptr) std::memcpy(page, buffer, n);
  } else if (got < m_page_sz_bytes) {
    std::memset(page + got, 0xFF, m_page_sz_bytes - got);
  }
}

void BBMgr_SamMS::Initialize() {
  // The table gives every block one 16-bit word of a 16-bit device's page.
  if (m_dev_word_size != 2) {
    RaiseError(LM_ERR_CONFIG, "Samsung Windows CE style tables need a 16-bit device");
  }
  if (m_dev_blocks > kBlockLimit) {
    RaiseError(LM_ERR_CONFIG, "Samsung Windows CE style tables hold block numbers up to 65535");
  }
  m_bbfi_bytes = m_pages_per_blk > 1 ? (m_pages_per_blk - 1) * m_page_sz_bytes : 0;
  if (m_page_size < 2 || m_dev_blocks == 0 ||
      EntryOffset(m_dev_blocks - 1) + 2 > m_bbfi_bytes) {
    RaiseError(LM_ERR_CONFIG, "Samsung Windows CE style table does not fit the BBFI block");
  }
  if (m_mainarea_sz_bytes < kEccChunk || m_spare_bytes < kEccAt + 3 ||
      m_blk_bad_max >= m_dev_blocks) {
    RaiseError(LM_ERR_CONFIG, "Samsung Windows CE style table does not fit the device's pages");
  }
  for (unsigned char** page : {&m_first_page_p, &m_next_page_p}) {
    if (*page == nullptr) {
      *page = static_cast<unsigned char*>(HostAllocOrRaise(m_page_sz_bytes, "the image page"));
    }
  }
  if (m_spare_tmpl_p == nullptr) {
    m_spare_tmpl_p =
        static_cast<unsigned char*>(HostAllocOrRaise(m_spare_bytes, "the spare template"));
  }
  ReadImagePage(0, m_first_page_p);
  std::memcpy(m_spare_tmpl_p, m_first_page_p + m_mainarea_sz_bytes, m_spare_bytes);
  for (SocketRecord& r : m_skt) {
    if (r.m_bbfi_p == nullptr) {
      r.m_bbfi_p = static_cast<unsigned char*>(HostAllocOrRaise(m_bbfi_bytes, "the BBFI table"));
    }
  }
  BadBlockMgr::Initialize();
  bbm::ReservedAreaPlanner::Settings plan;
  plan.order = bbm::ReplaceOrder::kTopDown;
  m_plan.Configure(plan);
}

uint32_t BBMgr_SamMS::EntryOffset(uint32_t block) const {
  const uint32_t w = m_page_size;
  const uint32_t k = block + 1 >= w ? (block + 1) / w : 0;
  return 2 + 2 * (block + k * m_spare_size);
}

unsigned char* BBMgr_SamMS::GetPointerToBlockInBBFI(unsigned char* table, uint32_t block) const {
  if (block >= m_dev_blocks) return nullptr;
  return table + EntryOffset(block);
}

void BBMgr_SamMS::BlockNumTranslate(uint32_t logBlock, uint32_t phys[4]) {
  const uint32_t t = m_dev_blocks - m_blk_bad_max - 1;
  for (uint32_t s = 0; s < kSockets; ++s) {
    phys[s] = logBlock == t ? m_skt[s].m_bbfi_block : m_plan.Translate(s, logBlock);
  }
}

uint32_t BBMgr_SamMS::NumBlocksProgGet() {
  const uint32_t avail = m_dev_blocks - m_blk_bad_max;
  return m_image_blocks < avail ? m_image_blocks : avail;
}

uint32_t BBMgr_SamMS::NumBlocksReadGet() { return NumBlocksProgGet(); }

bool BBMgr_SamMS::FailSocket(uint32_t s, bool* result) {
  char line[64];
  std::snprintf(line, sizeof line, "Number of bad blocks exceeds maximum on dut%d",
                static_cast<int>(SocketNumChange(s + 1)));
  if (m_plan.FailSocket(s, line)) *result = true;
  return true;
}

bool BBMgr_SamMS::BadBlocksReadNotify() {
  if (BadBlockMgr::BadBlocksReadNotify()) return true;
  bool result = false;
  const uint32_t d = m_dev_blocks;
  const uint32_t m = m_blk_bad_max;
  const uint32_t t = d - m - 1;
  m_plan.Forget();
  for (uint32_t s = 0; s < kSockets; ++s) {
    SocketRecord& r = m_skt[s];
    const bbm::BadListView list = bbm::BadListView::OfSocket(*this, s);
    r.m_bbfi_count = 0;
    r.m_next_repl_block = 0;
    std::memset(r.m_bbfi_p, 0xFF, m_bbfi_bytes);
    r.m_bbfi_block = d - 1;
    while (list.Contains(r.m_bbfi_block) && r.m_bbfi_block > t) {
      ++r.m_bbfi_count;
      --r.m_bbfi_block;
    }
    if (r.m_bbfi_count >= m) {
      FailSocket(s, &result);
      continue;
    }
    // Candidates stay above T: the count reaches M before they would pass
    // it, so a pool that runs out means a socket that fails anyway.
    const uint32_t top = r.m_bbfi_count;
    const bool planned = m_plan.PlanSocket(s, {t + 1, r.m_bbfi_block - 1 - t});
    r.m_next_repl_block = m_plan.StopPoint(s);
    r.m_bbfi_count = top + (r.m_bbfi_block - 1 - r.m_next_repl_block);
    if (!planned || r.m_bbfi_count >= m) {
      FailSocket(s, &result);
      continue;
    }
    for (uint32_t j = 0; j < list.Size(); ++j) {
      const BadBlkTable& e = m_bad_blks[s][j];
      byteorder::StoreLe16(GetPointerToBlockInBBFI(r.m_bbfi_p, e.blk), static_cast<uint16_t>(e.info));
    }
    byteorder::StoreLe16(r.m_bbfi_p, static_cast<uint16_t>(r.m_bbfi_count));
    ClosePages(s);
  }
  return result;
}

// Every table page filled to its last entry gets the spare template and
// the ECC of its first 512 main bytes.
void BBMgr_SamMS::ClosePages(uint32_t s) {
  unsigned char* table = m_skt[s].m_bbfi_p;
  const uint32_t w = m_page_size;
  for (uint32_t n = 1; n * w - 2 < m_dev_blocks && n * m_page_sz_bytes <= m_bbfi_bytes; ++n) {
    unsigned char* page = table + (n - 1) * m_page_sz_bytes;
    unsigned char* spare = page + m_mainarea_sz_bytes;
    std::memcpy(spare, m_spare_tmpl_p, m_spare_bytes);
    make_ecc_512(page);
    std::memcpy(spare + kEccAt, ecc_gen, 3);
  }
}

void BBMgr_SamMS::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                              unsigned char* data[4], ImagePageInfo& info) {
  const uint32_t t = m_dev_blocks - m_blk_bad_max - 1;
  const uint32_t ppb = m_pages_per_blk;
  mode = DATA_MODE_IMAGE;
  if (block == t) {
    if (page >= 1 && ppb < 2) RaiseError(LM_ERR_CONFIG, "Bad pBFFI");
    if (page >= ppb) RaiseError(LM_ERR_OUT_OF_RANGE, nullptr);
    mode = DATA_MODE_SCHEME;
    for (uint32_t s = 0; s < kSockets; ++s) {
      if (!m_plan.Planned(s)) {
        data[s] = nullptr;  // failed, or no devices yet
      } else {
        data[s] = page == 0 ? m_first_page_p : m_skt[s].m_bbfi_p + (page - 1) * m_page_sz_bytes;
      }
    }
    return;
  }
  if (page + 1 < ppb) {
    BadBlockMgr::PageDataGet(block, page + 1, mode, data, info);
    return;
  }
  if (page >= ppb) RaiseError(LM_ERR_OUT_OF_RANGE, nullptr);
  if (block == info.startBlock + info.numBlocks - 1) {
    // The next block's first page lies past the window: the scheme's copy
    // of it goes to every socket as the scheme's page.
    ReadImagePage((block + 1) * ppb * m_page_sz_bytes, m_next_page_p);
    for (uint32_t s = 0; s < kSockets; ++s) data[s] = m_next_page_p;
    mode = DATA_MODE_SCHEME;
    return;
  }
  BadBlockMgr::PageDataGet(block + 1, 0, mode, data, info);
}

namespace {
const int _BBDummy =
    RegisterBBScheme<BBMgr_SamMS, 16>("Samsung Windows CE style", "BBMgr_SamMS");
}  // namespace
