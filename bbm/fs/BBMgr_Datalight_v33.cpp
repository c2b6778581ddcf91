// The FlashFX Pro 3.3 header block.
//
// D device blocks, I image blocks, N = m_blk_bad_max, R = N + 2 (the
// reserved area the header describes), M main bytes and P page bytes. The
// image is written block for block; the top N blocks are not programmed
// from it. Per socket, walking the top N blocks downward past listed bad
// blocks: the first good block is the next header block, the second the
// header block (logical block I - 2 goes there), and every listed bad block
// below D - N gets the next good block as its replacement; a listed block
// at or above D - N stands for itself. A socket whose walk runs out of the
// top N blocks fails, and the operation ends.
//
// The header (H = 48 + 4R bytes, little-endian fields, in the target's byte
// order; on a 16-bit device the page buffers hold every pair exchanged):
//
//   offset  size  contents
//   0       8     "dBBM5.00"
//   8       4     "Serial Number" (default 0)
//   12      4     12
//   16      2     pages per block
//   18      1     the smallest n >= 1 with 2^n >= M
//   19      1     0
//   20      2     R
//   22      2     0
//   24      4     D - R, the reserved area's first block
//   28      4     R
//   32      4     1
//   36      3     the next header block (low 24 bits)
//   39      1     0
//   40      4     0
//   44      4     CRC-32 (Crc32Ieee) of bytes 0 .. H - 1, taken with this
//                 field 0
//   44 + 4k 4     entry k = 1 .. R, for block D - k: 0xFFFFFFFF no role; a
//                 replacement or a bad block of the area: the bad block's
//                 number; the two header blocks: their own number +
//                 0x10000000
//
// The header fills the main area of the header block's first pages (the
// rest of their main area 0xFF); their spare areas are the image's.
#include "bbm/fs/BBMgr_Datalight_v33.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "ByteOrder.h"
#include "LM_Phapi.h"
#include "bbm/ecc/crc32.h"
#include "platform/ose.h"

namespace {

const char* const kNoMemory = "NO enough memory gotten\n";
constexpr uint32_t kHeaderFixed = 48;
constexpr uint32_t kHeaderCrc = 44;
constexpr uint32_t kOwnRole = 0x10000000u;
constexpr uint32_t kBlockBits = 0x0FFFFFFFu;

}  // namespace

BBMgrDatalight_v33::BBMgrDatalight_v33(uint32_t dev_blocks, uint32_t image_blocks,
                                       uint32_t pages_per_blk, uint32_t blk_bad_max,
                                       uint32_t page_size, uint32_t spare_size,
                                       FlashProgAPI* flashapi_p, uint8_t dev_width,
                                       uint32_t die_avail_start, uint32_t die_image_start,
                                       uint32_t die_avail_end, uint32_t die_image_end,
                                       uint32_t whole_avail_max, uint32_t bb_mark_offset)
    : BadBlockMgr(dev_blocks, image_blocks, pages_per_blk, blk_bad_max, page_size, spare_size,
                  flashapi_p, dev_width, die_avail_start, die_image_start, die_avail_end,
                  die_image_end, whole_avail_max, bb_mark_offset),
      m_dwHeaderBytes(0),
      m_HeaderBuf(),
      m_PageBuf(),
      m_ReservedAreaBlocks(0),
      m_dwSerialNumber(0),
      m_rule(*this),
      m_planner(*this) {
  for (uint32_t s = 0; s < kSockets; ++s) {
    m_HeaderPhyBlock[s] = dev_blocks - 2;
    m_HeaderPhyBlockNext[s] = dev_blocks - 1;
  }
}

bbm::ReplaceEnd BBMgrDatalight_v33::TopRule::EndOf(uint32_t block) const {
  return block >= m_scheme.ReservedStart() ? bbm::ReplaceEnd::kKeep : bbm::ReplaceEnd::kTop;
}

