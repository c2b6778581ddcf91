// Scheme "Skip in Partitions with Table" (ID 183): the image goes in block
// pairs onto each socket's next physical pair with no listed bad block, and
// the table blocks' pages carry that socket's pair map.
//
// Layout (D device blocks, ppb pages per block; features with presets):
//   "SPWT:Table Partition Start Block"  T = 64    partition 1 starts here;
//                                                 table blocks T .. T + 7
//   "SPWT:Table Partition Block Number" L = 3776  partition 1's length
//   "SPWT:Data Partition Start Block"   S = 112   first block the table
//                                                 describes
//   "SPWT:Free Block Numer"             F = 208   the last F blocks: free
//                                                 pairs, not programmed
// Partition 0 (blocks 0 .. T - 1) carries the no-data flag. Partition 1 is
// walked from T up to D - F; it must fit (its last logical block T + L - 1
// inside the device) or the socket fails. The good pairs after it form the
// free list.
//
// Table page of table block B, page P (h = P / 2, n = ((B - T) / 2 x ppb)
// / 2 + h), the image's page with these four-byte fields (value bits 0-7,
// bits 8-15, 00, 00; a block at or past the device end: FF FF 00 00):
//
//   page          offset        fields
//   even          12 + 4m       m < 24: map(64 + 2m)
//   even          1208 + 4m     m < 8:  map(S + 16n + 2m)
//   even          1804          map(2 (B / 2))
//   even, free    2256          free pairs counted
//   even, free    2260 + 4j     map(D - F + 2j), each counted free pair
//   even          3284, 3288    good blocks, bad blocks (pairs x 2) at or
//                               above T
//   odd           16 + 4m       m < 8:  map(S + 16n + 2m)
//
// The free-list page is the even page of a block B >= T + 6 with h = 235 -
// 3 (ppb / 2); pages of those blocks with h >= 236 - 3 (ppb / 2) are the
// image's. The 13-byte BCH code (bbm/ecc/Ecc13BBch.h) of each sector
// changed (even: sectors 0, 2, 3, 6; the free-list page: all; odd: 0) is
// stored at spare bytes 16k + 3 .. 16k + 15 of sector k, over its 512
// bytes and spare bytes 16k .. 16k + 2.
//
// Refused layouts (553): D - T or F odd, F beyond D - T, L of 0, fewer than
// eight blocks from T, a main area under 3584 bytes or a spare area under 16
// bytes a sector, more free pairs than the page holds (F / 2 > 256).
#include <cstdio>
#include <cstring>

#include "LM_Phapi.h"
#include "bbm/common/bad_list.h"
#include "bbm/common/block_flags.h"
#include "bbm/common/partition_map.h"
#include "bbm/common/partition_set.h"
#include "bbm/common/table_page.h"
#include "bbm/ecc/Ecc13BBch.h"
#include "platform/ose.h"

namespace {

constexpr uint32_t kSector = 512;
constexpr uint32_t kSectorSpare = 16;
constexpr uint32_t kTableBlocks = 8;
constexpr uint32_t kFreeListMax = (3284 - 2260) / 4;
constexpr uint32_t kNoBlock = 0xFFFFFFFFu;

}  // namespace

class BBMgr_Skip_Partition_Table : public BadBlockMgr {
 public:
  using BadBlockMgr::BadBlockMgr;

  void Initialize() override;
  void BlockNumTranslate(uint32_t logBlock, uint32_t phys[4]) override;
  uint32_t NumBlocksProgGet() override;
  uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }
  void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, unsigned char* data[4],
                   ImagePageInfo& info) override;
  bool BadBlocksReadNotify() override;
  ~BBMgr_Skip_Partition_Table() override;

  // One table field: value bits 0-7, bits 8-15, then 00 00.
  static bool UpdateInfo(bbm::TablePageWriter& page, uint32_t offset, uint32_t value);

  uint32_t* m_block_map[kSockets] = {};       // host memory, D entries each
  unsigned char* m_page_buf[kSockets] = {};   // host memory, a full page each
  uint32_t m_dwDevPartitionSt[2] = {0, 64};
  uint32_t m_dwDevPartitionLen[2] = {0, 3776};
  uint32_t m_dwDataPartitionSt = 112;
  uint32_t m_dwFreeBlockNum = 208;
  uint32_t m_dwGoodBlockNum[kSockets] = {};
  uint32_t m_dwBadBlockNum[kSockets] = {};
  uint32_t m_dwFreeListNum[kSockets] = {};

 private:
  bool MapBlocks();
  void MapFreePairs(uint32_t socket, bool fits);
  // map(x) of a socket, 0xFFFFFFFF for a logical or physical block past the device.
  uint32_t Mapped(uint32_t socket, uint64_t logical) const;
  void CheckLayout();
  void WriteFields(uint32_t socket, uint32_t block, uint32_t page, bool freeList);
  void SectorEcc(unsigned char* page, uint32_t k) const;

  uint32_t m_part_start[2] = {};
  uint32_t m_part_end[2] = {};
  uint32_t m_part_length[2] = {};
  uint32_t m_part_size[2] = {};
  uint32_t m_part_bad[kSockets][2] = {};
  uint32_t m_no_limit[2] = {kNoBlock, kNoBlock};
  uint32_t m_fit_end[2] = {};
};

