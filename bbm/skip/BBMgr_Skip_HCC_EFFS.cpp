// The HCC EFFS bad-block table page, one per socket, rebuilt after every
// bad-block report and handed to the engine as the last page of logical
// block 0 (physical block 0, which the base check requires to be good).
// Byte offsets from the start of the page buffer (main-area bytes first,
// then spare-area bytes, as the page is programmed); multi-byte numbers
// least significant byte first; every byte not listed is 0xFF:
//
//   offset      size  content
//   0           4     signature 42 23 1A BB
//   4           4     CRC of bytes 8 to 2047 (2040 bytes)
//   8           2     n, the socket's listed bad blocks (low 16 bits)
//   10          2n    the listed bad blocks in list order, low 16 bits each
//   10 + 2n     ...   0xFF up to byte 2047
//   2048        4     FF FF FF FF
//   2052        4     parity code of bytes 0 to 2047
//   2056        4     53 74 98 78
//   2060        ...   0xFF to the end of the page
//
// The offsets are fixed: the page must hold at least 2060 bytes and the
// list at most 1019 entries (10 + 2n <= 2048), which Initialize enforces.
#include "bbm/skip/BBMgr_Skip_HCC_EFFS.h"

#include "ByteOrder.h"
#include "LM_Phapi.h"
#include "bbm/ecc/crc32.h"
#include "bbm/common/table_page.h"
#include "platform/ose.h"

namespace {
const uint8_t kSignature[4] = {0x42, 0x23, 0x1A, 0xBB};
const uint8_t kTrailer[4] = {0x53, 0x74, 0x98, 0x78};
const uint32_t kCrcOffset = 4;
const uint32_t kCountOffset = 8;
const uint32_t kListOffset = 10;
const uint32_t kTableEnd = 2048;  // CRC and parity cover bytes below this
const uint32_t kParityOffset = 2052;
const uint32_t kTrailerOffset = 2056;
const uint32_t kMinPageBytes = 2060;
const uint32_t kMaxListed = (kTableEnd - kListOffset) / 2;  // 1019
}  // namespace

uint32_t HccEffsParity(const unsigned char* data, uint32_t length) {
  uint32_t code = 0;
  const uint32_t words = length / 4;
  for (uint32_t i = 0; i < words * 4; ++i) {
    for (uint32_t bit = 0; bit < 8; ++bit) {
      if ((data[i] >> bit) & 1u) {
        const uint32_t k = i * 8 + bit;
        code ^= (k << 16) | ((0xFFFFu - k) & 0xFFFFu);
      }
    }
  }
  return code;
}

BBMgr_Skip_HCC_EFFS::~BBMgr_Skip_HCC_EFFS() {
  dbgprintf("BBMgr_Skip_HCC_EFFS: dtor\n");
  for (uint32_t s = 0; s < kSockets; ++s) HostFree(m_table_page[s]);
}

void BBMgr_Skip_HCC_EFFS::Initialize() {
  BadBlockMgr::Initialize();
  if (m_table_page_size < kMinPageBytes) {
    RaiseError(LM_ERR_CONFIG, "Page too small for the HCC EFFS bad block table");
  }
  if (m_blk_bad_max > kMaxListed) {
    RaiseError(LM_ERR_CONFIG, "BB: max allowed too large for the HCC EFFS bad block table");
  }
  for (uint32_t s = 0; s < kSockets; ++s) {
    if (m_table_page[s] == nullptr) {
      m_table_page[s] =
          static_cast<unsigned char*>(HostAllocOrRaise(m_table_page_size, "HCC EFFS table page"));
    }
  }
}

void BBMgr_Skip_HCC_EFFS::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                                      unsigned char* data[4], ImagePageInfo& info) {
  bbm::TableOrImagePage(*this, block == 0 && page == m_pages_per_blk - 1, m_table_page, block,
                        page, mode, data, info);
}

bool BBMgr_Skip_HCC_EFFS::BadBlocksReadNotify() {
  const bool result = BadBlockMgr::BadBlocksReadNotify();
  for (uint32_t s = 0; s < kSockets; ++s) TablePageBuild(s);
  return result;
}

void BBMgr_Skip_HCC_EFFS::CalculateECC_SpareArea(unsigned char* out, unsigned char* data,
                                                 uint32_t length) {
  byteorder::StoreLe32(out, HccEffsParity(data, length));
}

void BBMgr_Skip_HCC_EFFS::TablePageBuild(uint32_t s) {
  if (m_table_page[s] == nullptr) return;
  bbm::TablePageWriter page(m_table_page[s], m_table_page_size);
  page.Bytes(0, kSignature, sizeof kSignature);
  page.Bytes(kTrailerOffset, kTrailer, sizeof kTrailer);
  // The base check has cut the list to m_blk_bad_max entries, at most 1019.
  const uint32_t n = m_bad_blks_listed[s];
  page.Le16(kCountOffset, static_cast<uint16_t>(n));
  for (uint32_t k = 0; k < n; ++k) {
    page.Le16(kListOffset + 2 * k, static_cast<uint16_t>(m_bad_blks[s][k].blk));
  }
  page.Le32(kCrcOffset, HccEffsCrc(m_table_page[s] + kCountOffset, kTableEnd - kCountOffset));
  CalculateECC_SpareArea(m_table_page[s] + kParityOffset, m_table_page[s], kTableEnd);
}

namespace {
const int _BBDummy =
    RegisterBBScheme<BBMgr_Skip_HCC_EFFS, 166>("Skip HCC EFFS", "BBMgr_Skip_HCC_EFFS");
}  // namespace
