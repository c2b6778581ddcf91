// Scheme "Samsung PocketMory Filesystem" (ID 111): an image laid out for a
// flash-translation layer with up to four banks of seven partitions.
//
// Settings: "PocketMory <n> Start", "End", "Length", "Option" for n = 1..7
// (all mandatory, read in that order). S[n], E[n], Len[n] below are those
// of partition n + 1. Option of partition 1: bits 0xF0000000 two chips
// (doubles the bank count B, chip size C = D / 2, else C = D), bits
// 0x0F000000 double B, bits 0x000F0000 two planes (K = 2, else 1). Bank j
// is logical blocks j x (E[6] + 1) on, physical blocks j x (D / B) on.
//
// Placement, per socket: every logical block of a bank maps to the same
// block of the bank (identity); partition 2's first logical block goes to
// the partition's first good block; partition 3 is packed onto good pairs
// of blocks; a bad block of partitions 4 and 7 is replaced by the pool
// block (partition 6) whose pool entry names it; partition 5's logical
// block goes to the first of its blocks whose context flag is 0.
//
// The VFL context, one per socket and bank, 2,012 bytes, little-endian:
//
//   offset  size  content
//   0       4     bank number
//   4       130   65 u16: S[6] / K + 0 .. 9, then 0xFFFF
//   134     2     0
//   136     4     0xFFFFFFFF
//   140     4     context position: (u + 3) mod 4 for context block u
//   144     2     bad blocks counted (pool, S[3]..S[4]-1, context
//                 candidates, S[6]..D-1)
//   146     4     0, 0
//   150     2     the count, less half of it with two planes
//   152     1600  pool table: 800 u16; bad pool blocks 0xFFFF, then the
//                 bad blocks of S[3]..S[4]-1 and S[6]..D-1 from entry 0
//   1752    256   group bitmap: bit 7 - ((b / 8) mod 8) of byte b / 64 is 0
//                 when a listed bad block lies among blocks 8 (b / 8) ..
//                 8 (b / 8) + 7
//   2008    4     context flags: byte (m - S[4]) / 2 = 1 when candidate m
//                 (S[4], S[4] + K, ... below S[5]) is bad
//
// Two pages per socket and bank are the scheme's own: page 126 of the
// bank's first block (bytes 0-3 the context flags, the rest 0xFF) and page
// 0 of the bank's partition 5 block (the context from byte 0, the rest of
// the main area 0). Their spare areas (MakeSpareData; byte offsets in the
// spare area, every byte not named 0xFF):
//
//   main bytes  spare bytes           content
//   any         0-3                   FF 00 FF FF
//   2048        8                     00 on the context page
//   2048        16 + 8k .. 22 + 8k    parity of main bytes 512k .. +511
//               23 + 8k               00                      (k = 0..3)
//   2048        48-54, 55, 56-63      parity of spare bytes 4-47 and 468
//                                     bytes of FF; 00; copy of 48-55
//   4096        8                     00 on the context page
//   4096        24 + 8k .. 30 + 8k    parity of main sector k; 31 + 8k 00
//   4096        88-94, 95, 96-103     parity of spare bytes 4-87 and 428
//                                     bytes of FF; 00; copy of 88-95
//
// The parity is the 53-bit code of bbm/ecc/Gf13Bch.h (enc_reg). Every other
// image page that is blank is left out.
//
// Layouts the pages and tables cannot hold are refused with 553 in
// Initialize: fewer than 127 pages per block, main areas below the context,
// spare areas below the spare layout, more than 16,384 blocks (the group
// bitmap), partitions out of order or longer than their range, a partition
// 5 of more than 8 blocks, a pool of more than 800 blocks, or banks that do
// not fit the device.
#include <cstdio>
#include <cstring>
#include <new>

#include "ByteOrder.h"
#include "LM_Phapi.h"
#include "bbm/BadBlockMgr.h"
#include "bbm/common/bad_list.h"
#include "bbm/common/blank_page.h"
#include "bbm/common/socket_fail.h"
#include "bbm/ecc/Gf13Bch.h"
#include "platform/ose.h"

