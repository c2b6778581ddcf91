// Scheme "QMP with Special BB Mark" (ID 219): the Qualcomm multiple-
// partition scheme (BBMgr_QualcommMPF.h) with a bad-block detection of its
// own, run by the engine's page check: a factory bad block carries a mark in
// the main area of chosen pages of each block.
//
// Optional features, each accepted only inside its range (else the default
// stays):
//   "BBM location Page within Block"  first page examined      (0; < pages per block)
//   "BBM location Pages"              pages examined           (2; 1 .. pages left in the block)
//   "BBM location in Main Area"       first mark unit          (0; < main words)
//   "BBM bytes in Main Area"          mark bytes               (word size; 1 .. bytes left)
// A default page count that would run past the block's last page is cut to
// the pages left, so no page beyond the block is asked for.
//
// The page check compares only the mark bytes with the erased value: on an
// 8-bit bus mask 0xFF00 at each mark byte; on a 16-bit bus mask 0 at each
// mark word, 0xFF00 at the last word of an odd byte count; every other unit
// is masked out. A socket whose mark differs in any examined page gets the
// block marked bad in the scheme's block table.
#include <cstdio>

#include "LM_Phapi.h"
#include "bbm/common/block_socket_table.h"
#include "bbm/partition/BBMgr_QualcommMPF.h"
#include "platform/ose.h"

class BBMgr_QMP_spBBM : public BBMgr_QualcommMPF {
 public:
  BBMgr_QMP_spBBM(uint32_t dev_blocks, uint32_t image_blocks, uint32_t pages_per_blk,
                  uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_size,
                  FlashProgAPI* flashapi_p, uint8_t dev_width, uint32_t die_avail_start,
                  uint32_t die_image_start, uint32_t die_avail_end, uint32_t die_image_end,
                  uint32_t whole_avail_max, uint32_t bb_mark_offset)
      : BBMgr_QualcommMPF(dev_blocks, image_blocks, pages_per_blk, blk_bad_max, page_size,
                          spare_size, flashapi_p, dev_width, die_avail_start, die_image_start,
                          die_avail_end, die_image_end, whole_avail_max, bb_mark_offset) {
    dbgprintf("BBMgr_QMP_spBBM construct\n");
  }

  void Initialize() override;
  using BBMgr_QualcommMPF::BlockNumTranslate;
  BBMARK_STYLE_E BB_QueryStyle() override { return BBMARK_PAGECHECK; }
  int BB_InitialHandleBBMark() override;
  int BB_MarkQueryPage(int index, int block, int& page, uint16_t* expected,
                       uint16_t* masks) override;
  uint16_t BB_MarkAnalyzePageResult(int index, int block, uint16_t* data) override;
  int BB_MarkGetNumPages(int) override { return m_bbm_pages; }
  int BB_GetBadBlockInfo(unsigned char* out) override { return m_BBTable.CopyTo(out); }
  ~BBMgr_QMP_spBBM() override;

  bbm::BlockSocketTable m_BBTable;
  uint16_t m_bbm_page = 0;
  uint16_t m_bbm_pages = 2;
  uint16_t m_bbm_location = 0;
  uint16_t m_bbm_bytes = 0;

 private:
  // The mark's units: first unit and count, and the width check.
  uint32_t MarkUnits() const;
  void ReadMarkFeatures();
};

uint32_t BBMgr_QMP_spBBM::MarkUnits() const {
  if (m_dev_word_size == 1) return m_bbm_bytes;
  if (m_dev_word_size == 2) return (m_bbm_bytes + 1u) / 2u;
  RaiseError(LM_ERR_CONFIG, "DEVICE WIDTH not supported!\n");
}

void BBMgr_QMP_spBBM::ReadMarkFeatures() {
  m_bbm_page = 0;
  m_bbm_pages = 2;
  m_bbm_location = 0;
  m_bbm_bytes = static_cast<uint16_t>(m_dev_word_size);
  uint32_t value = 0;
  if (SFValueGetOptional("BBM location Page within Block", &value) && value < m_pages_per_blk) {
    m_bbm_page = static_cast<uint16_t>(value);
  }
  const uint32_t pagesLeft = m_pages_per_blk - m_bbm_page;
  if (SFValueGetOptional("BBM location Pages", &value) && value <= pagesLeft) {
    m_bbm_pages = static_cast<uint16_t>(value);
  }
  if (m_bbm_pages > pagesLeft) m_bbm_pages = static_cast<uint16_t>(pagesLeft);
  if (SFValueGetOptional("BBM location in Main Area", &value) && value < m_page_words) {
    m_bbm_location = static_cast<uint16_t>(value);
  }
  if (SFValueGetOptional("BBM bytes in Main Area", &value) && value != 0 &&
      value <= (m_page_words - m_bbm_location) * m_dev_word_size) {
    m_bbm_bytes = static_cast<uint16_t>(value);
  }
}

void BBMgr_QMP_spBBM::Initialize() {
  dbgprintf("BBMgr_QMP_spBBM Initialize()\n");
  BBMgr_QualcommMPF::Initialize();
  if (!m_BBTable.Allocate(m_flashapi_p, m_dev_blocks)) {
    RaiseError(LM_ERR_CONFIG, "Not Enough Available Memory., NULL == m_BBTable\n");
  }
  ReadMarkFeatures();
  char line[128];
  EventLog("If use the BBM specified BBM detection, then:\n");
  snprintf(line, sizeof line,
           "BB location in Main Area: #%d(byte or word, depends on device, 0 based), takes #%d "
           "bytes\n",
           m_bbm_location, m_bbm_bytes);
  EventLog(line);
  snprintf(line, sizeof line, "In page #%d to #%d, (0 based) of each block\n", m_bbm_page,
           m_bbm_page + m_bbm_pages - 1);
  EventLog(line);
  EventLog("----------------------------------------------\n");
}

int BBMgr_QMP_spBBM::BB_InitialHandleBBMark() {
  m_BBTable.Clear();
  return 1;
}

int BBMgr_QMP_spBBM::BB_MarkQueryPage(int index, int, int& page, uint16_t* expected,
                                      uint16_t* masks) {
  const uint32_t units = MarkUnits();
  page = m_bbm_page + index;
  for (uint32_t w = 0; w < m_full_page_size; ++w) expected[w] = masks[w] = 0xFFFF;
  for (uint32_t k = 0; k < units; ++k) {
    const bool lowByteOnly = m_dev_word_size == 1 || (m_bbm_bytes % 2 != 0 && k + 1 == units);
    masks[m_bbm_location + k] = lowByteOnly ? 0xFF00 : 0x0000;
  }
  return 1;
}

uint16_t BBMgr_QMP_spBBM::BB_MarkAnalyzePageResult(int, int block, uint16_t* data) {
  const uint32_t units = MarkUnits();
  uint16_t v = 0;
  for (uint32_t k = 0; k < units; ++k) v = static_cast<uint16_t>(v | data[m_bbm_location + k]);
  v &= 0xF;
  m_BBTable.Mark(static_cast<uint32_t>(block), static_cast<uint8_t>(v));
  return v;
}

BBMgr_QMP_spBBM::~BBMgr_QMP_spBBM() {
  dbgprintf("BBMgr_QMP_spBBM Destruct()\n");
  m_BBTable.Free();
}

namespace {
const int _BBDummy = RegisterBBScheme<BBMgr_QMP_spBBM, 219>("QMP with Special BB Mark",
                                                            "BBMgr_QMPwithSpecialBBM");
}  // namespace
