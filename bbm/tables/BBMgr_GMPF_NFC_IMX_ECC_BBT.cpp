// Scheme "Generic MPF NFC_IMX_ECC & BBT" (ID 173): the i.MX table family
// (imx_bbt_family.h) with the table page protected by two Hamming codes
// (bbm/ecc/imx_hamming.h).
//
// Table page, per socket: page 0 of the table block (logical block
// m_dev_blocks - 1). len = m_page_size / 4 (main-area words / 4: 512 on a
// page of 2048 words), so the body holds 4 x len blocks; a device with more
// blocks, or a page too short for the codes, is refused.
//
//   bytes                contents
//   0 .. len - 1         table body, blocks 0 .. 4 len - 1
//   len .. len + 5       "Bbt0" 01 FF
//   len + 6 .. len + 8   make_ecc_512byte of bytes 0 .. 511, LSB first
//   len + 9 .. len + 10  make_ecc_3byte of bytes len .. len + 2, LSB first
//   the rest             the image's page 0 of the table block
//
// On a 16-bit device the whole page is exchanged pair by pair after the
// body and signature are written and before the codes are computed (so
// the 3-byte code covers 62 42 30); the five code bytes are stored as
// computed. The image's page must itself begin with "Bbt0" 01 FF, or the
// program stops (552).
//
// Reading: the page's bytes come back in build order; the six bytes at len
// must read "Bbt0" 01 FF (the codes are not checked).
#include <cstring>

#include "LM_Phapi.h"
#include "bbm/common/two_bit_bbt.h"
#include "bbm/ecc/imx_hamming.h"
#include "bbm/tables/imx_bbt_family.h"

namespace {

constexpr uint32_t kHeaderBytes = 6;
const unsigned char kHeader[kHeaderBytes] = {'B', 'b', 't', '0', 0x01, 0xFF};

uint32_t Len(const BadBlockMgr& s) { return s.m_page_size / 4; }

bool Fits(const BadBlockMgr& s) {
  const uint32_t len = Len(s);
  return s.m_dev_blocks <= len * bbm::kBbtBlocksPerByte && len + 11 <= s.m_page_sz_bytes &&
         512 <= s.m_page_sz_bytes;
}

}  // namespace

class BBMgr_GMPF_NFC_IMX_ECC_BBT : public BBMgr_ImxBbtFamily {
 public:
  using BBMgr_ImxBbtFamily::BBMgr_ImxBbtFamily;

  void Initialize() override;
  void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, unsigned char* data[4],
                   ImagePageInfo& info) override;
  int BB_TableAnalyzeResult(int index, uint16_t* pages[4]) override;
  bool BadBlocksReadNotify() override;
  ~BBMgr_GMPF_NFC_IMX_ECC_BBT() override = default;
};

namespace {
const BBMgr_ImxBbtFamily::Variant kVariant = {
    "GMPF_NFC_IMX_ECC- PreProgram (BB-table) Block # %d ", true, &Fits};
}  // namespace

void BBMgr_GMPF_NFC_IMX_ECC_BBT::Initialize() {
  EventLogf("BBMgr_GMPF_NFC_IMX_ECC_BBT was built on %s %s", __DATE__, __TIME__);
  InitializeFamily(kVariant);
}

void BBMgr_GMPF_NFC_IMX_ECC_BBT::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                                             unsigned char* data[4], ImagePageInfo& info) {
  BadBlockMgr::PageDataGet(block, page, mode, data, info);
  mode = DATA_MODE_IMAGE;
  if (block != m_dev_blocks - 1 || page != 0) return;
  mode = DATA_MODE_SCHEME;
  const unsigned char* image = data[0];
  if (std::memcmp(image, kHeader, kHeaderBytes) != 0) {
    EventLogf("BB-TABLE not found in image.bin - %d", static_cast<int>(page));
    RaiseError(LM_ERR_HARDWARE, "Bbt0 Signature not found in image.bin");
  }
  const uint32_t len = Len(*this);
  for (uint32_t s = 0; s < kSockets; ++s) {
    unsigned char* t = m_table_page[s];
    std::memcpy(t, image, m_page_sz_bytes);
    bbm::BbtBodyWriteSocket(*this, s, t, len, 0);
    std::memcpy(t + len, kHeader, kHeaderBytes);
    if (m_dev_word_size == 2) SwapEndianBuff(t, m_page_sz_bytes);
    const uint32_t code512 = static_cast<uint32_t>(make_ecc_512byte(t));
    const uint32_t code3 = static_cast<uint32_t>(make_ecc_3byte(t + len));
    for (uint32_t k = 0; k < 3; ++k) t[len + 6 + k] = static_cast<unsigned char>(code512 >> (8 * k));
    for (uint32_t k = 0; k < 2; ++k) t[len + 9 + k] = static_cast<unsigned char>(code3 >> (8 * k));
    data[s] = t;
  }
}

int BBMgr_GMPF_NFC_IMX_ECC_BBT::BB_TableAnalyzeResult(int index, uint16_t* pages[4]) {
  if (index == 0) {
    EventLogf("GMPF_NFC_IMX_ECC- Searching BBTABLE pageindex:#%d %x", index,
              static_cast<unsigned>(m_page_size));
  }
  ReadDebugLevel();
  const uint32_t own = m_dev_blocks - kTablePagesRead + static_cast<uint32_t>(index);
  const uint32_t len = Len(*this);
  return m_reader.Analyze(*this, index, BB_TableGetNumPages(), pages,
                          [&](uint32_t s, const uint8_t* page) {
                            if (std::memcmp(page + len, kHeader, kHeaderBytes) != 0) return;
                            if (m_debug_level > 1) {
                              EventLogf("BB-Signature found in device: %d  block: %d  index: %d",
                                        static_cast<int>(SocketNumChange(s + 1)),
                                        static_cast<int>(own), index);
                            }
                            m_reader.MarkBody(s, page, bbm::BbtBodyBytes(m_dev_blocks), 0,
                                              [&](uint32_t block) {
                                                if (block != own) return false;
                                                OwnBlockMarked(s, block, index, true);
                                                return true;
                                              });
                            m_reader.NoteFound(s, index, own);
                          });
}

bool BBMgr_GMPF_NFC_IMX_ECC_BBT::BadBlocksReadNotify() {
  ReadDebugLevel();
  return BBMgr_ImxBbtFamily::BadBlocksReadNotify();
}

namespace {
const int _BBDummy = RegisterBBScheme<BBMgr_GMPF_NFC_IMX_ECC_BBT, 173>(
    "Generic MPF NFC_IMX_ECC & BBT", "BBMgr_GMPF_NFC_IMX_ECC_BBT");
}  // namespace