void BBMgrDatalight_v33::Initialize() {
  uint32_t bad = m_dev_blocks * 24 / 1024;
  uint32_t wanted = bad;
  if (m_flashapi_p->SFValueGet("BB: max allowed", &wanted) != 0 && wanted < m_dev_blocks) {
    bad = wanted;
  }
  m_blk_bad_max = bad;
  m_ReservedAreaBlocks = bad + 2;
  dbgprintf("m_blk_bad_max = 0x%X m_ReservedAreaBlocks = 0x%X\n", static_cast<unsigned>(bad),
            static_cast<unsigned>(m_ReservedAreaBlocks));
  m_dwSerialNumber = 0;
  m_flashapi_p->SFValueGet("Serial Number", &m_dwSerialNumber);
  dbgprintf("Serial Number = 0x%X\n", static_cast<unsigned>(m_dwSerialNumber));
  BadBlockMgr::Initialize();
  if (m_image_blocks < 2) {
    RaiseError(LM_ERR_CONFIG, "FlashFX header block needs an image of at least 2 blocks");
  }
  AllocateBuffers();

  char line[256];
  if (m_image_blocks < m_dev_blocks) {
    snprintf(line, sizeof line,
             "WARNNING!!!!Only #%d blocks had been supported by the algo while this chips has #%d "
             "blocks, Please note the block#%dth within your data file have to be empty, "
             "otherwise this BBM CANNOT work properly!\n",
             static_cast<int>(m_image_blocks), static_cast<int>(m_dev_blocks),
             static_cast<int>(m_image_blocks - 2));
    EventLog(line);
  }
  snprintf(line, sizeof line,
           "Please note the blocks from #%d to #%d of data file will be truncated as this is bad "
           "block reserved area!\n",
           static_cast<int>(ReservedStart()), static_cast<int>(m_dev_blocks - 1));
  EventLog(line);
  SetFlags();
  EventLog("Please NOTE that LOAD FROM MASTER with this BBM might cannot work!\n");

  bbm::ReservedAreaPlanner::Settings settings;
  settings.pool = {ReservedStart(), bad};
  settings.rule = &m_rule;
  settings.own_top = 2;  // the next header block, then the header block
  m_planner.Configure(settings);
}

void BBMgrDatalight_v33::AllocateBuffers() {
  const uint32_t header = 4 * m_ReservedAreaBlocks + kHeaderFixed;
  for (uint32_t s = 0; s < kSockets; ++s) {
    // A repeated Initialize with another reserved area takes new buffers.
    if (m_HeaderBuf[s] != nullptr && header != m_dwHeaderBytes) {
      delete[] m_HeaderBuf[s];
      m_HeaderBuf[s] = nullptr;
    }
    if (m_HeaderBuf[s] == nullptr) m_HeaderBuf[s] = new (std::nothrow) unsigned char[header + m_page_sz_bytes];
    if (m_PageBuf[s] == nullptr) m_PageBuf[s] = new (std::nothrow) unsigned char[m_page_sz_bytes];
    if (m_HeaderBuf[s] == nullptr || m_PageBuf[s] == nullptr) RaiseError(LM_ERR_CONFIG, kNoMemory);
    std::memset(m_HeaderBuf[s], 0xFF, header + m_page_sz_bytes);
    std::memset(m_PageBuf[s], 0xFF, m_page_sz_bytes);
  }
  m_dwHeaderBytes = header;
}

// The image's blocks in the top N, from the top down, get the no-data
// flag; the header block carries data.
void BBMgrDatalight_v33::SetFlags() {
  const uint32_t header = m_image_blocks - 2;
  for (uint32_t f = m_dev_blocks; f-- > ReservedStart();) {
    if (f < m_image_blocks && f != header) m_flashapi_p->BlockFlagSet(1, f, 0);
  }
  m_flashapi_p->BlockFlagSet(1, header, 1);
  m_flashapi_p->BlockFlagsCommit();
}

void BBMgrDatalight_v33::BlockNumTranslate(uint32_t logBlock, uint32_t phys[4]) {
  if (logBlock == m_image_blocks - 2) {
    for (uint32_t s = 0; s < kSockets; ++s) phys[s] = m_HeaderPhyBlock[s];
    dbgprintf("HEADER was programmed to phical block for [0~3]: #%d, #%d, #%d, #%d\n",
              static_cast<int>(phys[0]), static_cast<int>(phys[1]), static_cast<int>(phys[2]),
              static_cast<int>(phys[3]));
    return;
  }
  for (uint32_t s = 0; s < kSockets; ++s) phys[s] = m_planner.Translate(s, logBlock);
}

bool BBMgrDatalight_v33::IsHeaderPage(uint32_t block, uint32_t page) const {
  return block == m_image_blocks - 2 && page <= m_dwHeaderBytes / MainBytes();
}

void BBMgrDatalight_v33::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                                     unsigned char* data[4], ImagePageInfo& info) {
  BadBlockMgr::PageDataGet(block, page, mode, data, info);
  if (!IsHeaderPage(block, page)) return;
  mode = DATA_MODE_SCHEME;
  const uint32_t main = MainBytes();
  for (uint32_t s = 0; s < kSockets; ++s) {
    std::memcpy(m_PageBuf[s], data[s], m_page_sz_bytes);
    std::memcpy(m_PageBuf[s], m_HeaderBuf[s] + page * main, main);
    data[s] = m_PageBuf[s];
  }
}

