// The table pages of block 0 (per socket; mb = main bytes per page, P =
// main + spare bytes, n = the socket's listed bad blocks, R = "Lex: Number
// of Reserved blocks", X = "Lex: Next Block of Reserved Area").
//
// Each listed block, in list order, is replaced by the n-th good block
// counted downward from X - 1 (n its rank in the ascending list); the top R
// blocks of the device are not programmed from the image.
//
// Page 0 (main-area offsets; every other byte is the image's):
//
//   offset     size  value
//   68         4     identity: bits 0-7 "Lex: Manufactory ID", 8-15 "Lex: Device ID"
//   72         4     block size in words (words per page x pages per block)
//   76         4     device size in words
//   104        4     m_blk_bad_max
//   108        4     offset of the second copy: 15360 (mb 512), 130048 (mb 2048)
//   132        4     mb
//   176 + 4j   4     entry j < n: bits 16-31 the bad block, bits 0-15 its
//                    replacement, or FFFF when the bad block lies at or
//                    above X - R
//
// The second copy holds the n entries only: at byte 0 of page 30 (mb 512)
// or byte 1024 of page 63 (mb 2048). Devices with other page sizes get no
// table pages. Each 4-byte field is stored by "Lex: Data Swap Mode":
//
//   mode   bytes +0 +1 +2 +3 (b0 = bits 0-7)
//   2      b0 b1 b2 b3
//   1      b2 b3 b0 b1
//   other  b3 b2 b1 b0
//
// The spare slot of the 512-byte sector holding the table (spare bytes
// 0-15; 32-47 for page 63): 00, the CRC byte three times, the ECC word
// three times little-endian, both of GenerateECCandCRC_512 over the sector
// with the bytes of every 4-byte group reversed.
//
// Reading back: page 0 of block 0 counts as a table only when its spare
// slot holds the codes of its sector; the bad blocks of its first 20 entry
// slots are then taken in the configured swap mode, as far as they lie on
// the device.
#include "bbm/tables/BBMgr_Lexmark_RBA.h"

#include <cstdio>
#include <cstring>

#include "ByteOrder.h"
#include "LM_Phapi.h"
#include "bbm/common/bad_list.h"
#include "bbm/ecc/table_hamming.h"
#include "platform/ose.h"

namespace {
const char* const kManufacturerFeature = "Lex: Manufactory ID";
const char* const kDeviceFeature = "Lex: Device ID";
const char* const kReservedFeature = "Lex: Number of Reserved blocks";
const char* const kNextFeature = "Lex: Next Block of Reserved Area";
const char* const kSwapFeature = "Lex: Data Swap Mode";
const char* const kNoMemory = "No Enough memory allocated\n";

constexpr uint32_t kIdentityAt = 68;
constexpr uint32_t kBlockSizeAt = 72;
constexpr uint32_t kDeviceSizeAt = 76;
constexpr uint32_t kBadMaxAt = 104;
constexpr uint32_t kTableOffsetAt = 108;
constexpr uint32_t kMainBytesAt = 132;
constexpr uint32_t kEntriesAt = 176;
constexpr uint32_t kReadSlots = 20;
constexpr uint32_t kSector = 512;
constexpr uint32_t kSmallPage = 512;
constexpr uint32_t kLargePage = 2048;
constexpr uint32_t kLargeCopyAt = 1024;
constexpr uint32_t kSlotBytes = 16;
constexpr uint16_t kNotReplaced = 0xFFFF;

void Store32(uint8_t* at, uint32_t v, uint32_t mode) {
  if (mode == 2) {
    byteorder::StoreLe32(at, v);
  } else if (mode == 1) {
    byteorder::StoreLe16(at, static_cast<uint16_t>(v >> 16));
    byteorder::StoreLe16(at + 2, static_cast<uint16_t>(v));
  } else {
    byteorder::StoreBe32(at, v);
  }
}

uint32_t Load32(const uint8_t* at, uint32_t mode) {
  if (mode == 2) return byteorder::LoadLe32(at);
  if (mode == 1) return static_cast<uint32_t>(byteorder::LoadLe16(at)) << 16 | byteorder::LoadLe16(at + 2);
  return byteorder::LoadBe32(at);
}

// The sector's codes: over a copy with every 4-byte group reversed.
void SectorCodes(const uint8_t* sector, uint32_t* ecc, unsigned char* crc) {
  uint8_t reversed[kSector];
  for (uint32_t k = 0; k < kSector; k += 4) {
    for (uint32_t b = 0; b < 4; ++b) reversed[k + b] = sector[k + 3 - b];
  }
  GenerateECCandCRC_512(reversed, ecc, crc);
}

}  // namespace

