// Scheme "Multi-Partition w NFC an BBT" (ID 160): up to sixteen partitions
// at their own block ranges ("QMP Partition 1 Start" .. "QMP Partition 16
// Length", all mandatory), each socket's bad blocks skipped inside every
// partition (bbm/common/partition_map.h), and a two-bit bad-block table
// (bbm/common/two_bit_bbt.h) with the NAND flash controller's sector code
// (bbm/ecc/NfcSectorEcc.h) in page 0 of every block from the start of the
// last used partition to the device end. Every other page is the image's.
// The table is written, never read back: detection is the engine's own.
//
// Table page, per socket (page bytes as handed to the engine):
//
//   bytes        8-bit bus                 16-bit bus
//   0 .. 511     body, blocks 0 .. 2047    the same (not exchanged)
//   512 .. 515   "Bbt0"                    62 42 30 74 (pairs exchanged)
//   516          01                        FF
//   517          FF                        01
//   518          FF                        FF
//   519 .. 527   sector code of bytes 0 .. 518, as computed
//   528 ..       FF up to the page end
//
// With a single partition starting where partition 1 does, no table is
// written (the table start is the device size). A device whose blocks do
// not fit the 512-byte body, or whose page is shorter than the 528-byte
// sector, is refused when a table is to be written (553), so a listed block
// can never fall on the signature or the code.
//
// The engine fills bad blocks with zeros and gets the NAND controller's
// mark record (SpecialBBmarkSetNfc).
#include <cstdio>
#include <cstring>
#include <new>

#include "LM_Phapi.h"
#include "bbm/SpecialBBmark.h"
#include "bbm/common/block_flags.h"
#include "bbm/common/socket_fail.h"
#include "bbm/common/two_bit_bbt.h"
#include "bbm/ecc/NfcSectorEcc.h"
#include "bbm/partition/qmp_family.h"
#include "platform/ose.h"

namespace {

constexpr uint32_t kRecordEntries = 64;
constexpr uint32_t kBodyBytes = 512;
constexpr uint32_t kSectorBytes = 528;
constexpr uint32_t kHeaderAt = 512;
constexpr uint32_t kParityAt = 519;

}  // namespace

class BBMgr_NFC_GMPF_LinBBT : public BBMgr_QmpFamily {
 public:
  BBMgr_NFC_GMPF_LinBBT(uint32_t dev_blocks, uint32_t image_blocks, uint32_t pages_per_blk,
                        uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_size,
                        FlashProgAPI* flashapi_p, uint8_t dev_width, uint32_t die_avail_start,
                        uint32_t die_image_start, uint32_t die_avail_end, uint32_t die_image_end,
                        uint32_t whole_avail_max, uint32_t bb_mark_offset)
      : BBMgr_QmpFamily(dev_blocks, image_blocks, pages_per_blk, blk_bad_max, page_size,
                        spare_size, flashapi_p, dev_width, die_avail_start, die_image_start,
                        die_avail_end, die_image_end, whole_avail_max, bb_mark_offset) {
    // The width is refused before the record is taken: a constructor that
    // raises runs no destructor of its own.
    if (m_dev_word_size != 1 && m_dev_word_size != 2) {
      RaiseError(LM_ERR_CONFIG, kSpecialBBmarkWidthError);
    }
    m_nfc_bb_mark = new (std::nothrow) uint16_t[kRecordEntries];
    if (m_nfc_bb_mark == nullptr) {
      RaiseError(LM_ERR_CONFIG, "No enough memory for special bad block mark");
    }
    std::memset(m_nfc_bb_mark, 0, kRecordEntries * sizeof(uint16_t));
    SpecialBBmarkSetNfc(*this, m_nfc_bb_mark);
  }

  void Initialize() override;
  using BBMgr_QmpFamily::BlockNumTranslate;
  void BlockNumTranslate(uint32_t logBlock, uint32_t phys[4]) override;
  void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, unsigned char* data[4],
                   ImagePageInfo& info) override;
  bool BadBlocksReadNotify() override;
  int FillBadBlocksWithZeros() override { return 1; }
  bool HasSpecialBBmark() override { return true; }
  uint16_t* GetSpecialBBmark() override { return m_nfc_bb_mark; }
  ~BBMgr_NFC_GMPF_LinBBT() override;

  uint16_t* m_nfc_bb_mark = nullptr;  // heap, kRecordEntries entries
  uint32_t m_table_start = 0;         // first logical block with a table page
  unsigned char* m_table_page[kSockets] = {};  // host memory, m_page_sz_bytes each

 private:
  bool MapBlocks();
  void* Alloc(uint32_t bytes);
  void BuildTable(uint32_t socket);
};

void BBMgr_NFC_GMPF_LinBBT::Initialize() {
  ReadPartitions(bbm::PARTITION_KEYS_QMP);
  const bbm::PartitionSet set = Partitions();
  for (uint32_t p = 0; p < kParts; ++p) {
    bbm::PartitionEndCheckStrict(*this, set, p);
    bbm::PartitionBoundsCheck(*this, set, p);
  }
  // Every block no data, then each used partition's data blocks (start
  // and data end checked first); the table starts at the last one.
  PartitionDataFlags(m_flashapi_p, set, m_dev_blocks, this);
  m_flashapi_p->BlockFlagsCommit();
  CheckLayout(false);
  m_table_start = m_dev_blocks;
  for (uint32_t p = 0; p < kParts; ++p) {
    if (IsPartitionUsed(p)) m_table_start = m_part_start[p];
  }
  if (m_table_start == m_part_start[0]) m_table_start = m_dev_blocks;
  if (m_table_start < m_dev_blocks &&
      (m_dev_blocks > kBodyBytes * bbm::kBbtBlocksPerByte || m_page_sz_bytes < kSectorBytes)) {
    RaiseError(LM_ERR_CONFIG, "Bad-block table does not fit the device.");
  }
  for (uint32_t s = 0; s < kSockets; ++s) {
    if (m_block_map[s] == nullptr) {
      m_block_map[s] = static_cast<uint32_t*>(Alloc(m_dev_blocks * 4));
      std::memset(m_block_map[s], 0xFF, m_dev_blocks * 4);
    }
    if (m_table_page[s] == nullptr) {
      m_table_page[s] = static_cast<unsigned char*>(Alloc(m_page_sz_bytes));
      std::memset(m_table_page[s], 0xFF, m_page_sz_bytes);
    }
  }
}

