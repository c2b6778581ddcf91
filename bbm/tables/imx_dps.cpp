// The DPS structure (the first pages of image block D - 4; its length is
// the scheme's: 4 pages of 4320 bytes for Skip_MX51, 8 of 2112 for
// Skip_MX31). Offsets from its start; u32 fields little-endian:
//
//   offset       size  contents
//   0            4     signature B1 B1 0D 40, checked in the image
//   52           4     per socket: the physical block of logical D - N - 4
//   68           4     per socket: the socket's number of listed bad blocks
//   E(l)         48    entry l, l = 0 to 15: E(l) = 96 + 48l for l < 9, and
//                      96 + 48l + shift for l >= 9 (shift 26 for Skip_MX51,
//                      16 for Skip_MX31, stepping over the first code bytes)
//   E(l) + 4     4     tag: 0xFF = empty entry
//   E(l) + 8     4     block: a logical block; per socket replaced by its
//                      physical block when the tag is not 0xFF
//
// Each scheme adds its own fields and code bytes (BBMgr_Skip_MX51.cpp,
// BBMgr_Skip_MX31.cpp); every other byte is the image's. The same copy
// goes to the structure's pages of each of the last four logical blocks.
#include "bbm/tables/imx_dps.h"

#include <cstdio>
#include <cstring>

#include "ByteOrder.h"
#include "LM_Phapi.h"
#include "bbm/common/bad_list.h"
#include "bbm/common/block_flags.h"
#include "bbm/common/partition_map.h"
#include "bbm/common/reserved_area.h"
#include "platform/ose.h"

namespace {

const unsigned char kSignature[4] = {0xB1, 0xB1, 0x0D, 0x40};
constexpr uint32_t kEmptyTag = 0xFF;
constexpr uint32_t kEntryBase = 96;
constexpr uint32_t kEntrySize = 48;
constexpr uint32_t kEarlyEntries = 9;
constexpr uint32_t kLastDataField = 52;
constexpr uint32_t kCountField = 68;

}  // namespace

ImxDpsScheme::~ImxDpsScheme() { bbm::PartitionMapsFree(*this, m_map); }

void ImxDpsScheme::Fail(uint32_t code, const char* text, uint32_t line) const {
  RaiseError(code, text, line, m_layout.file);
}

uint32_t ImxDpsScheme::EntryOffset(uint32_t l) const {
  return kEntryBase + kEntrySize * l + (l >= kEarlyEntries ? m_layout.lateEntryShift : 0);
}

void ImxDpsScheme::Initialize() {
  BadBlockMgr::Initialize();
  if (m_main_bytes != m_layout.mainBytes || m_spare_bytes != m_layout.spareBytes) {
    dbgprintf("BBM %s only support device with %u + %u bytes page size.\n", m_layout.name,
              static_cast<unsigned>(m_layout.mainBytes),
              static_cast<unsigned>(m_layout.spareBytes));
    Fail(LM_ERR_OUT_OF_RANGE, nullptr);
  }
  // The data area must keep at least one block below the unmapped run and
  // the four copies.
  if (m_dev_blocks < m_blk_bad_max + kCopies + 1 || m_pages_per_blk < m_layout.pages) {
    Fail(LM_ERR_CONFIG, "Device too small for the DPS layout.");
  }
  bbm::PartitionMapsAlloc(*this, m_map);
  ProgramFlags();
  m_flashapi_p->BlockFlagsCommit();
  ReadStructure();
}

void ImxDpsScheme::ReadStructure() {
  void* area = nullptr;
  m_flashapi_p->WorkAreaGet(&area);
  if (area == nullptr) Fail(LM_ERR_HARDWARE, "No work area for the DPS structure");
  m_workspace = static_cast<unsigned char*>(area);
  const uint64_t offset = static_cast<uint64_t>(m_block_bytes) * (m_dev_blocks - kCopies);
  if (offset > 0xFFFFFFFFu) Fail(LM_ERR_OUT_OF_RANGE, nullptr);
  const uint32_t got =
      m_flashapi_p->ImageRead(static_cast<uint32_t>(offset), &area, StructureBytes());
  // An image that ends before the structure has no signature either.
  if (got < StructureBytes() || std::memcmp(m_workspace, kSignature, sizeof kSignature) != 0) {
    if (m_layout.logSignature) {
      EventLog("Wrong DPS Signature in data file");
      dbgprintf("Wrong DPS Signature.\n");
    }
    Fail(LM_ERR_OUT_OF_RANGE, nullptr);
  }
  for (uint32_t l = 0; l < kEntries; ++l) {
    const unsigned char* entry = m_workspace + EntryOffset(l);
    m_dps_entry[l].tag = byteorder::LoadLe32(entry + 4);
    m_dps_entry[l].block = byteorder::LoadLe32(entry + 8);
    // A tagged entry's block indexes the maps.
    if (m_dps_entry[l].tag != kEmptyTag && m_dps_entry[l].block >= m_dev_blocks) {
      Fail(LM_ERR_OUT_OF_RANGE, nullptr);
    }
  }
}