BBMgrLexmarkRBA::BBMgrLexmarkRBA(uint32_t dev_blocks, uint32_t image_blocks,
                                 uint32_t pages_per_blk, uint32_t blk_bad_max,
                                 uint32_t page_size, uint32_t spare_size, FlashProgAPI* flashapi_p,
                                 uint8_t dev_width, uint32_t die_avail_start,
                                 uint32_t die_image_start, uint32_t die_avail_end,
                                 uint32_t die_image_end, uint32_t whole_avail_max,
                                 uint32_t bb_mark_offset)
    : BadBlockMgr(dev_blocks, image_blocks, pages_per_blk, blk_bad_max, page_size, spare_size,
                  flashapi_p, dev_width, die_avail_start, die_image_start, die_avail_end,
                  die_image_end, whole_avail_max, bb_mark_offset),
      m_reserved_blocks(blk_bad_max),
      m_next_reserved_block(dev_blocks) {
  dbgprintf("BBMgrLexmarkRBA: ctor\n");
}

BBMgrLexmarkRBA::~BBMgrLexmarkRBA() {
  dbgprintf("BBMgrLexmarkRBA: dtor\n");
  for (uint32_t s = 0; s < kSockets; ++s) {
    HostFree(m_info_page_p[s]);
    HostFree(m_table_page_p[s]);
  }
  m_reader.Free();
}

void BBMgrLexmarkRBA::Initialize() {
  BadBlockMgr::Initialize();
  if (m_flashapi_p->SFValueGet(kManufacturerFeature, &m_manufacturer_id) == 0) {
    RaiseError(LM_ERR_CONFIG, "Missed Special Feature 'Lex: Manufactory ID'");
  }
  if (m_flashapi_p->SFValueGet(kDeviceFeature, &m_device_id) == 0) {
    RaiseError(LM_ERR_CONFIG, "Missed Special Feature 'Lex: Device ID'");
  }
  if (m_flashapi_p->SFValueGet(kReservedFeature, &m_reserved_blocks) == 0) {
    RaiseError(LM_ERR_CONFIG, "Missed Special Feature 'Lex: Number of Reserved blocks'");
  }
  if (m_reserved_blocks > m_dev_blocks) {
    RaiseError(LM_ERR_CONFIG, "the value of 'Lex: Number of Reserved blocks' is over range!");
  }
  m_next_reserved_block = m_dev_blocks;
  SFValueGetOptional(kNextFeature, &m_next_reserved_block);
  m_data_swap_mode = 2;
  SFValueGetOptional(kSwapFeature, &m_data_swap_mode);
  if (m_mainarea_sz_bytes == kSmallPage) m_table_offset = 30 * kSmallPage;
  if (m_mainarea_sz_bytes == kLargePage) m_table_offset = 63 * kLargePage + kLargeCopyAt;
  CheckSettings();

  const uint32_t r = m_reserved_blocks;
  bbm::ReservedAreaPlanner::Settings plan;
  plan.no_data = {m_dev_blocks - r, r};
  plan.pool = {0, m_next_reserved_block};
  plan.order = bbm::ReplaceOrder::kTopDown;
  m_plan.Configure(plan);
  m_plan.CommitNoDataFlags();

  for (uint32_t s = 0; s < kSockets; ++s) {
    if (m_info_page_p[s] == nullptr) {
      m_info_page_p[s] = static_cast<unsigned char*>(m_flashapi_p->HostMemAlloc(m_page_sz_bytes));
      if (m_info_page_p[s] == nullptr) RaiseError(LM_ERR_CONFIG, kNoMemory);
    }
  }
  if (!m_reader.Allocate(m_flashapi_p, m_dev_blocks, m_page_size + m_spare_size)) {
    RaiseError(LM_ERR_ASSERT, "assert failed: m_BadBlockInfo_p");
  }
}

