// What Skip_MX51 adds to the DPS structure (imx_dps.cpp), 4 pages of 4320
// bytes, per socket; u32 fields little-endian:
//
//   offset        size  contents
//   40            4     02 00 00 CB
//   56            4     1
//   60            4     1
//   524 .. 537    14    ECC_Skip_MX51_14BYTE of bytes 0 .. 523
//   1062 .. 1075  14    ECC_Skip_MX51_14BYTE of bytes 538 .. 1061
//
// The BADT page is page 0 of the logical block named by the last entry
// before the first entry whose block is 0 (the last such pair wins). Per
// socket with listed bad blocks (a socket without keeps the image's page):
//
//   offset        size  contents
//   0             4     "BADT" (42 41 44 54), checked in the image
//   4             4     n, the socket's listed bad blocks (at most 129)
//   8 + 4e        4     listed block e, e < n, in list order
//   524 .. 537    14    ECC_Skip_MX51_14BYTE of bytes 0 .. 523
//
// Every other byte of the page, spare area included, is the image's.
#include "bbm/tables/BBMgr_Skip_MX51.h"

#include <cstdio>
#include <cstring>

#include "ByteOrder.h"
#include "LM_Phapi.h"
#include "bbm/SpecialBBmark.h"
#include "bbm/common/block_flags.h"
#include "bbm/common/reserved_area.h"
#include "bbm/ecc/Mx51Bch.h"
#include "platform/ose.h"

namespace {

constexpr uint32_t kChunk = 524;
constexpr uint32_t kChunkStride = 538;  // chunk and its 14 code bytes
const unsigned char kBadtSignature[4] = {'B', 'A', 'D', 'T'};

uint32_t MarkOffsetOf(FlashProgAPI* api, uint32_t pageSize, bool& invalid) {
  uint32_t value = 0;
  invalid = false;
  if (api->SFValueGet("Bad Block Marker Offset", &value) == 0) return 0;
  static const uint32_t kOffsets[4] = {0, 0xFFFFFFFFu, 96, 183};
  if (value > 3 || kOffsets[value] == 0xFFFFFFFFu) return 0;
  invalid = pageSize != 4096;
  return kOffsets[value];
}

}  // namespace

BBMgr_Skip_MX51::BBMgr_Skip_MX51(uint32_t dev_blocks, uint32_t image_blocks,
                                 uint32_t pages_per_blk, uint32_t blk_bad_max, uint32_t page_size,
                                 uint32_t spare_size, FlashProgAPI* flashapi_p, uint8_t dev_width,
                                 uint32_t die_avail_start, uint32_t die_image_start,
                                 uint32_t die_avail_end, uint32_t die_image_end,
                                 uint32_t whole_avail_max, uint32_t bb_mark_offset)
    : ImxDpsScheme(dev_blocks, image_blocks, pages_per_blk, blk_bad_max, page_size, spare_size,
                   flashapi_p, dev_width, die_avail_start, die_image_start, die_avail_end,
                   die_image_end, whole_avail_max, bb_mark_offset) {
  m_layout = Layout{"Skip_MX51", __FILE__, 4096, 224, 4, 26, true, true, 4};
  dbgprintf("page pattern: %d + %d\n", static_cast<int>(m_main_bytes),
            static_cast<int>(m_spare_bytes));
  bool invalid = false;
  const uint32_t offset = MarkOffsetOf(m_flashapi_p, m_page_size, invalid);
  if (invalid) Fail(LM_ERR_CONFIG, "Invalid setting for \"BB Marker Offset\"");
  m_bb_mark_offset = offset;
}

BBMgr_Skip_MX51::~BBMgr_Skip_MX51() {
  dbgprintf("BBMgr_Skip_MX51: dtor\n");
  for (uint32_t s = 0; s < kSockets; ++s) HostFree(m_badt_page[s]);
  HostFree(m_special_bb_mark);
}

void BBMgr_Skip_MX51::ProgramFlags() {
  const uint32_t D = m_dev_blocks;
  BlockFlagsSetRange(m_flashapi_p, D - m_blk_bad_max - 3, D - 5, 0);
  BlockFlagsSetRange(m_flashapi_p, D - 3, D - 1, 1);
}

