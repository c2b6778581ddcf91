// Scheme "BBM_ReadBack" (ID 140): for reading a master device into the
// host's image ("Load Master" or "Read Job"), not for programming.
//
// It chooses which chip blocks are read ("BBM RB: Read Chip Blocks From",
// "BBM RB: Total Read Blocks"), where they land in the image (at their own
// block number, or moved down to image block 0 with "BBM RB: Move Read
// Blocks"), whether bad blocks are read ("BBM RB: Read Bad Blocks"), and on
// request where the factory mark sits ("BBM RB: BB Mark Style" and
// "BBM RB: BB Mark Location"). A block that is not read gets a null data
// pointer, which the engine neither stores nor compares. Bad blocks never
// fail a socket here.
#pragma once

#include "bbm/BadBlockMgr.h"

class BBMgr_ReadBack : public BadBlockMgr {
 public:
  using BadBlockMgr::BadBlockMgr;

  // Warning lines, base Initialize, the settings (bounded), the mark record
  // and the summary of what will be read.
  void Initialize() override;
  // The chip block of the logical block in every socket; 0 where it is bad
  // (its data are dropped), unless bad blocks are read.
  void BlockNumTranslate(uint32_t logBlock, uint32_t phys[4]) override;
  // The read total when moving, else min(m_image_blocks, m_dev_blocks).
  uint32_t NumBlocksProgGet() override;
  // The PageDataGetRead pointer (null included) for all four sockets.
  void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, unsigned char* data[4],
                   ImagePageInfo& info) override;
  // The page's place in the window; null outside the read range or for a
  // block bad in any socket. Error 40 outside the window.
  void PageDataGetRead(uint32_t block, uint32_t page, unsigned char*& data,
                       ImagePageInfo& info) override;
  // No check: false.
  bool BadBlocksReadNotify() override;
  bool HasSpecialBBmark() override;
  uint16_t* GetSpecialBBmark() override;
  ~BBMgr_ReadBack() override;

  bool m_read_bad_blocks = false;
  bool m_move_read_blocks = false;
  uint32_t m_read_from = 0;
  uint32_t m_read_total = m_dev_blocks < m_image_blocks ? m_dev_blocks : m_image_blocks;
  bool m_bb_mark_default = true;
  uint16_t* m_special_bb_mark = nullptr;

 private:
  uint32_t ChipBlock(uint32_t logBlock) const;
  bool ListedBad(uint32_t socket, uint32_t block) const;
  void SettingsRead();
  void MarkRecordBuild(uint32_t style);
  void SummaryWrite();
  void MarkRecordFree();
};