uint32_t BBMgrLexmarkRBA::SecondPage() const {
  if (m_mainarea_sz_bytes == kSmallPage) return 30;
  if (m_mainarea_sz_bytes == kLargePage) return 63;
  return 0;
}

// The replacement search stays on the device, and the entries stay inside
// the table sectors (and every entry inside the info page).
void BBMgrLexmarkRBA::CheckSettings() const {
  const uint32_t r = m_reserved_blocks;
  const uint32_t x = m_next_reserved_block;
  if (x > m_dev_blocks || x < r) {
    RaiseError(LM_ERR_CONFIG,
               "'Lex: Next Block of Reserved Area' leaves no reserved area on the device");
  }
  const uint32_t second = SecondPage();
  uint32_t room = m_page_sz_bytes > kEntriesAt ? (m_page_sz_bytes - kEntriesAt) / 4 : 0;
  if (second != 0) {
    const uint32_t copyAt = m_mainarea_sz_bytes == kSmallPage ? 0 : kLargeCopyAt;
    const uint32_t inFirst = (kSector - kEntriesAt) / 4;
    const uint32_t inSecond = kSector / 4;
    room = inFirst < inSecond ? inFirst : inSecond;
    if (m_pages_per_blk <= second || copyAt + kSector > m_mainarea_sz_bytes) room = 0;
  }
  if (r > room) {
    RaiseError(LM_ERR_CONFIG,
               "the value of 'Lex: Number of Reserved blocks' does not fit the table pages");
  }
}

void BBMgrLexmarkRBA::BlockNumTranslate(uint32_t logBlock, uint32_t phys[4]) {
  BlockNumTranslate(logBlock, phys, 0);
}

void BBMgrLexmarkRBA::BlockNumTranslate(uint32_t logBlock, uint32_t phys[4], uint32_t) {
  for (uint32_t s = 0; s < kSockets; ++s) {
    phys[s] = m_plan.Translate(s, logBlock);
    if (phys[s] >= m_dev_blocks && !m_plan.Failed(s)) RaiseError(LM_ERR_OUT_OF_RANGE, nullptr);
  }
}

uint32_t BBMgrLexmarkRBA::NumBlocksProgGet() {
  const uint32_t avail = m_dev_blocks - m_reserved_blocks;
  return m_image_blocks < avail ? m_image_blocks : avail;
}

uint32_t BBMgrLexmarkRBA::NumBlocksReadGet() { return NumBlocksProgGet(); }

bool BBMgrLexmarkRBA::BadBlocksReadNotify() {
  if (BadBlockMgr::BadBlocksReadNotify()) return true;
  bool result = false;
  m_plan.Forget();
  for (uint32_t s = 0; s < kSockets; ++s) {
    const uint32_t n = m_bad_blks_listed[s];
    // A search that would pass block 0 fails the socket as too many.
    if (n > m_reserved_blocks || !m_plan.PlanSocket(s)) {
      char line[96];
      std::snprintf(line, sizeof line,
                    "Found too many bad blocks: %d, on DUT%d, max allowed is %d \n",
                    static_cast<int>(n), static_cast<int>(SocketNumChange(s + 1)),
                    static_cast<int>(m_reserved_blocks));
      if (m_plan.FailSocket(s, line)) result = true;
      continue;
    }
    BuildInfoPage(s);
  }
  return result;
}