namespace {

constexpr uint32_t kParts = 7;
constexpr uint32_t kMaxBanks = 4;
constexpr uint32_t kCxtBytes = 2012;
constexpr uint32_t kPoolEntries = 800;
constexpr uint32_t kFlagPage = 126;
constexpr uint32_t kBitmapBlocks = 256 * 64;
constexpr uint32_t kCxtFlags = 4;

// Context offsets.
constexpr uint32_t kCxtBank = 0;
constexpr uint32_t kCxtBlocks = 4;
constexpr uint32_t kCxtUnknown = 136;
constexpr uint32_t kCxtPosition = 140;
constexpr uint32_t kCxtBadCount = 144;
constexpr uint32_t kCxtPlaneCount = 150;
constexpr uint32_t kCxtPool = 152;
constexpr uint32_t kCxtBitmap = 1752;
constexpr uint32_t kCxtFlagBytes = 2008;

constexpr uint32_t kSpareFlagPage = 0;
constexpr uint32_t kSpareContextPage = 1;

const char* const kFieldNames[] = {"Start", "End", "Length", "Option"};

}  // namespace

class BBMgr_SAMSUNG_Pocketmory : public BadBlockMgr {
 public:
  BBMgr_SAMSUNG_Pocketmory(uint32_t dev_blocks, uint32_t image_blocks, uint32_t pages_per_blk,
                           uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_size,
                           FlashProgAPI* flashapi_p, uint8_t dev_width, uint32_t die_avail_start,
                           uint32_t die_image_start, uint32_t die_avail_end,
                           uint32_t die_image_end, uint32_t whole_avail_max,
                           uint32_t bb_mark_offset)
      : BadBlockMgr(dev_blocks, image_blocks, pages_per_blk, blk_bad_max, page_size, spare_size,
                    flashapi_p, dev_width, die_avail_start, die_image_start, die_avail_end,
                    die_image_end, whole_avail_max, bb_mark_offset) {
    dbgprintf("BBMgr_SAMSUNG_Pocketmory: ctor\n");
  }

  void Initialize() override;
  // phys[s] = the socket's map at the logical block; past the map: 40.
  void BlockNumTranslate(uint32_t logBlock, uint32_t phys[4]) override;
  uint32_t NumBlocksProgGet() override { return m_image_blocks; }
  uint32_t NumBlocksReadGet() override { return m_image_blocks; }
  void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, unsigned char* data[4],
                   ImagePageInfo& info) override;
  bool BadBlocksReadNotify() override;
  ~BBMgr_SAMSUNG_Pocketmory() override;

  // 0 when the block is listed bad in the socket, else 1.
  int CheckInitialBad(uint32_t block, uint32_t socket) const {
    return bbm::BadListView::OfSocket(*this, socket).Contains(block) ? 0 : 1;
  }

  uint32_t m_dwPad[kParts] = {};
  uint32_t* m_block_map_p[kSockets] = {};   // host memory, m_dev_blocks entries
  unsigned char* m_page_p[kSockets] = {};   // heap, one page
  unsigned char* m_blank_page_p = nullptr;  // heap, one page of 0xFF
  uint32_t m_dwPartStart[kParts] = {};
  uint32_t m_dwPartEnd[kParts] = {};
  uint32_t m_dwPartLength[kParts] = {};
  uint32_t m_dwPartOption[kParts] = {};
  unsigned char* m_pVFLCxt[kSockets][kMaxBanks] = {};  // host memory, kCxtBytes each
  uint32_t m_dwBankPhyStart[kMaxBanks] = {};
  uint32_t m_dwBankStart[kMaxBanks] = {};
  uint32_t m_dwTotBankNum = 0;

 private:
  uint32_t MainBytes() const { return m_page_size * m_dev_word_size; }
  uint32_t Planes() const { return (m_dwPartOption[0] & 0x000F0000u) != 0 ? 2 : 1; }
  uint32_t ChipBlocks() const {
    return (m_dwPartOption[0] & 0xF0000000u) != 0 ? m_dev_blocks / 2 : m_dev_blocks;
  }
  // Spare bytes the layout of this main-area size writes.
  uint32_t SpareBytesUsed() const;
  bool Bad(uint32_t block, uint32_t socket) const { return CheckInitialBad(block, socket) == 0; }

  void CheckGeometry();
  void ReadPartitions();
  void CheckLayout();
  void SetBanks();
  void SetFlags();
  void Allocate();
  void MakeVFLCxtLs();
  void MakeVFLCxt(uint32_t socket, uint32_t bank);
  // True when the host answered a SocketFail with 0.
  bool MapBlocks();
  bool MapSocket(uint32_t socket);
  bool FailSocket(uint32_t socket, const char* format);
  void SetMap(uint32_t socket, uint32_t logical, uint32_t physical);
  void MakeSpareData(unsigned char* page, unsigned char* spare, uint32_t type) const;
};

