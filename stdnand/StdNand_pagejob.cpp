// The page job: one page of a block as the scheme gives it, shared by
// program, verify, read and blank check. The window's end, the page's
// length and data from the scheme, the DUTs without data switched off and
// on again around it, its units as the bus carries them, and its copy
// into the block RAM for the state machine.
#include "stdnand/StdNand.h"

uint16_t StdNand::PageUnit(const uint8_t* data, uint32_t n) const {
  return m_DataWidth == 8 ? data[n] : static_cast<uint16_t>(data[2 * n] << 8 | data[2 * n + 1]);
}

void StdNand::StoreUnit(uint8_t* data, uint32_t n, uint16_t unit) const {
  if (m_DataWidth == 8) {
    data[n] = static_cast<uint8_t>(unit & 0xFFu);
  } else {
    data[2 * n] = static_cast<uint8_t>(unit >> 8);
    data[2 * n + 1] = static_cast<uint8_t>(unit & 0xFFu);
  }
}

uint32_t StdNand::WindowEnd(const ImagePageInfo& w, uint32_t limit) {
  const uint32_t end = w.startBlock + w.numBlocks;
  return end < limit ? end : limit;
}

bool StdNand::PageJobBegin(ImagePageInfo& info, uint32_t b, uint32_t p, PageJob& job) {
  job.words = m_bb_mgr_p->NumWordsProgPerPageGet(b, p);
  m_bb_mgr_p->PageDataGet(b, p, job.mode, job.data, info);
  job.duts = CheckDutlife(job.mode, job.data) & 0x0Fu;
  if (job.duts == 0) return false;
  if (job.duts != 0x0F) SetDutsState(job.duts);
  return true;
}

void StdNand::PageJobEnd(const PageJob& job) {
  if (job.duts != 0x0F) SetDutsState(0xFF);
}

// Copies a page into a half of the block RAM; the driver pads a length
// that is not a multiple of four with 0xFF without reading past the page.
void StdNand::CopyPageToBram(const uint8_t* data, bool second, uint32_t words) {
  m_nandapi_p->CopyData2BRAM(data, second, words * (m_DataWidth / 8u));
}