void BBMgrLexmarkRBA::BuildInfoPage(uint32_t s) {
  uint8_t* page = m_info_page_p[s];
  std::memset(page, 0xFF, m_page_sz_bytes);
  const uint32_t mode = m_data_swap_mode;
  const uint32_t words = m_page_words * m_pages_per_blk;
  Store32(page + kIdentityAt, (m_manufacturer_id & 0xFFu) | (m_device_id & 0xFFu) << 8, mode);
  Store32(page + kBlockSizeAt, words, mode);
  Store32(page + kDeviceSizeAt, m_dev_blocks * words, mode);
  Store32(page + kBadMaxAt, m_blk_bad_max, mode);
  Store32(page + kTableOffsetAt, m_table_offset, mode);
  Store32(page + kMainBytesAt, m_mainarea_sz_bytes, mode);
  const uint32_t keepFrom = m_next_reserved_block - m_reserved_blocks;
  for (uint32_t j = 0; j < m_bad_blks_listed[s]; ++j) {
    const BadBlkTable& e = m_bad_blks[s][j];
    const uint16_t target = e.blk >= keepFrom ? kNotReplaced : static_cast<uint16_t>(e.info);
    Store32(page + kEntriesAt + 4 * j, (e.blk & 0xFFFFu) << 16 | target, mode);
  }
}

void BBMgrLexmarkRBA::PutSpareCodes(unsigned char* page, uint32_t sector, uint32_t slot) const {
  uint32_t ecc = 0;
  unsigned char crc = 0;
  SectorCodes(page + sector, &ecc, &crc);
  unsigned char* out = page + m_mainarea_sz_bytes + slot;
  out[0] = 0x00;
  for (uint32_t k = 1; k <= 3; ++k) out[k] = crc;
  for (uint32_t k = 0; k < 3; ++k) byteorder::StoreLe32(out + 4 + 4 * k, ecc);
}

void BBMgrLexmarkRBA::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                                  unsigned char* data[4], ImagePageInfo& info) {
  if (block >= NumBlocksProgGet() || page >= m_pages_per_blk) {
    RaiseError(LM_ERR_OUT_OF_RANGE, nullptr);
  }
  mode = DATA_MODE_IMAGE;
  BadBlockMgr::PageDataGet(block, page, mode, data, info);
  const uint32_t second = SecondPage();
  if (block != 0 || second == 0 || (page != 0 && page != second)) return;
  const unsigned char* image = data[0];
  mode = DATA_MODE_SCHEME;
  for (uint32_t s = 0; s < kSockets; ++s) {
    if (!m_plan.Planned(s)) {
      data[s] = nullptr;  // failed, or no devices yet: no table to write
      continue;
    }
    if (m_table_page_p[s] == nullptr) {
      m_table_page_p[s] = static_cast<unsigned char*>(m_flashapi_p->HostMemAlloc(m_page_sz_bytes));
      if (m_table_page_p[s] == nullptr) RaiseError(LM_ERR_CONFIG, kNoMemory);
    }
    unsigned char* out = m_table_page_p[s];
    const unsigned char* fields = m_info_page_p[s];
    const uint32_t entryBytes = 4 * m_bad_blks_listed[s];
    std::memcpy(out, image, m_page_sz_bytes);
    uint32_t sector = 0;
    uint32_t slot = 0;
    if (page == 0) {
      std::memcpy(out + kIdentityAt, fields + kIdentityAt, 12);
      std::memcpy(out + kBadMaxAt, fields + kBadMaxAt, 8);
      std::memcpy(out + kMainBytesAt, fields + kMainBytesAt, 4);
      std::memcpy(out + kEntriesAt, fields + kEntriesAt, entryBytes);
    } else {
      sector = m_mainarea_sz_bytes == kSmallPage ? 0 : kLargeCopyAt;
      slot = m_mainarea_sz_bytes == kSmallPage ? 0 : 2 * kSlotBytes;
      std::memcpy(out + sector, fields + kEntriesAt, entryBytes);
    }
    PutSpareCodes(out, sector, slot);
    data[s] = out;
  }
}