void BBMgr_SAMSUNG_Pocketmory::Initialize() {
  dbgprintf("BBMgr_SAMSUNG_Pocketmory: Initialize\n");
  BadBlockMgr::Initialize();
  CheckGeometry();
  ReadPartitions();
  CheckLayout();
  SetBanks();
  SetFlags();
  Allocate();
}

uint32_t BBMgr_SAMSUNG_Pocketmory::SpareBytesUsed() const {
  if (MainBytes() == 2048) return 64;
  if (MainBytes() == 4096) return 104;
  return 4;
}

void BBMgr_SAMSUNG_Pocketmory::CheckGeometry() {
  char text[96];
  if (m_pages_per_blk <= kFlagPage) {
    snprintf(text, sizeof text,
             "PocketMory flag page %u needs %u pages per block, the device has %u",
             static_cast<unsigned>(kFlagPage), static_cast<unsigned>(kFlagPage + 1),
             static_cast<unsigned>(m_pages_per_blk));
    RaiseError(LM_ERR_CONFIG, text);
  }
  if (MainBytes() < kCxtBytes) {
    snprintf(text, sizeof text, "PocketMory context needs %u main bytes per page, the device has %u",
             static_cast<unsigned>(kCxtBytes), static_cast<unsigned>(MainBytes()));
    RaiseError(LM_ERR_CONFIG, text);
  }
  if (m_spare_size * m_dev_word_size < SpareBytesUsed()) {
    snprintf(text, sizeof text, "PocketMory spare layout needs %u spare bytes, the device has %u",
             static_cast<unsigned>(SpareBytesUsed()),
             static_cast<unsigned>(m_spare_size * m_dev_word_size));
    RaiseError(LM_ERR_CONFIG, text);
  }
  if (m_dev_blocks > kBitmapBlocks || m_dev_blocks == 0) {
    RaiseError(LM_ERR_CONFIG, "PocketMory group bitmap holds at most 16384 blocks");
  }
}

void BBMgr_SAMSUNG_Pocketmory::ReadPartitions() {
  uint32_t* const fields[] = {m_dwPartStart, m_dwPartEnd, m_dwPartLength, m_dwPartOption};
  for (uint32_t n = 0; n < kParts; ++n) {
    for (uint32_t f = 0; f < 4; ++f) {
      char name[48];
      snprintf(name, sizeof name, "PocketMory %u %s", static_cast<unsigned>(n + 1),
               kFieldNames[f]);
      SFValueGetPrivate(name, &fields[f][n], __LINE__, __FILE__);
    }
    if (m_dwPartEnd[n] != 0xFFFFFFFFu && m_dwPartEnd[n] > m_dev_blocks) {
      RaiseError(LM_ERR_CONFIG, "Partition End Address exceeds device size.");
    }
  }
}

void BBMgr_SAMSUNG_Pocketmory::CheckLayout() {
  char text[96];
  for (uint32_t n = 0; n < kParts; ++n) {
    const uint64_t dataEnd = static_cast<uint64_t>(m_dwPartStart[n]) + m_dwPartLength[n];
    const uint64_t previousEnd =
        n == 0 ? 0 : static_cast<uint64_t>(m_dwPartStart[n - 1]) + m_dwPartLength[n - 1];
    if (m_dwPartStart[n] > m_dwPartEnd[n] || dataEnd > static_cast<uint64_t>(m_dwPartEnd[n]) + 1 ||
        m_dwPartStart[n] < previousEnd || (n > 0 && m_dwPartStart[n] <= m_dwPartEnd[n - 1])) {
      snprintf(text, sizeof text, "PocketMory partition %u lies outside its range or order",
               static_cast<unsigned>(n + 1));
      RaiseError(LM_ERR_CONFIG, text);
    }
  }
  if (m_dwPartStart[5] - m_dwPartStart[4] > 2 * kCxtFlags) {
    RaiseError(LM_ERR_CONFIG, "PocketMory partition 5 holds more than 8 context blocks");
  }
  if (m_dwPartStart[6] - m_dwPartStart[5] > kPoolEntries) {
    RaiseError(LM_ERR_CONFIG, "PocketMory partition 6 holds more than 800 pool blocks");
  }
}