bool BBMgrDatalight_v33::PlanSocket(uint32_t s, bool* noSocketLeft) {
  if (m_planner.PlanSocket(s)) {
    m_HeaderPhyBlockNext[s] = m_planner.Own(s, bbm::ReplaceEnd::kTop, 0);
    m_HeaderPhyBlock[s] = m_planner.Own(s, bbm::ReplaceEnd::kTop, 1);
    return true;
  }
  // Which block the walk did not find: the next header block when not even
  // one block above D - N is good, the header block when the area holds one
  // good block, else a replacement.
  const bbm::BlockSpan area = m_planner.Get().pool;
  bbm::ReplacementCursor walk(m_bad_blks[s], m_bad_blks_listed[s], area,
                              bbm::ReplaceOrder::kTopDown);
  uint32_t first = 0;
  uint32_t second = 0;
  const char* format = "FAILED to found replacement blocks at dut%d";
  if (!walk.Take(&first) || first == area.first) {
    format = "FAILED to found m_HeaderPhyBlockNext at dut%d";
  } else if (!walk.Take(&second)) {
    format = "FAILED to found m_HeaderPhyBlock at dut%d";
  }
  char line[64];
  snprintf(line, sizeof line, format, static_cast<int>(s));
  if (m_planner.FailSocket(s, line)) *noSocketLeft = true;
  return false;
}

bool BBMgrDatalight_v33::BadBlocksReadNotify() {
  if (BadBlockMgr::BadBlocksReadNotify()) return true;
  m_planner.Forget();
  bool noSocketLeft = false;
  for (uint32_t s = 0; s < kSockets; ++s) {
    // The first socket that fails ends the walk and the operation.
    if (!PlanSocket(s, &noSocketLeft)) return true;
  }
  return BMPBufferGenerate() != 0;
}

int BBMgrDatalight_v33::BMPBufferGenerate() {
  for (uint32_t s = 0; s < kSockets; ++s) BuildHeader(s);
  return 0;
}

void BBMgrDatalight_v33::BuildHeader(uint32_t s) {
  using byteorder::StoreLe16;
  using byteorder::StoreLe32;
  unsigned char* h = m_HeaderBuf[s];
  if (h == nullptr) RaiseError(LM_ERR_CONFIG, kNoMemory);
  const uint32_t bytes = m_dwHeaderBytes;
  const uint32_t reserved = m_ReservedAreaBlocks;
  std::memset(h, 0xFF, bytes);
  std::memcpy(h, "dBBM5.00", 8);
  StoreLe32(h + 8, m_dwSerialNumber);
  StoreLe32(h + 12, 12);
  StoreLe16(h + 16, static_cast<uint16_t>(m_pages_per_blk));
  uint8_t shift = 1;
  while (shift < 31 && (1u << shift) < MainBytes()) ++shift;
  h[18] = shift;
  h[19] = 0;
  StoreLe16(h + 20, static_cast<uint16_t>(reserved));
  StoreLe16(h + 22, 0);
  StoreLe32(h + 24, m_dev_blocks - reserved);
  StoreLe32(h + 28, reserved);
  StoreLe32(h + 32, 1);
  StoreLe32(h + 36, m_HeaderPhyBlockNext[s] & 0x00FFFFFFu);
  StoreLe32(h + 40, 0);
  StoreLe32(h + kHeaderCrc, 0);
  // Entry k (block D - k) at 44 + 4k.
  auto entry = [&](uint32_t block, uint32_t value) {
    const uint32_t k = m_dev_blocks - block;
    if (k >= 1 && k <= reserved) StoreLe32(h + kHeaderCrc + 4 * k, value);
  };
  const BadBlkTable* list = m_bad_blks[s];
  for (uint32_t j = 0; list != nullptr && j < m_bad_blks_listed[s]; ++j) {
    entry(list[j].info, list[j].blk & kBlockBits);
  }
  entry(m_HeaderPhyBlock[s], m_HeaderPhyBlock[s] + kOwnRole);
  entry(m_HeaderPhyBlockNext[s], m_HeaderPhyBlockNext[s] + kOwnRole);
  StoreLe32(h + kHeaderCrc, Crc32Ieee(h, bytes));
  BBMgr_SwapEndian(h, bytes, nullptr, 0);
}

BBMgrDatalight_v33::~BBMgrDatalight_v33() {
  dbgprintf("BBMgrDatalight_v33: dtor\n");
  for (uint32_t s = 0; s < kSockets; ++s) {
    delete[] m_HeaderBuf[s];
    m_HeaderBuf[s] = nullptr;
    delete[] m_PageBuf[s];
    m_PageBuf[s] = nullptr;
  }
}

namespace {
const int _BBDummy = RegisterBBScheme<BBMgrDatalight_v33, 206>("Datalight FlashFX Pro 3.3",
                                                               "BBMgr_Datalight_v33");
}  // namespace
