#include "bbm/skip/mode_table_skip.h"

#include <new>

#include "LM_Phapi.h"
#include "bbm/common/table_page.h"

namespace {
constexpr uint32_t kSignatureBytes = 13;
constexpr uint32_t kCountOffset = 16;
constexpr uint32_t kEntryBytes = 2;
}  // namespace

const char* const BBMgr_ModeTableSkip::m_spec_func_offset = "device blocks offset";

BBMgr_ModeTableSkip::~BBMgr_ModeTableSkip() {
  for (uint32_t i = 0; i < kSockets; ++i) {
    delete[] m_table_pages[i];
    m_table_pages[i] = nullptr;
  }
}

void BBMgr_ModeTableSkip::Initialize() {
  BBMgr_Skip::Initialize();
  const TableLayout& layout = Layout();
  // A full list has m_blk_bad_max entries; its count is one more.
  const uint64_t tableEnd = layout.listStart + uint64_t{kEntryBytes} * m_blk_bad_max;
  const uint64_t countMax = layout.countBytes == 1 ? 0xFFu : 0xFFFFu;
  if (tableEnd > m_full_page_sz_bytes || uint64_t{m_blk_bad_max} + 1 > countMax) {
    RaiseError(LM_ERR_CONFIG,
               "Bad block table does not fit into one page: lower \"BB: max allowed\"");
  }
  for (uint32_t i = 0; i < kSockets; ++i) {
    if (m_table_pages[i] != nullptr) continue;
    m_table_pages[i] = new (std::nothrow) unsigned char[m_full_page_sz_bytes];
    if (m_table_pages[i] == nullptr) RaiseError(LM_ERR_CONFIG, "Allocation of table page failed.");
  }
  m_offset = 0;
  m_flashapi_p->SFValueGet(m_spec_func_offset, &m_offset);
}

uint32_t BBMgr_ModeTableSkip::UsableBlocks() const {
  return m_dev_blocks - m_offset - m_blk_bad_max;
}

uint32_t BBMgr_ModeTableSkip::NumBlocksReadGet() {
  const uint32_t usable = UsableBlocks();
  return m_image_blocks < usable ? m_image_blocks : usable;
}

// The read count plus the table block when the table is written.
uint32_t BBMgr_ModeTableSkip::NumBlocksProgGet() {
  const uint32_t usable = UsableBlocks();
  const uint32_t blocks = m_image_blocks < usable ? m_image_blocks : usable;
  return m_offset == 0 ? blocks + 1 : blocks;
}

void BBMgr_ModeTableSkip::BlockNumTranslate(uint32_t logBlock, uint32_t phys[4]) {
  if (m_offset == 0 && logBlock == NumBlocksProgGet() - 1) {
    BBMgr_Skip::BlockNumTranslate(0, phys);
  } else {
    BBMgr_Skip::BlockNumTranslate(logBlock + m_offset + 1, phys);
  }
}

void BBMgr_ModeTableSkip::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                                      unsigned char* data[4], ImagePageInfo& info) {
  const uint32_t blocks = NumBlocksProgGet();
  if (block > blocks || page > m_pages_per_blk) RaiseError(LM_ERR_OUT_OF_RANGE, nullptr);
  bbm::TableOrImagePage(*this, m_offset == 0 && block == blocks - 1, m_table_pages, block, page,
                        mode, data, info);
}

bool BBMgr_ModeTableSkip::BadBlocksReadNotify() {
  if (BadBlockMgr::BadBlocksReadNotify()) return true;
  for (uint32_t i = 0; i < kSockets; ++i) BuildTablePage(i);
  return false;
}

// Initialize has checked that the whole list fits the page, so no write
// below is refused.
void BBMgr_ModeTableSkip::BuildTablePage(uint32_t socket) {
  const TableLayout& layout = Layout();
  bbm::TablePageWriter page(m_table_pages[socket], m_full_page_sz_bytes);
  page.Bytes(0, layout.signature, kSignatureBytes);
  page.Byte(kSignatureBytes, 0x00);
  const uint32_t listed = m_bad_blks_listed[socket];
  if (layout.countBytes == 1) {
    page.Byte(kCountOffset, static_cast<uint8_t>(listed + 1));
  } else {
    page.Le16(kCountOffset, static_cast<uint16_t>(listed + 1));
  }
  for (uint32_t k = kCountOffset + layout.countBytes; k < layout.listStart; ++k) page.Byte(k, 0x00);
  for (uint32_t k = 0; k < listed; ++k) {
    page.Le16(layout.listStart + kEntryBytes * k, static_cast<uint16_t>(m_bad_blks[socket][k].blk));
  }
}