void BBMgr_SAMSUNG_Pocketmory::SetBanks() {
  const uint32_t option = m_dwPartOption[0];
  m_dwTotBankNum = 1;
  if ((option & 0xF0000000u) != 0) m_dwTotBankNum *= 2;
  if ((option & 0x0F000000u) != 0) m_dwTotBankNum *= 2;
  dbgprintf("m_dwTotBankNum = %d\n", static_cast<int>(m_dwTotBankNum));
  // Every bank's logical blocks, partition 7 included, lie inside the
  // device and inside the bank's physical range.
  if (m_dwPartEnd[6] >= m_dev_blocks / m_dwTotBankNum) {
    RaiseError(LM_ERR_CONFIG, "PocketMory banks do not fit the device");
  }
  for (uint32_t j = 0; j < m_dwTotBankNum; ++j) {
    m_dwBankStart[j] = j * (m_dwPartEnd[6] + 1);
    m_dwBankPhyStart[j] = j * (m_dev_blocks / m_dwTotBankNum);
  }
}

// The no-data flags of the blocks without data, from partition 7 down,
// bank by bank; partition 5's block and block 0 carry data. Partition 7's
// pad is the blocks behind its data up to its end.
void BBMgr_SAMSUNG_Pocketmory::SetFlags() {
  for (uint32_t n = kParts; n-- > 0;) {
    uint32_t pad = 0;
    if (n == 0) {
      pad = m_dwPartStart[0];
    } else if (n < kParts - 1) {
      pad = m_dwPartStart[n] - (m_dwPartStart[n - 1] + m_dwPartLength[n - 1]);
    } else {
      pad = m_dwPartEnd[6] - (m_dwPartStart[6] + m_dwPartLength[6]) + 1;
    }
    m_dwPad[n] = pad;
    const uint32_t above = n == kParts - 1 ? m_dwPartEnd[6] + 1 : m_dwPartStart[n];
    for (uint32_t j = 0; j < m_dwTotBankNum; ++j) {
      dbgprintf("dwBankCnt = %d, dwStart = %d, m_dwPad[%d] = %d\n", static_cast<int>(j),
                static_cast<int>(m_dwBankStart[j]), static_cast<int>(n), static_cast<int>(pad));
      for (uint32_t t = 1; t <= pad; ++t) {
        m_flashapi_p->BlockFlagSet(1, m_dwBankStart[j] + above - t, 0);
      }
      m_flashapi_p->BlockFlagSet(1, m_dwBankStart[j] + m_dwPartStart[4], 1);
    }
    m_flashapi_p->BlockFlagSet(1, 0, 1);
  }
  m_flashapi_p->BlockFlagsCommit();
}

void BBMgr_SAMSUNG_Pocketmory::Allocate() {
  for (uint32_t s = 0; s < kSockets; ++s) {
    if (m_block_map_p[s] == nullptr) {
      m_block_map_p[s] =
          static_cast<uint32_t*>(HostAllocOrRaise(m_dev_blocks * 4, "PocketMory block map"));
      std::memset(m_block_map_p[s], 0xFF, m_dev_blocks * 4);
    }
    if (m_page_p[s] == nullptr) {
      m_page_p[s] = new (std::nothrow) unsigned char[m_page_sz_bytes];
      if (m_page_p[s] == nullptr) RaiseError(LM_ERR_CONFIG, "No enough memory for PocketMory page");
      std::memset(m_page_p[s], 0xFF, m_page_sz_bytes);
    }
    for (uint32_t j = 0; j < m_dwTotBankNum; ++j) {
      if (m_pVFLCxt[s][j] != nullptr) continue;
      m_pVFLCxt[s][j] =
          static_cast<unsigned char*>(HostAllocOrRaise(kCxtBytes, "PocketMory VFL context"));
      std::memset(m_pVFLCxt[s][j], 0xFF, kCxtBytes);
    }
  }
  if (m_blank_page_p == nullptr) m_blank_page_p = bbm::BlankPageNew(*this);
}

