// Scheme "File System style" (ID 11): the image block for block in a user
// block area from block 0, each bad block replaced by a good block of a
// reserved area of m_blk_bad_max blocks at the top of the device, and the
// list of replacements (the block map) in page 0 of block 0, which must be
// good (format in BBMgr_FS.cpp). The image size is checked against the user
// area.
#pragma once

#include <cstdint>

#include "bbm/BadBlockMgr.h"
#include "bbm/common/reserved_area.h"

class BBMgrFS : public BadBlockMgr {
 public:
  using BadBlockMgr::BadBlockMgr;

  // Reserved area, per-socket pages, required-good block 0, the checks and
  // the image size (error 41 when it exceeds the user area). Errors 553.
  void Initialize() override;
  // A listed block: its replacement; else the block below the reserved
  // area, the block + m_blk_bad_max from there on.
  void BlockNumTranslate(uint32_t logBlock, uint32_t phys[4]) override;
  // min(m_image_blocks, m_dev_blocks - m_usRBABlkAmount).
  uint32_t NumBlocksProgGet() override;
  uint32_t NumBlocksReadGet() override;
  // Page 0 of block 0: the image's page under each socket's block map.
  void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, unsigned char* data[4],
                   ImagePageInfo& info) override;
  // The plain image location of every page.
  void PageDataGetRead(uint32_t block, uint32_t page, unsigned char*& data,
                       ImagePageInfo& info) override;
  // The base check, then BMPBufferGenerate.
  bool BadBlocksReadNotify() override;
  ~BBMgrFS() override;

  // Each socket's replacements and block map page. A socket whose
  // replacements would run past the device end is failed alone; true when
  // a SocketFail call was answered 0.
  bool BMPBufferGenerate();

  uint32_t m_usRBAStartNo = 0;
  uint32_t m_usRBABlkAmount = 0;
  uint32_t m_map_page_size = 0;
  unsigned char* m_map_page_p[kSockets] = {nullptr, nullptr, nullptr, nullptr};
  unsigned char* m_page0_p[kSockets] = {nullptr, nullptr, nullptr, nullptr};

 private:
  void BuildMapPage(uint32_t s);

  bbm::ReservedAreaPlanner m_plan{*this};
};
