// Management page (page 0 of logical blocks 0 and 65, per socket; main
// area, every byte not listed 0xFF, spare area 0xFF). A record is a block
// address (block x M), big-endian:
//
//   bytes                content
//   0 .. 9               "Voicemate2" (ASCII, no terminator)
//   10 + 4r              record r, r < 100 (the layout's fixed records)
//   124 .. 127           tools_calculate_ecc of bytes 0 .. 127, big-endian,
//                        computed while 124 .. 127 are 0xFF
//   128 + 4(r - 100)     record r, 100 <= r < 200 (six per group g:
//                        B0(g), B1(g), Gb + 68, X(g) = first good block at
//                        or after Gb + 68, the first good block after X(g),
//                        Gb + 398)
//   252 .. 255           tools_calculate_ecc of bytes 128 .. 255, the same way
//   256 + 4k             record 200 + k: the socket's k-th listed bad block
//
// Groups: n groups of 398 blocks from Gb = base + 398 g. B0(g) is the
// first run of two good blocks at or after Gb, B1(g) the first at or after
// B0(g) + 2. A group's logical block Gb + r lies on B0 + r (r < 2), B1 +
// r - 2 (r < 4), the (r - 4)-th good block from B1 + 2 up to Gb + 67
// (r < 68), the (r - 68)-th good block from Gb + 68 up to Gb + 397.
//
// Address tables: every 4-byte word of a table block (spare bytes
// included) that is not FF FF FF FF is a big-endian address V of block
// L = V / M. The group tables (image blocks Gb, Gb + 1, Gb + 68, their ECC
// words at the same offsets of Gb + 2, Gb + 3, Gb + 69) move V into the
// block the socket's region map gives L: V' = V + M x (p - L); the fixed
// tables (the layout's) move every V into a run's block + 2. A moved
// address gets tools_calculate_ecc of its four bytes in the ECC block; a
// socket whose block equals L keeps the image's word and ECC.
//
// Work area: one slot of F bytes per image block read and per socket copy;
// group g's six image blocks at groupSlot + 30g + i, socket s's copies at
// groupSlot + 30g + 6(s + 1) + i; a fixed table's two blocks at slot,
// slot + 1, socket s's copies at slot + 2 + 2s, slot + 3 + 2s.
#include "bbm/tables/voicemate2.h"

#include <cstring>

#include "ByteOrder.h"
#include "LM_Phapi.h"
#include "bbm/common/bad_list.h"
#include "bbm/ecc/voicemate_ecc.h"
#include "platform/ose.h"

namespace {

const char kSignature[10] = {'V', 'o', 'i', 'c', 'e', 'm', 'a', 't', 'e', '2'};
constexpr uint32_t kGroupImageBlocks[6] = {0, 1, 2, 3, 68, 69};
constexpr uint32_t kGroupSlots = 30;
constexpr uint32_t kEmpty = 0xFFFFFFFFu;
constexpr uint32_t kMgmtBlock2 = 65;

}  // namespace

Voicemate2Scheme::~Voicemate2Scheme() {
  for (uint32_t s = 0; s < kSockets; ++s) HostFree(m_mgmt_page_p[s]);
}

void Voicemate2Scheme::Fail(uint32_t code, const char* text, uint32_t line) const {
  RaiseError(code, text, line, m_layout.file);
}