void BBMgr_SAMSUNG_Pocketmory::BlockNumTranslate(uint32_t logBlock, uint32_t phys[4]) {
  if (m_block_map_p[0] == nullptr) RaiseError(LM_ERR_ASSERT, "not intialized");
  if (logBlock >= m_dev_blocks) RaiseError(LM_ERR_OUT_OF_RANGE, nullptr);
  for (uint32_t s = 0; s < kSockets; ++s) phys[s] = m_block_map_p[s][logBlock];
}

bool BBMgr_SAMSUNG_Pocketmory::FailSocket(uint32_t socket, const char* format) {
  char line[96];
  snprintf(line, sizeof line, format, static_cast<int>(SocketNumChange(socket + 1)));
  return bbm::FailSocketWithLine(*this, socket, line);
}

bool BBMgr_SAMSUNG_Pocketmory::BadBlocksReadNotify() {
  if (BadBlockMgr::BadBlocksReadNotify()) return true;
  bool noSocketLeft = false;
  bool failed = false;
  for (uint32_t s = 0; s < kSockets; ++s) {
    for (uint32_t j = 0; j < m_dwTotBankNum; ++j) {
      if (!Bad(m_dwBankPhyStart[j], s)) continue;
      char line[96];
      snprintf(line, sizeof line, "System block is bad, %d bad block in socket %d \n",
               static_cast<int>(m_dwBankPhyStart[j]), static_cast<int>(SocketNumChange(s + 1)));
      failed = true;
      if (bbm::FailSocketWithLine(*this, s, line)) noSocketLeft = true;
    }
  }
  if (failed) return noSocketLeft;
  return MapBlocks();
}

void BBMgr_SAMSUNG_Pocketmory::MakeVFLCxtLs() {
  for (uint32_t s = 0; s < kSockets; ++s) {
    for (uint32_t j = 0; j < m_dwTotBankNum; ++j) MakeVFLCxt(s, j);
  }
}

void BBMgr_SAMSUNG_Pocketmory::MakeVFLCxt(uint32_t s, uint32_t j) {
  using byteorder::StoreLe16;
  using byteorder::StoreLe32;
  unsigned char* cxt = m_pVFLCxt[s][j];
  const uint32_t* S = m_dwPartStart;
  const uint32_t K = Planes();
  const uint32_t base = m_dwBankPhyStart[j];
  std::memset(cxt, 0, kCxtBitmap);
  StoreLe32(cxt + kCxtBank, j);
  for (uint32_t e = 0; e < 65; ++e) {
    StoreLe16(cxt + kCxtBlocks + 2 * e, static_cast<uint16_t>(e < 10 ? S[6] / K + e : 0xFFFF));
  }
  StoreLe32(cxt + kCxtUnknown, 0xFFFFFFFFu);
  StoreLe32(cxt + kCxtPosition, 3);
  // The bitmap and the flags of candidates not tested read 0xFF.
  std::memset(cxt + kCxtBitmap, 0xFF, kCxtBytes - kCxtBitmap);

  uint32_t bad = 0;
  for (uint32_t m = S[5]; m < S[6]; ++m) {
    const bool isBad = Bad(m + base, s);
    if (isBad) ++bad;
    StoreLe16(cxt + kCxtPool + 2 * (m - S[5]), isBad ? 0xFFFF : 0);
  }
  uint32_t r = 0;
  auto listBad = [&](uint32_t m) {
    if (!Bad(m + base, s)) return;
    ++bad;
    if (r < kPoolEntries) StoreLe16(cxt + kCxtPool + 2 * r, static_cast<uint16_t>(m));
    ++r;
    cxt[kCxtBitmap + m / 64] &= static_cast<unsigned char>(~(0x80u >> ((m / 8) % 8)));
  };
  for (uint32_t m = S[3]; m < S[4]; ++m) listBad(m);
  for (uint32_t m = S[6]; m < m_dev_blocks; ++m) listBad(m);
  for (uint32_t m = S[4]; m < S[5]; m += K) {
    const bool isBad = Bad(m + base, s);
    if (isBad) ++bad;
    cxt[kCxtFlagBytes + (m - S[4]) / 2] = isBad ? 1 : 0;
  }
  StoreLe16(cxt + kCxtBadCount, static_cast<uint16_t>(bad));
  StoreLe16(cxt + kCxtPlaneCount, static_cast<uint16_t>(K == 1 ? bad : bad - bad / 2));
}