void ImxDpsScheme::BlockNumTranslate(uint32_t logBlock, uint32_t phys[4]) {
  bbm::PartitionMapsTranslate(*this, m_map, logBlock, phys);
}

uint32_t ImxDpsScheme::NumBlocksProgGet() { return m_dev_blocks; }

uint32_t ImxDpsScheme::NumBlocksReadGet() { return NumBlocksProgGet(); }

void ImxDpsScheme::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                               unsigned char* data[4], ImagePageInfo& info) {
  const bool copy = block >= m_dev_blocks - kCopies && block < m_dev_blocks &&
                    page < m_layout.pages && m_workspace != nullptr;
  if (m_layout.imageCheckFirst || !copy) BadBlockMgr::PageDataGet(block, page, mode, data, info);
  if (!copy) return;
  mode = DATA_MODE_SCHEME;
  for (uint32_t s = 0; s < kSockets; ++s) data[s] = Copy(s) + page * m_page_bytes;
}

void ImxDpsScheme::NewDevicesNotify() {
  BadBlockMgr::NewDevicesNotify();
  if (m_workspace == nullptr) return;
  for (uint32_t s = 0; s < kSockets; ++s) std::memcpy(Copy(s), m_workspace, StructureBytes());
}

void ImxDpsScheme::BuildMaps() {
  const uint32_t D = m_dev_blocks;
  for (uint32_t s = 0; s < kSockets; ++s) {
    for (uint32_t b = 0; b < D; ++b) m_map[s][b] = kNone;
  }
  uint32_t phys[4];
  for (uint32_t L = 0; L < D - m_blk_bad_max; ++L) {
    SkipTranslateAll(L, phys, 0);
    for (uint32_t s = 0; s < kSockets; ++s) m_map[s][L] = phys[s];
  }
  // D - 1 on the highest good block, D - 2 on the next, down to D - 4.
  for (uint32_t s = 0; s < kSockets; ++s) {
    const bbm::BadListView list = bbm::BadListView::OfSocket(*this, s);
    uint32_t top = D - 1;
    for (uint32_t k = 1; k <= kCopies; ++k) {
      const uint32_t good = top == kNone ? kNone : list.PrevGood(top);
      m_map[s][D - k] = good;
      top = good == kNone || good == 0 ? kNone : good - 1;
    }
  }
}

bool ImxDpsScheme::CheckDataBelowCopies() {
  const uint32_t last = m_dev_blocks - m_blk_bad_max - m_layout.lastDataBlockBack;
  for (uint32_t s = 0; s < kSockets; ++s) {
    if (m_map[s][last] < m_map[s][m_dev_blocks - kCopies]) continue;
    char line[96];
    std::snprintf(line, sizeof line, "Not enough good blocks for the DPS copies on Skt%u",
                  static_cast<unsigned>(SocketNumChange(s + 1)));
    if (bbm::FailSocketWithLine(*this, s, line)) return true;
  }
  return false;
}

void ImxDpsScheme::PatchCommon(uint32_t s, unsigned char* copy) {
  byteorder::StoreLe32(copy + kLastDataField, m_map[s][m_dev_blocks - m_blk_bad_max - kCopies]);
  byteorder::StoreLe32(copy + kCountField, m_bad_blks_listed[s]);
  for (uint32_t l = 0; l < kEntries; ++l) {
    if (m_dps_entry[l].tag == kEmptyTag) continue;
    byteorder::StoreLe32(copy + EntryOffset(l) + 8, m_map[s][m_dps_entry[l].block]);
  }
}

bool ImxDpsScheme::BadBlocksReadNotify() {
  const bool r = BadBlockMgr::BadBlocksReadNotify();
  if (r) return r;
  BuildMaps();
  if (CheckDataBelowCopies()) return true;
  for (uint32_t s = 0; s < kSockets; ++s) {
    PatchCommon(s, Copy(s));
    PatchCopy(s, Copy(s));
  }
  return r;
}