void BBMgrLexmarkRBA::PageDataGetRead(uint32_t block, uint32_t page, unsigned char*& data,
                                      ImagePageInfo& info) {
  DATA_MODE_E mode = DATA_MODE_IMAGE;
  unsigned char* pages[4] = {nullptr, nullptr, nullptr, nullptr};
  BadBlockMgr::PageDataGet(block, page, mode, pages, info);
  data = pages[0];
}

BBMARK_STYLE_E BBMgrLexmarkRBA::BB_QueryStyle() { return BBMARK_TABLE; }

int BBMgrLexmarkRBA::BB_InitialHandleBBMark() {
  for (uint32_t s = 0; s < kSockets; ++s) m_table_read_state[s] = -1;
  return m_reader.Reset();
}

int BBMgrLexmarkRBA::BB_TableQueryPage(int index, int& block, int& page) {
  if (index != 0) return 0;
  block = 0;
  page = 0;
  return 1;
}

int BBMgrLexmarkRBA::BB_TableGetNumPages() { return 1; }

// The page as programmed: the reader's bytes (pairs exchanged on a 16-bit
// device) exchanged back, so the codes and entries are read where they
// were written.
int BBMgrLexmarkRBA::BB_TableAnalyzeResult(int index, uint16_t* pages[4]) {
  return m_reader.Analyze(*this, index, BB_TableGetNumPages(), pages,
                          [&](uint32_t s, uint8_t* page) {
                            if (m_dev_word_size == 2) BBMgr_SwapEndian(page, 0, nullptr, 16);
                            if (!TableChecks(page)) return;
                            DecodeEntries(s, page);
                            m_reader.NoteFound(s, 0, 0);
                            m_table_read_state[s] = 0;
                          });
}

bool BBMgrLexmarkRBA::TableChecks(const uint8_t* page) const {
  if (SecondPage() == 0) return false;  // no table on such devices
  uint32_t ecc = 0;
  unsigned char crc = 0;
  SectorCodes(page, &ecc, &crc);
  const uint8_t* slot = page + m_mainarea_sz_bytes;
  if (slot[0] != 0x00) return false;
  for (uint32_t k = 1; k <= 3; ++k) {
    if (slot[k] != crc) return false;
  }
  for (uint32_t k = 0; k < 3; ++k) {
    if (byteorder::LoadLe32(slot + 4 + 4 * k) != ecc) return false;
  }
  return true;
}

void BBMgrLexmarkRBA::DecodeEntries(uint32_t s, const uint8_t* page) {
  for (uint32_t j = 0; j < kReadSlots; ++j) {
    const uint32_t block = Load32(page + kEntriesAt + 4 * j, m_data_swap_mode) >> 16;
    if (block != 0xFFFFu) m_reader.MarkBad(s, block);  // the reader keeps to the device
  }
}

int BBMgrLexmarkRBA::BB_GetBadBlockInfo(unsigned char* blockMap) {
  const uint16_t active = ActiveDUTMask();
  bool complete = true;
  for (uint32_t s = 0; s < kSockets; ++s) {
    if ((active & (1u << s)) != 0 && m_table_read_state[s] == -1) complete = false;
  }
  return m_reader.CopyInfo(blockMap, complete);
}

namespace {
const int _BBDummy =
    RegisterBBScheme<BBMgrLexmarkRBA, 222>("Lexmark RBA style", "BBMgr_Lexmark_RBA");
}  // namespace