void BBMgr_SAMSUNG_Pocketmory::SetMap(uint32_t socket, uint32_t logical, uint32_t physical) {
  if (logical < m_dev_blocks) m_block_map_p[socket][logical] = physical;
}

bool BBMgr_SAMSUNG_Pocketmory::MapBlocks() {
  MakeVFLCxtLs();
  bool noSocketLeft = false;
  for (uint32_t s = 0; s < kSockets; ++s) {
    if (MapSocket(s)) noSocketLeft = true;
  }
  return noSocketLeft;
}

bool BBMgr_SAMSUNG_Pocketmory::MapSocket(uint32_t s) {
  const uint32_t* S = m_dwPartStart;
  const uint32_t* E = m_dwPartEnd;
  const uint32_t* Len = m_dwPartLength;
  const uint32_t B = m_dwTotBankNum;
  const bbm::BadListView list = bbm::BadListView::OfSocket(*this, s);
  bool noSocketLeft = false;
  bool failed = false;
  auto fail = [&](const char* format) {
    if (failed) return;
    failed = true;
    if (FailSocket(s, format)) noSocketLeft = true;
  };

  for (uint32_t j = 0; j < B; ++j) {
    for (uint32_t k = 0; k < m_dev_blocks / B; ++k) {
      SetMap(s, m_dwBankStart[j] + k, m_dwBankPhyStart[j] + k);
    }
  }
  if (list.CountInRange(S[1], E[1]) > E[1] - S[1] - Len[1] + 1) {
    fail("Not enough blocks in TOC on DUT%d \n");
  }
  for (uint32_t j = 0; j < B; ++j) {
    const uint32_t base = m_dwBankPhyStart[j];
    const uint32_t bad = list.CountInRange(base + S[3], base + E[3]) +
                         list.CountInRange(base + S[6], base + E[6]);
    if (bad > E[5] - S[5]) fail("Not enough blocks in VFS reserved area on DUT%d \n");
  }
  // Partition 2: its first good block.
  for (uint32_t j = 0; j < B; ++j) {
    for (uint32_t m = S[1]; m <= E[1]; ++m) {
      if (Bad(m + m_dwBankPhyStart[j], s)) continue;
      SetMap(s, m_dwBankStart[j] + S[1], m);
      break;
    }
  }
  // Partition 3: its data packed onto good pairs of its range.
  uint32_t l = S[2];
  for (uint32_t m = S[2]; m + 1 <= E[2] && l < S[2] + Len[2]; m += 2) {
    if (Bad(m, s) || Bad(m + 1, s)) continue;
    SetMap(s, l, m);
    SetMap(s, l + 1, m + 1);
    l += 2;
  }
  if (l < S[2] + Len[2]) fail("Not enough blocks in partition 3 on DUT%d \n");
  // Partitions 4 and 7: bad blocks replaced from the pool.
  const uint32_t poolModulo = ChipBlocks() / 2;
  for (uint32_t n : {3u, 6u}) {
    for (uint32_t m = S[n]; m < S[n] + Len[n]; m += 2) {
      for (uint32_t j = 0; j < B; ++j) {
        const unsigned char* pool = m_pVFLCxt[s][j] + kCxtPool;
        for (uint32_t half = 0; half < 2; ++half) {
          const uint32_t logical = m + half + m_dwBankStart[j];
          uint32_t physical = m + half + m_dwBankPhyStart[j];
          if (Bad(physical, s) && poolModulo != 0) {
            for (uint32_t u = 0; u < kPoolEntries; ++u) {
              if (byteorder::LoadLe16(pool + 2 * u) != physical % poolModulo) continue;
              physical = S[5] + m_dwBankPhyStart[j] + u;
              break;
            }
          }
          SetMap(s, logical, physical);
        }
      }
    }
  }
  // Partition 5: the first context block whose flag is 0.
  for (uint32_t j = 0; j < B; ++j) {
    unsigned char* cxt = m_pVFLCxt[s][j];
    for (uint32_t u = 0; u < kCxtFlags; ++u) {
      if (cxt[kCxtFlagBytes + u] != 0) continue;
      byteorder::StoreLe32(cxt + kCxtPosition, (u + 3) % 4);
      SetMap(s, S[4], S[4] + u);
      break;
    }
  }
  return noSocketLeft;
}