void BBMgr_Skip_MX51::Initialize() {
  ImxDpsScheme::Initialize();
  FindBadtBlock();
  if (m_special_bb_mark == nullptr) {
    m_special_bb_mark = SpecialBBmarkAlloc(*this, kMarkEntries);
    SpecialBBmarkSetUserCodesNoMasks(*this, m_special_bb_mark, kMarkEntries);
  }
  for (uint32_t s = 0; s < kSockets; ++s) {
    if (m_badt_page[s] != nullptr) continue;
    m_badt_page[s] = static_cast<unsigned char*>(m_flashapi_p->HostMemAlloc(m_page_bytes));
    if (m_badt_page[s] == nullptr) Fail(LM_ERR_CONFIG, "No Enough memory allocated\n");
  }
}

void BBMgr_Skip_MX51::FindBadtBlock() {
  m_badt_block = kNone;
  for (uint32_t l = 1; l < kEntries; ++l) {
    if (m_dps_entry[l].block == 0 && m_dps_entry[l - 1].block != 0) {
      m_badt_block = m_dps_entry[l - 1].block;
    }
  }
}

void BBMgr_Skip_MX51::PatchCopy(uint32_t, unsigned char* copy) {
  static const unsigned char kField40[4] = {0x02, 0x00, 0x00, 0xCB};
  std::memcpy(copy + 40, kField40, sizeof kField40);
  byteorder::StoreLe32(copy + 56, 1);
  byteorder::StoreLe32(copy + 60, 1);
  for (uint32_t c = 0; c < 2; ++c) {
    unsigned char* chunk = copy + kChunkStride * c;
    ECC_Skip_MX51_14BYTE(chunk, chunk + kChunk);
  }
}

bool BBMgr_Skip_MX51::BadBlocksReadNotify() {
  const bool r = ImxDpsScheme::BadBlocksReadNotify();
  if (r) return r;
  if (m_badt_block == kNone) return r;
  for (uint32_t s = 0; s < kSockets; ++s) {
    if (m_bad_blks_listed[s] <= kBadtMax) continue;
    char line[96];
    std::snprintf(line, sizeof line, "Too many bad blocks for the BADT page on SKT%u",
                  static_cast<unsigned>(SocketNumChange(s + 1)));
    if (bbm::FailSocketWithLine(*this, s, line)) return true;
  }
  return r;
}

bool BBMgr_Skip_MX51::BuildBadtPage(uint32_t s, const unsigned char* image) {
  unsigned char* page = m_badt_page[s];
  std::memcpy(page, image, m_page_bytes);
  const uint32_t n = m_bad_blks_listed[s];
  if (n == 0) return true;
  if (std::memcmp(image, kBadtSignature, sizeof kBadtSignature) != 0) {
    char line[64];
    std::snprintf(line, sizeof line, "BBT Signature is not correct in SKT%u",
                  static_cast<unsigned>(SocketNumChange(s + 1)));
    if (bbm::FailSocketWithLine(*this, s, line)) return false;
  }
  // A list that does not fit failed its socket at power-up.
  if (n > kBadtMax) return true;
  byteorder::StoreLe32(page + 4, n);
  for (uint32_t e = 0; e < n; ++e) byteorder::StoreLe32(page + 8 + 4 * e, m_bad_blks[s][e].blk);
  ECC_Skip_MX51_14BYTE(page, page + kChunk);
  return true;
}

void BBMgr_Skip_MX51::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                                  unsigned char* data[4], ImagePageInfo& info) {
  ImxDpsScheme::PageDataGet(block, page, mode, data, info);
  if (mode == DATA_MODE_SCHEME || block != m_badt_block || page != 0) return;
  unsigned char* image = data[0];
  mode = DATA_MODE_SCHEME;
  uint32_t s = 0;
  for (; s < kSockets; ++s) {
    data[s] = m_badt_page[s];
    if (!BuildBadtPage(s, image)) break;
  }
  // The host ended the operation: the sockets not reached keep the image.
  for (++s; s < kSockets; ++s) data[s] = image;
}

bool BBMgr_Skip_MX51::HasSpecialBBmark() { return true; }

uint16_t* BBMgr_Skip_MX51::GetSpecialBBmark() { return m_special_bb_mark; }

namespace {
const int _BBDummy = RegisterBBScheme<BBMgr_Skip_MX51, 177>("Skip_MX51", "BBMgr_Skip_MX51");
}  // namespace