void* BBMgr_NFC_GMPF_LinBBT::Alloc(uint32_t bytes) {
  void* p = bytes <= 0x3FFFFFFFu ? m_flashapi_p->HostMemAlloc(bytes) : nullptr;
  if (p == nullptr) RaiseError(LM_ERR_CONFIG, "No Enough memory allocated\n");
  return p;
}

// A socket the scheme failed has left the active mask and translates
// without raising.
void BBMgr_NFC_GMPF_LinBBT::BlockNumTranslate(uint32_t logBlock, uint32_t phys[4]) {
  bbm::PartitionMapsTranslate(*this, m_block_map, logBlock, phys);
  const uint16_t active = ActiveDUTMask();
  for (uint32_t s = 0; s < kSockets; ++s) {
    if ((active & (1u << s)) != 0 && phys[s] >= m_dev_blocks) {
      RaiseError(LM_ERR_OUT_OF_RANGE, nullptr);
    }
  }
}

void BBMgr_NFC_GMPF_LinBBT::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                                        unsigned char* data[4], ImagePageInfo& info) {
  if (block >= NumBlocksProgGet() || page >= m_pages_per_blk) {
    RaiseError(LM_ERR_OUT_OF_RANGE, nullptr);
  }
  mode = DATA_MODE_IMAGE;
  BadBlockMgr::PageDataGet(block, page, mode, data, info);
  if (block < m_table_start || page != 0) return;
  dbgprintf("\n Location of BBT is Block# %d; page %d\n", static_cast<int>(block), 0);
  mode = DATA_MODE_SCHEME;
  for (uint32_t s = 0; s < kSockets; ++s) data[s] = m_table_page[s];
}

void BBMgr_NFC_GMPF_LinBBT::BuildTable(uint32_t s) {
  unsigned char* page = m_table_page[s];
  std::memset(page, 0xFF, m_page_sz_bytes);
  bbm::BbtBodyWriteSocket(*this, s, page, kBodyBytes, 0);
  bbm::BbtHeaderWrite(page + kHeaderAt, bbm::BbtCopy::kMain);
  if (m_dev_word_size == 2) {
    // Signature and version exchanged pair by pair (bytes 512..517).
    BBMgr_SwapEndian(page + kHeaderAt, 6, nullptr, 16);
  } else if (m_dev_word_size != 1) {
    dbgprintf("Not Supportted !!! \n");
  }
  NfcSectorParity(page, page + kParityAt);
  dbgprintf("\n ECC for Socket# %d: ", static_cast<int>(SocketNumChange(s + 1)));
  for (uint32_t k = 0; k < 9; ++k) dbgprintf("%02X ", page[kParityAt + k]);
  dbgprintf("\n");
}

bool BBMgr_NFC_GMPF_LinBBT::BadBlocksReadNotify() {
  dbgprintf("\nBBMgr_NFC_GMPF_LinBBT::BadBlocksReadNotify()\n");
  if (BadBlockMgr::BadBlocksReadNotify()) return true;
  dbgprintf("\nBBMgr_NFC_GMPF_LinBBT::BadBlocksReadNotify(); Build BBT\n");
  bool result = false;
  for (uint32_t s = 0; s < kSockets; ++s) {
    if (m_bad_blks_listed[s] > m_blk_bad_max) {
      char line[96];
      snprintf(line, sizeof line, "Found too many bad blocks: %d, on DUT%d, max allowed is %d \n",
               static_cast<int>(m_bad_blks_listed[s]), static_cast<int>(SocketNumChange(s + 1)),
               static_cast<int>(m_blk_bad_max));
      if (bbm::FailSocketWithLine(*this, s, line)) result = true;
      continue;
    }
    // Only a layout with a table was checked against the page.
    if (m_table_start < m_dev_blocks) BuildTable(s);
  }
  dbgprintf("\nCall:  BBMgr_NFC_GMPF_LinBBT::MapBlocks()\n");
  if (MapBlocks()) result = true;
  return result;
}

bool BBMgr_NFC_GMPF_LinBBT::MapBlocks() {
  dbgprintf("BBMgr_NFC_GMPF_LinBBT::MapBlocks()\n");
  bbm::PartitionMapRules rules;
  rules.notEnough = bbm::kNotEnoughOnDut;
  return bbm::PartitionMapsBuild(*this, Partitions(), m_block_map, &m_part_bad[0][0], kParts,
                                 rules);
}

BBMgr_NFC_GMPF_LinBBT::~BBMgr_NFC_GMPF_LinBBT() {
  dbgprintf("BBMgr_NFC_GMPF_LinBBT: dtor\n");
  for (unsigned char*& page : m_table_page) HostFree(page);
  delete[] m_nfc_bb_mark;
}

namespace {
const int _BBDummy = RegisterBBScheme<BBMgr_NFC_GMPF_LinBBT, 160>("Multi-Partition w NFC an BBT",
                                                                  "BBMgr_NFC_GMPF_LinBBT");
}  // namespace