void BBMgr_SAMSUNG_Pocketmory::MakeSpareData(unsigned char* page, unsigned char* spare,
                                             uint32_t type) const {
  const uint32_t mb = MainBytes();
  spare[0] = 0xFF;
  spare[1] = 0x00;
  spare[2] = 0xFF;
  spare[3] = 0xFF;
  if (mb != 2048 && mb != 4096) return;
  const uint32_t sectors = mb / 512;
  const uint32_t parityAt = mb == 2048 ? 16 : 24;  // first sector parity
  const uint32_t spareParityAt = parityAt + 8 * sectors;
  std::memset(spare + 4, 0xFF, spareParityAt + 16 - 4);
  if (type == kSpareContextPage) spare[8] = 0x00;
  for (uint32_t k = 0; k < sectors; ++k) {
    ecc::enc_reg(page + 512 * k, 512, spare + parityAt + 8 * k);
    spare[parityAt + 8 * k + 7] = 0x00;
  }
  unsigned char block[512];
  std::memset(block, 0xFF, sizeof block);
  std::memcpy(block, spare + 4, spareParityAt - 4);
  ecc::enc_reg(block, sizeof block, spare + spareParityAt);
  spare[spareParityAt + 7] = 0x00;
  std::memcpy(spare + spareParityAt + 8, spare + spareParityAt, 8);
}

void BBMgr_SAMSUNG_Pocketmory::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                                           unsigned char* data[4], ImagePageInfo& info) {
  mode = DATA_MODE_IMAGE;
  BadBlockMgr::PageDataGet(block, page, mode, data, info);
  const uint32_t mb = MainBytes();
  for (uint32_t j = 0; j < m_dwTotBankNum; ++j) {
    const bool flagPage = block == m_dwBankStart[j] && page == kFlagPage;
    const bool contextPage = block == m_dwBankStart[j] + m_dwPartStart[4] && page == 0;
    if (!flagPage && !contextPage) continue;
    mode = DATA_MODE_SCHEME;
    for (uint32_t s = 0; s < kSockets; ++s) {
      unsigned char* out = m_page_p[s];
      const unsigned char* cxt = m_pVFLCxt[s][j];
      std::memset(out, 0xFF, m_page_sz_bytes);
      if (flagPage) {
        std::memcpy(out, cxt + kCxtFlagBytes, kCxtFlags);
        MakeSpareData(out, out + mb, kSpareFlagPage);
      } else {
        std::memset(out, 0x00, mb);
        std::memcpy(out, cxt, kCxtBytes);
        MakeSpareData(out, out + mb, kSpareContextPage);
      }
      data[s] = out;
    }
    return;
  }
  bbm::BlankPageSkip(*this, m_blank_page_p, block, page, data, bbm::BLANK_SKIP_ALWAYS);
}

BBMgr_SAMSUNG_Pocketmory::~BBMgr_SAMSUNG_Pocketmory() {
  dbgprintf("BBMgr_SAMSUNG_Pocketmory: dtor\n");
  for (uint32_t s = 0; s < kSockets; ++s) {
    HostFree(m_block_map_p[s]);
    for (uint32_t j = 0; j < kMaxBanks; ++j) HostFree(m_pVFLCxt[s][j]);
    delete[] m_page_p[s];
  }
  delete[] m_blank_page_p;
}

namespace {
const int _BBDummy = RegisterBBScheme<BBMgr_SAMSUNG_Pocketmory, 111>(
    "Samsung PocketMory Filesystem", "BBMgr_SAM_PocketMory");
}  // namespace
