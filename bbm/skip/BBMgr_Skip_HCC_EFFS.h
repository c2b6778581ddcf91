// Scheme "Skip HCC EFFS" (ID 166): the skip placement of "Skip Bad Blocks",
// and the last page of logical block 0 replaced, per socket, by a bad-block
// table page for the target's flash file system. The page layout is
// described at the top of BBMgr_Skip_HCC_EFFS.cpp.
#pragma once

#include "bbm/BBMgr_Skip.h"

class BBMgr_Skip_HCC_EFFS : public BBMgr_Skip {
 public:
  using BBMgr_Skip::BBMgr_Skip;

  // Base Initialize; refuses a page too small for the table or a bad-block
  // limit whose list would not fit (553); then the four table pages.
  void Initialize() override;
  // Logical block 0, last page: each socket's table page; else the image.
  void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, unsigned char* data[4],
                   ImagePageInfo& info) override;
  // Base checks, then the four table pages rebuilt; the base result.
  bool BadBlocksReadNotify() override;
  ~BBMgr_Skip_HCC_EFFS() override;

  // The parity code of `length` bytes (whole 32-bit words only) into
  // out[0..3], least significant byte first.
  void CalculateECC_SpareArea(unsigned char* out, unsigned char* data, uint32_t length);

  // Bytes: full page with spare area.
  uint32_t m_table_page_size = m_dev_word_size * (m_page_size + m_spare_size);
  unsigned char* m_table_page[kSockets] = {};  // host memory, null until Initialize

 private:
  void TablePageBuild(uint32_t socket);
};

// The table page's parity code: the XOR, over every 1 bit k of the data
// (bit 0 of byte 0 is k = 0), of (k << 16) | (0xFFFF - k).
uint32_t HccEffsParity(const unsigned char* data, uint32_t length);
