// DPS page: page 0 of each of the last four logical blocks. It is 2112
// bytes, four sectors of 528 bytes (512 data bytes, then 16 spare bytes);
// multi-byte values are little-endian; offsets count from the page start:
//
//   bytes                      content                       rewritten per socket
//   52..55                     32-bit image block number     converted to the socket's
//                                                             physical block
//   68..71                     32-bit count                  the socket's listed bad blocks
//   104 + 48j (j = 0..8),      table E[0..15] of 32-bit      E[0..n-1] converted forward,
//   120 + 48j (j = 9..15)      block numbers (each sector's  E[15] backward, E[n..14] kept
//                              spare bytes skipped)          (n: first j in 1..14 with
//                                                             E[j] <= E[j-1], else 14)
//   528c + 518..520 (c 0..3)   3-byte ECC of sector c        recomputed over its 512 data
//                                                             bytes (make_ecc_256word)
//
// Every other byte is the image's. Forward conversion moves a block past the
// socket's bad blocks at or below it (the skip rule); backward conversion
// moves it down below the bad blocks at or above it (the top-of-device
// placement). Both rely on the lists being in ascending order, the order in
// which the engine reports bad blocks.
#include "bbm/skip/BBMgr_Skip_DPS.h"

#include <cstring>
#include "ByteOrder.h"
#include "LM_Phapi.h"
#include "bbm/ecc/hamming.h"
#include "platform/ose.h"

namespace {
constexpr uint32_t kTailBlocks = 4;
constexpr uint32_t kPageWords = 2048;
constexpr uint32_t kSpareWords = 64;
constexpr uint32_t kSectors = 4;
constexpr uint32_t kSectorBytes = 528;
constexpr uint32_t kSectorDataBytes = 512;
constexpr uint32_t kEccOffset = 518;
constexpr uint32_t kBlockField = 52;
constexpr uint32_t kCountField = 68;
constexpr uint32_t kTableEntries = 16;
constexpr uint32_t kLastForward = 14;  // E[14] is never converted
constexpr uint32_t kMarkEntries = 56;

uint32_t TableOffset(uint32_t j) { return j <= 8 ? 104 + 48 * j : 120 + 48 * j; }

}  // namespace

// The page layout is fixed: any other geometry is refused before a page
// buffer exists, so the rewrite never leaves its buffer.
void BBMgr_Skip_DPS::Initialize() {
  BadBlockMgr::Initialize();
  if (m_dev_word_size != 1 || m_page_size != kPageWords || m_spare_size != kSpareWords) {
    RaiseError(LM_ERR_CONFIG, "Skip with DPS supports only 8-bit devices with 2048+64 byte pages");
  }
  if (m_bb_mark_rec == nullptr) {
    m_bb_mark_rec = static_cast<uint16_t*>(
        HostAllocOrRaise(kMarkEntries * sizeof(uint16_t), "the bad block mark record"));
    for (uint32_t k = 0; k < kMarkEntries; ++k) m_bb_mark_rec[k] = 0;
    m_bb_mark_rec[0] = 3;
    m_bb_mark_rec[53] = 3;
    m_bb_mark_rec[54] = 15;
  }
  for (uint32_t i = 0; i < kSockets; ++i) {
    if (m_dps_page[i] != nullptr) continue;
    m_dps_page[i] = static_cast<unsigned char*>(
        m_flashapi_p->HostMemAlloc((m_page_size + m_spare_size) * m_dev_word_size));
    if (m_dps_page[i] == nullptr) RaiseError(LM_ERR_CONFIG, "Allocation of DPS Failed.");
  }
}

void BBMgr_Skip_DPS::BlockNumTranslate(uint32_t logBlock, uint32_t phys[4], uint32_t startBlock) {
  const uint32_t blocks = NumBlocksProgGet();
  if (logBlock < blocks - kTailBlocks) {
    BBMgr_SkipRule::BlockNumTranslate(logBlock, phys, startBlock);
    return;
  }
  const uint32_t fromTop = blocks - logBlock;
  for (uint32_t i = 0; i < kSockets; ++i) {
    phys[i] = m_dev_blocks - fromTop;
    for (uint32_t k = m_bad_blks_listed[i]; k > 0 && m_bad_blks[i][k - 1].blk >= phys[i]; --k) {
      --phys[i];
    }
  }
}