bool BBMgr_Skip_Partition_Table::UpdateInfo(bbm::TablePageWriter& page, uint32_t offset,
                                            uint32_t value) {
  const unsigned char field[4] = {static_cast<unsigned char>(value & 0xFF),
                                  static_cast<unsigned char>((value >> 8) & 0xFF), 0, 0};
  return page.Bytes(offset, field, 4);
}

void BBMgr_Skip_Partition_Table::CheckLayout() {
  const uint32_t D = m_dev_blocks;
  const uint32_t T = m_dwDevPartitionSt[1];
  const uint32_t F = m_dwFreeBlockNum;
  const uint32_t sectors = m_mainarea_sz_bytes / kSector;
  const bool fits = T < D && (D - T) % 2 == 0 && F % 2 == 0 && F <= D - T &&
                    m_dwDevPartitionLen[1] != 0 && D - T >= kTableBlocks &&
                    m_mainarea_sz_bytes >= 7 * kSector && m_spare_sz_bytes >= sectors * kSectorSpare &&
                    F / 2 <= kFreeListMax;
  if (!fits) RaiseError(LM_ERR_CONFIG, "Partition table layout does not fit the device.");
}

void BBMgr_Skip_Partition_Table::Initialize() {
  for (uint32_t s = 0; s < kSockets; ++s) {
    if (m_page_buf[s] == nullptr) {
      m_page_buf[s] = static_cast<unsigned char*>(HostAllocOrRaise(m_full_page_sz_bytes, "table page"));
    }
    if (m_block_map[s] == nullptr) {
      if (m_dev_blocks > 0x3FFFFFFFu) RaiseError(LM_ERR_CONFIG, "No enough memory for block map");
      m_block_map[s] = static_cast<uint32_t*>(HostAllocOrRaise(m_dev_blocks * 4, "block map"));
      std::memset(m_block_map[s], 0xFF, m_dev_blocks * 4);
    }
  }
  m_dwDevPartitionSt[0] = 0;
  m_dwDevPartitionSt[1] = 64;
  m_dwDevPartitionLen[0] = 0;
  m_dwDevPartitionLen[1] = 3776;
  m_dwDataPartitionSt = 112;
  m_dwFreeBlockNum = 208;
  uint32_t value = 0;
  if (m_flashapi_p->SFValueGet("SPWT:Table Partition Start Block", &value)) m_dwDevPartitionSt[1] = value;
  if (m_flashapi_p->SFValueGet("SPWT:Table Partition Block Number", &value)) m_dwDevPartitionLen[1] = value;
  if (m_flashapi_p->SFValueGet("SPWT:Data Partition Start Block", &value)) m_dwDataPartitionSt = value;
  if (m_flashapi_p->SFValueGet("SPWT:Free Block Numer", &value)) m_dwFreeBlockNum = value;
  for (uint32_t i = 0; i < 2; ++i) {
    char line[160];
    snprintf(line, sizeof line,
             "Partition %d nStart Block = 0x%x, Length = 0x%x, Free Block Num = 0x%X, Data Start "
             "block = 0x%X\n",
             static_cast<int>(i), static_cast<unsigned>(m_dwDevPartitionSt[i]),
             static_cast<unsigned>(m_dwDevPartitionLen[i]),
             static_cast<unsigned>(m_dwFreeBlockNum), static_cast<unsigned>(m_dwDataPartitionSt));
    EventLog(line);  // in pieces of at most 85 characters
  }
  CheckLayout();
  const uint32_t T = m_dwDevPartitionSt[1];
  for (uint32_t b = 0; b < T; ++b) m_flashapi_p->BlockFlagSet(1, b, 0);
  m_flashapi_p->BlockFlagsCommit();
  BadBlockMgr::Initialize();
}

