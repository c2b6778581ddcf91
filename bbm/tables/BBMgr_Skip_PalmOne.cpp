// The bad-block map page (page 15 of logical block 0, per socket).
//
// The map covers the first P bytes of the page, P = the page's main-area
// size in bus units (2048 on the module's device); it lists the socket's
// bad blocks, physical block numbers in ascending order, between a start
// and an end signature. A CRC of those P bytes follows in the spare area
// of an 8-bit device. Every byte not listed, up to the end of the full
// page (main and spare), is 0xFF. The bytes are the same on every build
// and bus width: a 16-bit device receives bytes 2k and 2k + 1 as one bus
// word, high byte first.
//
//   bytes                   contents
//   0 .. 3                  CE FA AD BA  start signature
//   4 .. 7                  n, the number of entries, little-endian
//   8 + 4i .. 11 + 4i       entry i (i < n): the i-th bad block, little-endian
//                           (only its low 16 bits are kept)
//   8 + 4n .. 11 + 4n       AF DE FE CA  end signature
//   P + 1 .. P + 4          the CRC, little-endian, when P is 2048
//   4(P/4) .. 4(P/4) + 3    the CRC, little-endian, for other P
//
// The CRC is PalmOneMapCrc of bytes 0 .. P - 1 (bbm/ecc/crc32.h). The
// scheme's bad-mark offset is 0 when P is 2048 and 5 otherwise; the CRC
// never covers that spare byte. A map of 12 + 4 x (most bad blocks) bytes
// must fit the P bytes, and the CRC field the page.
#include "bbm/tables/BBMgr_Skip_PalmOne.h"

#include <cstdio>
#include <cstring>

#include "ByteOrder.h"
#include "LM_Phapi.h"
#include "bbm/common/reserved_area.h"
#include "bbm/common/table_page.h"
#include "bbm/ecc/crc32.h"
#include "platform/ose.h"

namespace {

constexpr uint32_t kMagicStart = 0xCEFAADBAu;  // big-endian bytes CE FA AD BA
constexpr uint32_t kMagicEnd = 0xAFDEFECAu;    // big-endian bytes AF DE FE CA
constexpr uint32_t kLargeMap = 2048;
constexpr uint32_t kEarlyBlocks = 4;  // blocks 0 .. 3
constexpr uint32_t kEarlyBadAllowed = 2;

uint32_t MarkOffsetFor(uint32_t pageSize) { return pageSize == kLargeMap ? 0 : 5; }

}  // namespace

BBMgr_Skip_PalmOne::BBMgr_Skip_PalmOne(uint32_t dev_blocks, uint32_t image_blocks,
                                       uint32_t pages_per_blk, uint32_t blk_bad_max,
                                       uint32_t page_size, uint32_t spare_size,
                                       FlashProgAPI* flashapi_p, uint8_t dev_width,
                                       uint32_t die_avail_start, uint32_t die_image_start,
                                       uint32_t die_avail_end, uint32_t die_image_end,
                                       uint32_t whole_avail_max, uint32_t)
    : BBMgr_SkipRule(dev_blocks, image_blocks, pages_per_blk, blk_bad_max, page_size, spare_size,
                  flashapi_p, dev_width, die_avail_start, die_image_start, die_avail_end,
                  die_image_end, whole_avail_max, MarkOffsetFor(page_size)) {}

BBMgr_Skip_PalmOne::~BBMgr_Skip_PalmOne() {
  dbgprintf("BBMgr_Skip_PalmOne: dtor\n");
  for (uint32_t s = 0; s < kSockets; ++s) {
    HostFree(m_table_page_p[s]);
    HostFree(m_map_entries_p[s]);
    m_map_count[s] = 0;
  }
}

uint32_t BBMgr_Skip_PalmOne::CrcOffset() const {
  const uint32_t p = MapBytes();
  return p == kLargeMap ? p + 1 : 4 * (p / 4);
}

