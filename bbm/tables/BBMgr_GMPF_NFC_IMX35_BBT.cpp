// Scheme "Generic MPF NFC_IMX35_ECC & BBT" (ID 220): the i.MX table family
// (imx_bbt_family.h) with two NAND-controller sectors of table per page and
// the controller's sector code (bbm/ecc/NfcSectorEcc.h).
//
// Table pages: page 0 of logical block m_dev_blocks - 1 ("Bbt0", the
// pre-programmed table block) and of logical block m_dev_blocks - 2
// ("1tbB", written when the image run programs that block). Per socket:
//
//   bytes          contents
//   0 .. 511       body, blocks 0 .. 2047
//   512 .. 515     "Bbt0" or "1tbB"
//   516            01
//   517 .. 518     FF FF
//   519 .. 527     sector code of bytes 0 .. 518
//   528 .. 1039    body, blocks 2048 .. 4095 (block b at byte b/4 + 16)
//   1040 .. 1046   FF
//   1047 .. 1055   sector code of bytes 528 .. 1046
//   1056 ..        FF
//
// On a 16-bit device the page is exchanged pair by pair before the codes
// are computed; the code bytes are stored as computed. Before each table
// page the encoder is checked against the known code of the empty table
// with that signature (552 on a difference). A device of more than 4096
// blocks, or with a page shorter than two sectors, is refused.
//
// With "BB-Table Partition Added" set, the image brings its own table
// pages: they are handed on unchanged, and the last partition is
// skip-mapped like the others. The debug level is read once, at
// initialisation. Reading takes the main signature only and never
// disables the table block.
#include <cstring>

#include "LM_Phapi.h"
#include "bbm/common/bad_list.h"
#include "bbm/common/two_bit_bbt.h"
#include "bbm/ecc/NfcSectorEcc.h"
#include "bbm/tables/imx_bbt_family.h"

namespace {

constexpr uint32_t kSector = 528;
constexpr uint32_t kSectorBlocks = 2048;
constexpr uint32_t kMaxBlocks = 2 * kSectorBlocks;
constexpr uint32_t kHeaderAt = 512;
constexpr uint32_t kParityAt = 519;
constexpr uint32_t kParityBytes = 9;

const unsigned char kMainParity[kParityBytes] = {0xC8, 0x7C, 0xA1, 0xAC, 0xF5,
                                                 0xD9, 0x62, 0xB7, 0xEB};
const unsigned char kMirrorParity[kParityBytes] = {0xC8, 0x2B, 0x8B, 0xC6, 0x30,
                                                   0x9A, 0xEB, 0x9B, 0x35};
const unsigned char kMainHeader[6] = {'B', 'b', 't', '0', 0x01, 0xFF};

bool Fits(const BadBlockMgr& s) {
  return s.m_dev_blocks <= kMaxBlocks && 2 * kSector <= s.m_page_sz_bytes;
}

// Where a body byte for block offset `block` / 4 lies in the page.
uint32_t BodyByte(uint32_t j) { return 4 * j < kSectorBlocks ? j : j + 16; }

}  // namespace

class BBMgr_GMPF_NFC_IMX35_BBT : public BBMgr_ImxBbtFamily {
 public:
  using BBMgr_ImxBbtFamily::BBMgr_ImxBbtFamily;

  void Initialize() override;
  void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, unsigned char* data[4],
                   ImagePageInfo& info) override;
  int BB_TableAnalyzeResult(int index, uint16_t* pages[4]) override;
  ~BBMgr_GMPF_NFC_IMX35_BBT() override = default;

  uint32_t m_bbt_partition_added = 0;

 private:
  void BuildTable(uint32_t socket, bbm::BbtCopy copy, uint32_t block);
  void LogParity(const char* what, const unsigned char* parity) const;
};

namespace {
const BBMgr_ImxBbtFamily::Variant kWithTable = {"PreProgram (BB-table) Block # %d ", true, &Fits};
const BBMgr_ImxBbtFamily::Variant kImageTable = {"PreProgram (BB-table) Block # %d ", false,
                                                 &Fits};
}  // namespace

void BBMgr_GMPF_NFC_IMX35_BBT::Initialize() {
  m_bbt_partition_added = 0;
  SFValueGetOptional("BB-Table Partition Added", &m_bbt_partition_added);
  ReadDebugLevel();
  EventLogf("BBMgr_GMPF_NFC_IMX35_BBT was built on %s %s    Bbt-P?:%d dbg:%d", __DATE__, __TIME__,
            static_cast<int>(m_bbt_partition_added), static_cast<int>(m_debug_level));
  InitializeFamily(m_bbt_partition_added != 0 ? kImageTable : kWithTable);
}

void BBMgr_GMPF_NFC_IMX35_BBT::LogParity(const char* what, const unsigned char* p) const {
  EventLogf("%s %X %X %X %X %X %X %X %X %X", what, p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7],
            p[8]);
}