uint32_t BBMgr_Skip_Partition_Table::NumBlocksProgGet() {
  const uint32_t top = m_dev_blocks - m_dwFreeBlockNum;
  return m_image_blocks < top ? m_image_blocks : top;
}

void BBMgr_Skip_Partition_Table::BlockNumTranslate(uint32_t logBlock, uint32_t phys[4]) {
  bbm::PartitionMapsTranslate(*this, m_block_map, logBlock, phys);
}

uint32_t BBMgr_Skip_Partition_Table::Mapped(uint32_t s, uint64_t logical) const {
  if (logical >= m_dev_blocks) return kNoBlock;
  const uint32_t phys = m_block_map[s][logical];
  return phys < m_dev_blocks ? phys : kNoBlock;
}

void BBMgr_Skip_Partition_Table::MapFreePairs(uint32_t s, bool fits) {
  const uint32_t D = m_dev_blocks;
  uint32_t* map = m_block_map[s];
  m_dwFreeListNum[s] = 0;
  if (!fits) return;
  const bbm::BadListView list = bbm::BadListView::OfSocket(*this, s);
  const uint32_t top = D - m_dwFreeBlockNum;
  uint64_t j = map[top - 2] == kNoBlock ? m_dwDevPartitionSt[1] : static_cast<uint64_t>(map[top - 2]) + 2;
  for (uint32_t k = top; k < D; k += 2) {
    while (j < 0xFFFFFFFEu && (list.Contains(static_cast<uint32_t>(j)) ||
                               list.Contains(static_cast<uint32_t>(j + 1)))) {
      j += 2;
    }
    map[k] = static_cast<uint32_t>(j);
    map[k + 1] = static_cast<uint32_t>(j + 1);
    if (j >= D) break;  // stored, not counted
    ++m_dwFreeListNum[s];
    j += 2;
  }
}

bool BBMgr_Skip_Partition_Table::MapBlocks() {
  const uint32_t D = m_dev_blocks;
  const uint32_t T = m_dwDevPartitionSt[1];
  const uint32_t top = D - m_dwFreeBlockNum;
  m_part_start[0] = T > 0 ? 0 : kNoBlock;
  m_part_end[0] = T - 1;
  m_part_length[0] = 0;
  m_part_start[1] = T;
  m_part_end[1] = top - 1;
  m_part_length[1] = m_dwDevPartitionLen[1];
  for (uint32_t p = 0; p < 2; ++p) m_part_size[p] = m_part_end[p] - m_part_start[p] + 1;
  m_fit_end[1] = D - 1;
  const bbm::PartitionSet set = {m_part_start, m_part_end, m_part_length, m_part_size, 2};
  bbm::PartitionMapRules rules;
  rules.notEnough = bbm::kNotEnoughOnDut;
  rules.maxBad = m_no_limit;
  rules.pairFirst = 0;
  rules.pairLast = D;
  rules.fitCheck = true;
  rules.fitEnd = m_fit_end;
  // The fit test (the walk's own) fails a socket whose partition 1 does not
  // fit; that socket gets no free pairs.
  bool noSocketLeft = bbm::PartitionMapsBuild(*this, set, m_block_map, &m_part_bad[0][0], 2, rules);
  const uint64_t last = static_cast<uint64_t>(T) + m_dwDevPartitionLen[1] - 1;
  for (uint32_t s = 0; s < kSockets; ++s) {
    const bool fits = last < top && Mapped(s, last) != kNoBlock;
    if (!fits) {
      dbgprintf("endBlock = %d, m_dev_blocks = %d, map = %d\n", static_cast<int>(D),
                static_cast<int>(D), static_cast<int>(Mapped(s, last)));
      dbgprintf("m_dwDevPartitionSt[i] + m_dwDevPartitionLen[i] = %d\n",
                static_cast<int>(T + m_dwDevPartitionLen[1]));
    }
    MapFreePairs(s, fits);
  }
  return noSocketLeft;
}

bool BBMgr_Skip_Partition_Table::BadBlocksReadNotify() {
  if (BadBlockMgr::BadBlocksReadNotify()) return true;
  const bool noSocketLeft = MapBlocks();
  const uint32_t T = m_dwDevPartitionSt[1];
  for (uint32_t s = 0; s < kSockets; ++s) {
    const bbm::BadListView list = bbm::BadListView::OfSocket(*this, s);
    m_dwBadBlockNum[s] = 0;
    for (uint32_t l = 0; l < list.Size(); ++l) {
      const uint32_t b = list.At(l);
      if (b >= T) m_dwBadBlockNum[s] += 2;
      if (l + 1 < list.Size() && b % 2 == 0 && list.At(l + 1) / 2 == b / 2) ++l;
    }
    m_dwGoodBlockNum[s] = m_dev_blocks - T - m_dwBadBlockNum[s];
  }
  return noSocketLeft;
}

