// Shared part of the table-page skip schemes Mode4 (ID 53) and Mode5 (ID 72).
//
// The image is placed by the skip rule behind the first "device blocks
// offset" blocks. With an offset of 0, one extra logical block, the last
// one, carries the table: it lands on each socket's first good block, and
// every page of it is that socket's table page; image block L then goes to
// the skip translation of L + 1. With an offset D > 0, blocks 0 to D are left
// alone, image block L goes to the skip translation of L + D + 1, and no
// table is written.
//
// Table page, one per socket, rebuilt after every bad-block report; one full
// page (main and spare bytes); multi-byte numbers little-endian:
//
//   bytes        Mode4                           Mode5
//   0..12        "NAND128MMODE4"                 "NAND002GMODE5"
//   13           0x00                            0x00
//   14, 15       0xFF 0xFF                       0xFF 0xFF
//   16           count: listed + 1 (one byte)    count: listed + 1 (16 bits,
//   17           0x00                              bytes 16 and 17)
//   18           0x00                            0x00
//   19           list starts here                0x00
//   19 / 20 ..   each listed bad block of the socket, in list order, 16 bits
//   rest         0xFF
//
// "listed" is the socket's listed count after the base checks. A geometry
// whose page cannot hold a full list (or, for Mode4, whose one-byte count
// cannot hold it) is refused in Initialize.
#pragma once

#include "bbm/BBMgr_Skip.h"

class BBMgr_ModeTableSkip : public BBMgr_Skip {
 public:
  // Where the two classes differ in the table page.
  struct TableLayout {
    const char* signature;  // 13 characters
    uint32_t countBytes;    // width of the count field at byte 16: 1 or 2
    uint32_t listStart;     // byte offset of the first list entry
  };

  using BBMgr_Skip::BBMgr_Skip;

  void Initialize() override;
  using BBMgr_Skip::BlockNumTranslate;
  void BlockNumTranslate(uint32_t logBlock, uint32_t phys[4]) override;
  uint32_t NumBlocksProgGet() override;
  uint32_t NumBlocksReadGet() override;
  void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, unsigned char* data[4],
                   ImagePageInfo& info) override;
  bool BadBlocksReadNotify() override;
  ~BBMgr_ModeTableSkip() override;

  static const char* const m_spec_func_offset;  // "device blocks offset"

  // One full page per socket, from the heap.
  unsigned char* m_table_pages[4] = {nullptr, nullptr, nullptr, nullptr};
  uint32_t m_offset = 0;  // leading device blocks left alone

 protected:
  virtual const TableLayout& Layout() const = 0;

 private:
  // m_dev_blocks - offset - most bad blocks, unsigned.
  uint32_t UsableBlocks() const;
  void BuildTablePage(uint32_t socket);
};
