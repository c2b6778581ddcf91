// Scheme "Datalight FlashFX Pro 3.3" (ID 206): the image block for block,
// a reserved area of the top N blocks ("BB: max allowed", default D x 24 /
// 1024) that stands in for bad blocks below it, and the image's
// second-to-last block (I - 2) replaced by a header block at the top of the
// device. Format and placement in BBMgr_Datalight_v33.cpp.
#pragma once

#include <cstdint>

#include "bbm/BadBlockMgr.h"
#include "bbm/common/reserved_area.h"

class BBMgrDatalight_v33 : public BadBlockMgr {
 public:
  BBMgrDatalight_v33(uint32_t dev_blocks, uint32_t image_blocks, uint32_t pages_per_blk,
                     uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_size,
                     FlashProgAPI* flashapi_p, uint8_t dev_width, uint32_t die_avail_start,
                     uint32_t die_image_start, uint32_t die_avail_end, uint32_t die_image_end,
                     uint32_t whole_avail_max, uint32_t bb_mark_offset);

  void Initialize() override;
  // Block I - 2: the socket's header block; a listed bad block: its
  // replacement; any other block: itself.
  void BlockNumTranslate(uint32_t logBlock, uint32_t phys[4]) override;
  uint32_t NumBlocksProgGet() override { return m_image_blocks; }
  uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }
  // The header pages of block I - 2: the image page with the header bytes
  // in its main area.
  void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, unsigned char* data[4],
                   ImagePageInfo& info) override;
  bool BadBlocksReadNotify() override;
  void NewImageDataNotify() override {}
  ~BBMgrDatalight_v33() override;
  // Builds every socket's header; 0.
  virtual int BMPBufferGenerate();

  uint32_t m_dwHeaderBytes;
  unsigned char* m_HeaderBuf[kSockets];  // heap, H + page bytes, the header first
  unsigned char* m_PageBuf[kSockets];    // heap, one page
  uint32_t m_ReservedAreaBlocks;
  uint32_t m_dwSerialNumber;
  uint32_t m_HeaderPhyBlock[kSockets];
  uint32_t m_HeaderPhyBlockNext[kSockets];

 protected:
  // Main-area bytes per page.
  uint32_t MainBytes() const { return m_page_size * m_dev_word_size; }
  // True for a header page: block I - 2, page at most H / M.
  bool IsHeaderPage(uint32_t block, uint32_t page) const;

 private:
  // The reserved area's rule: blocks at or above D - N keep their number,
  // the others take the next good block downward from the top.
  class TopRule : public bbm::ReplacementRule {
   public:
    explicit TopRule(const BBMgrDatalight_v33& scheme) : m_scheme(scheme) {}
    bbm::ReplaceEnd EndOf(uint32_t block) const override;

   private:
    const BBMgrDatalight_v33& m_scheme;
  };

  uint32_t ReservedStart() const { return m_dev_blocks - m_blk_bad_max; }
  void AllocateBuffers();
  void SetFlags();
  // Plans socket s; false when it failed (its line written).
  bool PlanSocket(uint32_t s, bool* noSocketLeft);
  void BuildHeader(uint32_t s);

  TopRule m_rule;
  bbm::ReservedAreaPlanner m_planner;
};