void BBMgr_Skip_Partition_Table::SectorEcc(unsigned char* page, uint32_t k) const {
  unsigned char input[kSector + 3];
  unsigned char* spare = page + m_mainarea_sz_bytes + kSectorSpare * k;
  std::memcpy(input, page + kSector * k, kSector);
  std::memcpy(input + kSector, spare, 3);
  Ecc_13B_BCH(input, spare + 3, static_cast<int>(sizeof input));
}

void BBMgr_Skip_Partition_Table::WriteFields(uint32_t s, uint32_t B, uint32_t P, bool freeList) {
  const uint32_t T = m_dwDevPartitionSt[1];
  const uint32_t h = P / 2;
  const uint64_t n = (static_cast<uint64_t>((B - T) / 2) * m_pages_per_blk) / 2 + h;
  const uint64_t first = m_dwDataPartitionSt + 16 * n;
  bbm::TablePageWriter w(m_page_buf[s], m_full_page_sz_bytes, bbm::TablePageWriter::Start::kKeep);
  if (P % 2 != 0) {
    for (uint32_t m = 0; m < 8; ++m) UpdateInfo(w, 16 + 4 * m, Mapped(s, first + 2 * m));
    return;
  }
  for (uint32_t m = 0; m < 24; ++m) UpdateInfo(w, 12 + 4 * m, Mapped(s, 64 + 2 * m));
  for (uint32_t m = 0; m < 8; ++m) UpdateInfo(w, 1208 + 4 * m, Mapped(s, first + 2 * m));
  UpdateInfo(w, 1804, Mapped(s, 2 * (B / 2)));
  UpdateInfo(w, 3284, m_dwGoodBlockNum[s]);
  UpdateInfo(w, 3288, m_dwBadBlockNum[s]);
  if (!freeList) return;
  const uint32_t top = m_dev_blocks - m_dwFreeBlockNum;
  UpdateInfo(w, 2256, m_dwFreeListNum[s]);
  for (uint32_t j = 0; j < m_dwFreeListNum[s]; ++j) UpdateInfo(w, 2260 + 4 * j, Mapped(s, top + 2 * j));
}

void BBMgr_Skip_Partition_Table::PageDataGet(uint32_t B, uint32_t P, DATA_MODE_E& mode,
                                             unsigned char* data[4], ImagePageInfo& info) {
  const uint32_t T = m_dwDevPartitionSt[1];
  BadBlockMgr::PageDataGet(B, P, mode, data, info);
  if (B < T || B - T >= kTableBlocks) return;
  const uint32_t h = P / 2;
  const uint32_t pairs = 3 * (m_pages_per_blk / 2);
  if (B >= T + 6 && h >= 236 - pairs) return;
  const bool freeList = B >= T + 6 && P % 2 == 0 && h == 235 - pairs;
  mode = DATA_MODE_SCHEME;
  const unsigned char* image = data[0];
  const uint32_t sectors = m_mainarea_sz_bytes / kSector;
  for (uint32_t s = 0; s < kSockets; ++s) {
    std::memcpy(m_page_buf[s], image, m_full_page_sz_bytes);
    WriteFields(s, B, P, freeList);
    static const uint32_t kEven[] = {0, 2, 3, 6};
    if (freeList) {
      for (uint32_t k = 0; k < sectors; ++k) SectorEcc(m_page_buf[s], k);
    } else if (P % 2 == 0) {
      for (uint32_t k : kEven) {
        if (k < sectors) SectorEcc(m_page_buf[s], k);
      }
    } else {
      SectorEcc(m_page_buf[s], 0);
    }
    data[s] = m_page_buf[s];
  }
}

BBMgr_Skip_Partition_Table::~BBMgr_Skip_Partition_Table() {
  dbgprintf("BBMgr_Skip_Partition_Table: dtor\n");
  for (uint32_t s = 0; s < kSockets; ++s) {
    HostFree(m_block_map[s]);
    HostFree(m_page_buf[s]);
  }
}

namespace {
const int _BBDummy = RegisterBBScheme<BBMgr_Skip_Partition_Table, 183>(
    "Skip in Partitions with Table", "BBMgr_Skip_Partition_Table");
}  // namespace