void Voicemate2Scheme::Initialize() {
  // The layout's blocks, addresses and records must fit the device.
  if (m_dev_blocks < m_layout.minBlocks) Fail(LM_ERR_CONFIG, "Device too small for the Voicemate2 layout.");
  if (static_cast<uint64_t>(BlockBytes()) * m_dev_blocks > 0xFFFFFFFFu ||
      static_cast<uint64_t>(MainBlockBytes()) * m_dev_blocks > 0xFFFFFFFFu) {
    Fail(LM_ERR_CONFIG, "Block addresses exceed 32 bits.");
  }
  if (m_blk_bad_max > kMaxBadRecords || 256 + 4 * m_blk_bad_max > m_main_bytes) {
    Fail(LM_ERR_CONFIG, "Bad block list exceeds the management block.");
  }
  for (uint32_t s = 0; s < kSockets; ++s) {
    if (m_mgmt_page_p[s] == nullptr) {
      m_mgmt_page_p[s] =
          static_cast<unsigned char*>(HostAllocOrRaise(m_page_bytes, "management page", __LINE__, m_layout.file));
    }
  }
  void* area = nullptr;
  m_flashapi_p->WorkAreaGet(&area);
  if (area == nullptr) Fail(LM_ERR_HARDWARE, "ImageBufGet Failed");
  m_work_area_p = static_cast<unsigned char*>(area);
  for (uint32_t g = 0; g < m_layout.groups; ++g) {
    for (uint32_t i = 0; i < 6; ++i) {
      ReadImageBlock(GroupStart(g) + kGroupImageBlocks[i], m_layout.groupSlot + kGroupSlots * g + i);
    }
  }
  for (uint32_t t = 0; t < m_layout.tableCount; ++t) {
    ReadImageBlock(m_layout.tables[t].block, m_layout.tables[t].slot);
    ReadImageBlock(m_layout.tables[t].block + 1, m_layout.tables[t].slot + 1);
  }
  m_flashapi_p->BlockFlagSet(1, kMgmtBlock2, 1);
  m_flashapi_p->BlockFlagsCommit();
  BadBlockMgr::Initialize();
}

void Voicemate2Scheme::ReadImageBlock(uint32_t block, uint32_t slot) {
  void* dst = Slot(slot);
  // The work area holds what the host gives; a short read leaves stale bytes.
  if (m_flashapi_p->ImageRead(BlockBytes() * block, &dst, BlockBytes()) < BlockBytes()) {
    Fail(LM_ERR_HARDWARE, "ImageBufGet Failed");
  }
}

uint32_t Voicemate2Scheme::NumBlocksProgGet() { return m_dev_blocks; }

uint32_t Voicemate2Scheme::NumBlocksReadGet() { return NumBlocksProgGet(); }

uint32_t Voicemate2Scheme::Search_Valid_Block(int socket, uint32_t from) const {
  return bbm::BadListView::OfSocket(*this, static_cast<uint32_t>(socket)).NextGood(from);
}

uint32_t Voicemate2Scheme::Assign_Dynamic_Region(int socket, uint32_t from, uint32_t count) const {
  return bbm::BadListView::OfSocket(*this, static_cast<uint32_t>(socket)).FirstGoodRun(from, count);
}

uint32_t Voicemate2Scheme::GroupBlock(uint32_t s, uint32_t g, uint32_t r) const {
  const uint32_t gb = GroupStart(g);
  const uint32_t b0 = m_group_pair[s][g][0];
  const uint32_t b1 = m_group_pair[s][g][1];
  if (r < 2) return b0 + r;
  if (r < 4) return b1 + r - 2;
  if (r < 68) {
    const uint32_t p = SkipTranslateSocket(s, b1 + 2 + (r - 4), b1 + 2);
    return p >= gb + 68 ? gb + 67 : p;
  }
  const uint32_t p = SkipTranslateSocket(s, gb + r, gb + 68);
  return p >= gb + kGroupBlocks ? gb + kGroupBlocks - 1 : p;
}

void Voicemate2Scheme::BlockNumTranslate(uint32_t logBlock, uint32_t phys[4]) {
  if (logBlock >= m_dev_blocks) Fail(LM_ERR_OUT_OF_RANGE, nullptr);
  const uint32_t groupsEnd = GroupStart(m_layout.groups);
  if (logBlock >= m_layout.groupBase && logBlock < groupsEnd) {
    const uint32_t g = (logBlock - m_layout.groupBase) / kGroupBlocks;
    for (uint32_t s = 0; s < kSockets; ++s) phys[s] = GroupBlock(s, g, logBlock - GroupStart(g));
    return;
  }
  for (uint32_t k = 0; k < m_layout.regionCount; ++k) {
    const Region& r = m_layout.regions[k];
    if (logBlock < r.first || logBlock > r.last) continue;
    const uint32_t d = logBlock - r.first;
    switch (r.kind) {
      case REGION_SKIP:
        BBMgr_Skip::BlockNumTranslate(logBlock, phys, r.first);
        for (uint32_t s = 0; s < kSockets; ++s) {
          if (phys[s] > r.a) phys[s] = r.a;
        }
        return;
      case REGION_RUNS:
        for (uint32_t s = 0; s < kSockets; ++s) phys[s] = m_run_start[s][r.a + d / r.b] + d % r.b;
        return;
      case REGION_FIXED:
        for (uint32_t s = 0; s < kSockets; ++s) phys[s] = r.a;
        return;
    }
  }
  Fail(LM_ERR_OUT_OF_RANGE, nullptr);
}