void BBMgr_Skip_PalmOne::Initialize() {
  // 12 + 4N > P, without letting 4N wrap.
  const uint32_t p = MapBytes();
  if (p < 12 || m_blk_bad_max > (p - 12) / 4) {
    RaiseError(LM_ERR_CONFIG, "PalmOne map page cannot list the most bad blocks allowed");
  }
  if (CrcOffset() + 4 > m_page_sz_bytes) {
    RaiseError(LM_ERR_CONFIG, "PalmOne map page has no room for its CRC");
  }
  if (m_pages_per_blk <= kMapPage) {
    RaiseError(LM_ERR_CONFIG, "PalmOne map page needs at least 16 pages per block");
  }
  m_table_magic_start = kMagicStart;
  m_table_magic_end = kMagicEnd;
  for (uint32_t s = 0; s < kSockets; ++s) {
    m_map_count[s] = 0;
    if (m_table_page_p[s] == nullptr) {
      m_table_page_p[s] =
          static_cast<unsigned char*>(HostAllocOrRaise(m_page_sz_bytes, "the bad-block map page"));
    }
    if (m_map_entries_p[s] == nullptr) {
      m_map_entries_p[s] = static_cast<uint32_t*>(
          HostAllocOrRaise(4 * (m_blk_bad_max + 1), "the bad-block map entries"));
    }
    std::memset(m_table_page_p[s], 0xFF, m_page_sz_bytes);
    std::memset(m_map_entries_p[s], 0xFF, 4 * (m_blk_bad_max + 1));
  }
  m_bb_mark_offset = MarkOffsetFor(m_page_size);
  BadBlockMgr::Initialize();
}

bool BBMgr_Skip_PalmOne::BadBlocksReadNotify() {
  if (BadBlockMgr::BadBlocksReadNotify()) return true;
  return MapBlocks();
}

bool BBMgr_Skip_PalmOne::MapBlocks() {
  bool result = false;
  for (uint32_t s = 0; s < kSockets; ++s) {
    const BadBlkTable* list = m_bad_blks[s];
    const uint32_t listed = list == nullptr ? 0 : m_bad_blks_listed[s];
    const uint32_t room = m_blk_bad_max + 1;
    uint32_t j = 0;
    uint32_t early = 0;
    // The physical blocks in order, together with the ascending list.
    for (uint32_t k = 0; k < m_dev_blocks && j < listed && j < room; ++k) {
      if (list[j].blk != k) continue;
      m_map_entries_p[s][j] = k & 0xFFFFu;
      ++j;
      if (k < kEarlyBlocks && ++early > kEarlyBadAllowed) {
        char line[64];
        std::snprintf(line, sizeof line, "Too many early bad blocks on Skt%d",
                      static_cast<int>(SocketNumChange(s + 1)));
        if (bbm::FailSocketWithLine(*this, s, line)) result = true;
      }
    }
    m_map_count[s] = j;
  }
  return result;
}

uint32_t BBMgr_Skip_PalmOne::calc_crc(const unsigned char* data, uint32_t len) const {
  return PalmOneMapCrc(data, len);
}

void BBMgr_Skip_PalmOne::BuildMapPage(uint32_t s) {
  bbm::TablePageWriter page(m_table_page_p[s], m_page_sz_bytes);
  const uint32_t n = m_map_count[s];
  unsigned char magic[4];
  byteorder::StoreBe32(magic, m_table_magic_start);
  page.Bytes(0, magic, 4);
  page.Le32(4, n);
  for (uint32_t i = 0; i < n; ++i) page.Le32(8 + 4 * i, m_map_entries_p[s][i]);
  byteorder::StoreBe32(magic, m_table_magic_end);
  page.Bytes(8 + 4 * n, magic, 4);
  page.Le32(CrcOffset(), calc_crc(page.Page(), MapBytes()));
}

void BBMgr_Skip_PalmOne::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                                     unsigned char* data[4], ImagePageInfo& info) {
  const bool atMap = block == 0 && page == kMapPage;
  if (atMap) {
    for (uint32_t s = 0; s < kSockets; ++s) BuildMapPage(s);
  }
  bbm::TableOrImagePage(*this, atMap, m_table_page_p, block, page, mode, data, info);
}

namespace {
const int _BBDummy = RegisterBBScheme<BBMgr_Skip_PalmOne, 39>("Skip PalmOne", "BBMgr_Skip_PalmOne");
}  // namespace