void BBMgr_GMPF_NFC_IMX35_BBT::BuildTable(uint32_t s, bbm::BbtCopy copy, uint32_t block) {
  unsigned char* t = m_table_page[s];
  std::memset(t, 0xFF, m_page_sz_bytes);
  bbm::BbtHeaderWrite(t + kHeaderAt, copy);
  const unsigned char* known = copy == bbm::BbtCopy::kMain ? kMainParity : kMirrorParity;
  std::memcpy(t + kParityAt, known, kParityBytes);
  unsigned char check[kParityBytes];
  NfcSectorParity(t, check);
  for (uint32_t k = 0; k < kParityBytes; ++k) {
    if (check[k] == known[k]) continue;
    EventLogf("BB-TABLE ECC Calculation Error! %X %X %X ", static_cast<unsigned>(k), known[k],
              check[k]);
    RaiseError(LM_ERR_HARDWARE, "Bbt0 Signature has wrong ECC value.");
  }
  if (m_debug_level >= 1) LogParity("ecc-SanityChk", check);
  const bbm::BadListView list = bbm::BadListView::OfSocket(*this, s);
  for (uint32_t k = 0; k < list.Size(); ++k) {
    const uint32_t b = list.At(k);
    if (b >= kMaxBlocks) continue;
    const uint32_t at = BodyByte(b / bbm::kBbtBlocksPerByte);
    t[at] &= bbm::BbtClearMask(b);
    if (m_debug_level >= 2) {
      EventLogf("Dut: %x Tbl:%x: Adding B.Blk# %4d loc:%4x dat:%2x %2x",
                static_cast<unsigned>(SocketNumChange(s + 1)),
                static_cast<unsigned>(m_dev_blocks - block), static_cast<int>(b),
                static_cast<unsigned>(at), t[at], static_cast<unsigned>(b % 4));
    }
  }
  if (m_dev_word_size == 2) SwapEndianBuff(t, m_page_sz_bytes);
  NfcSectorParity(t, t + kParityAt);
  NfcSectorParity(t + kSector, t + kSector + kParityAt);
  if (m_debug_level >= 2) LogParity("ecc-tbl0Check", t + kParityAt);
  if (m_debug_level >= 1) LogParity("ecc-tbl1Check", t + kSector + kParityAt);
}

void BBMgr_GMPF_NFC_IMX35_BBT::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                                           unsigned char* data[4], ImagePageInfo& info) {
  BadBlockMgr::PageDataGet(block, page, mode, data, info);
  mode = DATA_MODE_IMAGE;
  if (page != 0 || block + 2 < m_dev_blocks) return;
  EventLogf("PageDataGet Blk:%d P:%d S:%d BBT-Partition? %X", static_cast<int>(block),
            static_cast<int>(page), static_cast<int>(m_page_sz_bytes),
            static_cast<unsigned>(m_bbt_partition_added));
  if (m_bbt_partition_added != 0) return;
  mode = DATA_MODE_SCHEME;
  const bbm::BbtCopy copy = block == m_dev_blocks - 1 ? bbm::BbtCopy::kMain : bbm::BbtCopy::kMirror;
  const uint16_t active = ActiveDUTMask();
  for (uint32_t s = 0; s < kSockets; ++s) {
    if ((active & (1u << s)) == 0) continue;
    BuildTable(s, copy, block);
    data[s] = m_table_page[s];
  }
  if (m_debug_level >= 1) {
    EventLogf("Added BB-TABLE in image.bin %d %d %x %x", static_cast<int>(block),
              static_cast<int>(page), m_table_page[0][kHeaderAt], m_table_page[0][kHeaderAt + 1]);
  }
}

int BBMgr_GMPF_NFC_IMX35_BBT::BB_TableAnalyzeResult(int index, uint16_t* pages[4]) {
  const uint32_t own = m_dev_blocks - kTablePagesRead + static_cast<uint32_t>(index);
  if ((m_debug_level >= 1 && index == 0) || (m_debug_level >= 3 && index < 10)) {
    EventLogf("GMPF_NFC_IMX_ECC- Searching BB-tbl pageindex:#%d Blk#:%x Psize:%X", index,
              static_cast<unsigned>(own), static_cast<unsigned>(m_page_size));
  }
  const uint32_t bodyBytes = bbm::BbtBodyBytes(m_dev_blocks);
  return m_reader.Analyze(*this, index, BB_TableGetNumPages(), pages,
                          [&](uint32_t s, const uint8_t* page) {
                            if (m_debug_level >= 2) {
                              EventLogf(
                                  "GMPF_NFC_IMX_ECC- Hello=>Dut:%d Page:%x indx:%d p_size:%x "
                                  "A_dut:%x dut:%x,%X %x",
                                  static_cast<int>(s), static_cast<unsigned>(own), index,
                                  static_cast<unsigned>(m_page_size),
                                  static_cast<unsigned>(ActiveDUTMask()),
                                  static_cast<unsigned>(s), page[kHeaderAt], page[kHeaderAt + 1]);
                            }
                            if (std::memcmp(page + kHeaderAt, kMainHeader, 6) != 0) return;
                            if (m_debug_level >= 1) {
                              EventLogf("BB-Signature found in device: %d  block: %d  index: %d",
                                        static_cast<int>(SocketNumChange(s + 1)),
                                        static_cast<int>(own), index);
                            }
                            const auto ownBlock = [&](uint32_t block) {
                              if (block != own) return false;
                              OwnBlockMarked(s, block, index, false);
                              return true;
                            };
                            const uint32_t low = bodyBytes < 512 ? bodyBytes : 512;
                            m_reader.MarkBody(s, page, low, 0, ownBlock);
                            if (bodyBytes > 512) {
                              m_reader.MarkBody(s, page + kSector, bodyBytes - 512,
                                                kSectorBlocks, ownBlock);
                            }
                            m_reader.NoteFound(s, index, own);
                          });
}

namespace {
const int _BBDummy = RegisterBBScheme<BBMgr_GMPF_NFC_IMX35_BBT, 220>(
    "Generic MPF NFC_IMX35_ECC & BBT", "BBMgr_GMPF_NFC_IMX35_BBT");
}  // namespace