void Voicemate2Scheme::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                                   unsigned char* data[4], ImagePageInfo& info) {
  const uint32_t at = page * m_page_sz_bytes;
  if (page == 0 && (block == 0 || block == kMgmtBlock2)) {
    mode = DATA_MODE_SCHEME;
    for (uint32_t s = 0; s < kSockets; ++s) data[s] = m_mgmt_page_p[s];
    return;
  }
  if (page < m_pages_per_blk) {
    for (uint32_t t = 0; t < m_layout.tableCount; ++t) {
      const FixedTable& f = m_layout.tables[t];
      if (block != f.block && block != f.block + 1) continue;
      mode = DATA_MODE_SCHEME;
      for (uint32_t s = 0; s < kSockets; ++s) data[s] = Slot(f.slot + 2 + 2 * s + (block - f.block)) + at;
      return;
    }
    for (uint32_t g = 0; g < m_layout.groups; ++g) {
      for (uint32_t i = 0; i < 6; ++i) {
        if (block != GroupStart(g) + kGroupImageBlocks[i]) continue;
        mode = DATA_MODE_SCHEME;
        for (uint32_t s = 0; s < kSockets; ++s) {
          data[s] = Slot(m_layout.groupSlot + kGroupSlots * g + 6 * (s + 1) + i) + at;
        }
        return;
      }
    }
  }
  BadBlockMgr::PageDataGet(block, page, mode, data, info);
}

void Voicemate2Scheme::Store_Address_Into_Managment_Block(int socket, uint32_t record,
                                                          uint32_t block) {
  const uint32_t offset = record < 100   ? 10 + 4 * record
                          : record < 200 ? 128 + 4 * (record - 100)
                                         : 256 + 4 * (record % 200);
  // Initialize bounds the records to the main area.
  if (offset + 4 > m_main_bytes) return;
  byteorder::StoreBe32(m_mgmt_page_p[socket] + offset, block * MainBlockBytes());
}

void Voicemate2Scheme::Store_ECC_Into_Managment_Block(int socket, uint32_t which, uint32_t ecc) {
  byteorder::StoreBe32(m_mgmt_page_p[socket] + (which == 0 ? 124 : 252), ecc);
}

void Voicemate2Scheme::NewDevicesNotify() {
  BadBlockMgr::NewDevicesNotify();
  for (uint32_t s = 0; s < kSockets; ++s) {
    if (m_mgmt_page_p[s] != nullptr) {
      std::memset(m_mgmt_page_p[s], 0xFF, m_page_bytes);
      std::memcpy(m_mgmt_page_p[s], kSignature, sizeof kSignature);
      FreshRecords(static_cast<int>(s));
    }
    if (m_work_area_p == nullptr) continue;
    for (uint32_t g = 0; g < m_layout.groups; ++g) {
      const uint32_t first = m_layout.groupSlot + kGroupSlots * g;
      std::memcpy(Slot(first + 6 * (s + 1)), Slot(first), 6 * BlockBytes());
    }
    for (uint32_t t = 0; t < m_layout.tableCount; ++t) {
      const uint32_t slot = m_layout.tables[t].slot;
      std::memcpy(Slot(slot + 2 + 2 * s), Slot(slot), 2 * BlockBytes());
    }
  }
}

void Voicemate2Scheme::GroupRecords(int socket) {
  const uint32_t s = static_cast<uint32_t>(socket);
  for (uint32_t g = 0; g < m_layout.groups; ++g) {
    const uint32_t gb = GroupStart(g);
    const uint32_t b0 = Assign_Dynamic_Region(socket, gb, 2);
    const uint32_t b1 = Assign_Dynamic_Region(socket, b0 + 2, 2);
    m_group_pair[s][g][0] = b0;
    m_group_pair[s][g][1] = b1;
    const uint32_t x = Search_Valid_Block(socket, gb + 68);
    const uint32_t record = 100 + 6 * g;
    Store_Address_Into_Managment_Block(socket, record, b0);
    Store_Address_Into_Managment_Block(socket, record + 1, b1);
    Store_Address_Into_Managment_Block(socket, record + 2, gb + 68);
    Store_Address_Into_Managment_Block(socket, record + 3, x);
    Store_Address_Into_Managment_Block(socket, record + 4, Search_Valid_Block(socket, x + 1));
    Store_Address_Into_Managment_Block(socket, record + 5, gb + kGroupBlocks);
  }
}