void BBMgr_Skip_DPS::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                                 unsigned char* data[4], ImagePageInfo& info) {
  BadBlockMgr::PageDataGet(block, page, mode, data, info);
  if (block < NumBlocksProgGet() - kTailBlocks || page != 0) {
    mode = DATA_MODE_IMAGE;
    return;
  }
  mode = DATA_MODE_SCHEME;
  const unsigned char* image = data[0];
  for (uint32_t i = 0; i < kSockets; ++i) {
    std::memcpy(m_dps_page[i], image, m_page_sz_bytes);
    RewriteDpsPage(i);
    data[i] = m_dps_page[i];
  }
}

void BBMgr_Skip_DPS::RewriteDpsPage(uint32_t socket) {
  unsigned char* page = m_dps_page[socket];
  const BadBlkTable* list = m_bad_blks[socket];
  const uint32_t listed = m_bad_blks_listed[socket];

  uint32_t value = byteorder::LoadLe32(page + kBlockField);
  for (uint32_t k = 0; k < listed && list[k].blk <= value; ++k) ++value;
  byteorder::StoreLe32(page + kBlockField, value);
  byteorder::StoreLe32(page + kCountField, listed);

  uint32_t table[kTableEntries];
  for (uint32_t j = 0; j < kTableEntries; ++j)
    table[j] = byteorder::LoadLe32(page + TableOffset(j));
  uint32_t rising = kLastForward;
  for (uint32_t j = 1; j <= kLastForward; ++j) {
    if (table[j] <= table[j - 1]) {
      rising = j;
      break;
    }
  }
  for (uint32_t k = 0; k < listed; ++k) {
    for (uint32_t m = 0; m < rising; ++m) {
      if (list[k].blk <= table[m]) ++table[m];
    }
  }
  for (uint32_t k = listed; k > 0; --k) {
    if (list[k - 1].blk >= table[kTableEntries - 1]) --table[kTableEntries - 1];
  }
  for (uint32_t m = 0; m < rising; ++m) byteorder::StoreLe32(page + TableOffset(m), table[m]);
  byteorder::StoreLe32(page + TableOffset(kTableEntries - 1), table[kTableEntries - 1]);

  for (uint32_t c = 0; c < kSectors; ++c) {
    unsigned char* sector = page + kSectorBytes * c;
    uint16_t words[kSectorDataBytes / 2];
    for (uint32_t m = 0; m < kSectorDataBytes / 2; ++m)
      words[m] = byteorder::LoadLe16(sector + 2 * m);
    const uint32_t ecc = make_ecc_256word(words);
    sector[kEccOffset] = static_cast<unsigned char>(ecc);
    sector[kEccOffset + 1] = static_cast<unsigned char>(ecc >> 8);
    sector[kEccOffset + 2] = static_cast<unsigned char>(ecc >> 16);
  }
}

uint32_t BBMgr_Skip_DPS::make_ecc_256word(const uint16_t* words) {
  uint8_t bytes[kSectorDataBytes];
  for (uint32_t m = 0; m < kSectorDataBytes / 2; ++m) byteorder::StoreBe16(bytes + 2 * m, words[m]);
  const hamming::WordPairs p = hamming::WordPairsOf(hamming::Sums512(bytes), true);
  return ~(p.line | p.column << 16) & 0xFFFFFFu;
}

bool BBMgr_Skip_DPS::HasSpecialBBmark() { return true; }

uint16_t* BBMgr_Skip_DPS::GetSpecialBBmark() { return m_bb_mark_rec; }

BBMgr_Skip_DPS::~BBMgr_Skip_DPS() {
  dbgprintf("BBMgr_Skip_DPS: dtor\n");
  for (uint32_t i = 0; i < kSockets; ++i) HostFree(m_dps_page[i]);
  HostFree(m_bb_mark_rec);
}

namespace {
const int _BBDummy = RegisterBBScheme<BBMgr_Skip_DPS, 84>("Skip with DPS", "BBMgr_Skip_DPS");
}  // namespace