void Voicemate2Scheme::FinishPage(int socket) {
  unsigned char* page = m_mgmt_page_p[socket];
  RunRecords(socket);
  std::memset(page + 124, 0xFF, 4);
  Store_ECC_Into_Managment_Block(socket, 0, tools_calculate_ecc(page, 128));
  GroupRecords(socket);
  std::memset(page + 252, 0xFF, 4);
  Store_ECC_Into_Managment_Block(socket, 1, tools_calculate_ecc(page + 128, 128));
  const uint32_t s = static_cast<uint32_t>(socket);
  for (uint32_t k = 0; k < m_bad_blks_listed[s]; ++k) {
    Store_Address_Into_Managment_Block(socket, 200 + k, m_bad_blks[s][k].blk);
  }
}

void Voicemate2Scheme::MoveAddress(unsigned char* table, unsigned char* ecc, uint32_t offset,
                                   uint32_t value, uint32_t logical, uint32_t target) const {
  const uint32_t moved = value + MainBlockBytes() * (target - logical);
  byteorder::StoreBe32(table + offset, moved);
  unsigned char bytes[4];
  byteorder::StoreBe32(bytes, moved);
  byteorder::StoreBe32(ecc + offset, tools_calculate_ecc(bytes, 4));
}

void Voicemate2Scheme::RelocateGroupTables() {
  // Table slot (socket 0's copy) and how far on its ECC block lies.
  static const uint32_t kTables[3][2] = {{6, 2}, {7, 2}, {10, 1}};
  const uint32_t M = MainBlockBytes();
  for (uint32_t g = 0; g < m_layout.groups; ++g) {
    const uint32_t first = m_layout.groupSlot + kGroupSlots * g;
    for (const auto& table : kTables) {
      const unsigned char* source = Slot(first + table[0]);
      for (uint32_t w = 0; w + 4 <= BlockBytes(); w += 4) {
        const uint32_t value = byteorder::LoadBe32(source + w);
        if (value == kEmpty) continue;
        const uint32_t logical = value / M;
        uint32_t phys[4];
        BlockNumTranslate(logical, phys);
        for (uint32_t s = 0; s < kSockets; ++s) {
          if (phys[s] == logical) continue;
          MoveAddress(Slot(first + table[0] + 6 * s), Slot(first + table[0] + table[1] + 6 * s), w,
                      value, logical, phys[s]);
        }
      }
    }
  }
}

void Voicemate2Scheme::RelocateFixedTables() {
  const uint32_t M = MainBlockBytes();
  for (uint32_t t = 0; t < m_layout.tableCount; ++t) {
    const FixedTable& f = m_layout.tables[t];
    const unsigned char* source = Slot(f.slot + 2);  // socket 0's copy
    for (uint32_t w = 0; w + 4 <= BlockBytes(); w += 4) {
      const uint32_t value = byteorder::LoadBe32(source + w);
      if (value == kEmpty) continue;
      const uint32_t logical = value / M;
      for (uint32_t s = 0; s < kSockets; ++s) {
        const uint32_t target = m_run_start[s][f.run] + 2;
        if (target == logical) continue;
        MoveAddress(Slot(f.slot + 2 + 2 * s), Slot(f.slot + 3 + 2 * s), w, value, logical, target);
      }
    }
  }
}

bool Voicemate2Scheme::BadBlocksReadNotify() {
  const bool r = BadBlockMgr::BadBlocksReadNotify();
  if (r) return r;
  for (uint32_t s = 0; s < kSockets; ++s) FinishPage(static_cast<int>(s));
  if (m_work_area_p != nullptr) {
    RelocateGroupTables();
    RelocateFixedTables();
  }
  return r;
}
