// Fixed-offset table pages.
//
// Schemes that hand the engine a page of their own (a bad-block table, a
// rewritten header page) build it in a buffer of one full page: named fields
// at fixed byte offsets, every other byte erased (0xFF). Multi-byte fields go
// through the byte-order helpers (ByteOrder.h), byte by byte, so the page is
// the same on every host whatever its byte order.
#pragma once

#include <cstdint>

#include "bbm/BadBlockMgr.h"

namespace bbm {

// Writes fields into a page buffer of a known size. Every write is checked
// against the size: a field that would end past the page is not written and
// the write answers false, so a page can never overflow its buffer. Callers
// refuse geometries their layout does not fit before they build a page; a
// write refused all the same is a failure of the page, which `AllFit`
// keeps for the caller to raise, never an entry silently dropped.
class TablePageWriter {
 public:
  // What the page holds before the first field.
  enum class Start {
    kErase,  // every byte 0xFF
    kKeep,   // as the caller left it (a page copied from the image, say)
  };

  // Erases the whole page (0xFF) first.
  TablePageWriter(uint8_t* page, uint32_t size);
  TablePageWriter(uint8_t* page, uint32_t size, Start start);

  bool Fits(uint32_t offset, uint32_t length) const;
  bool Bytes(uint32_t offset, const void* src, uint32_t length);
  bool Byte(uint32_t offset, uint8_t value);
  bool Le16(uint32_t offset, uint16_t value);
  bool Le32(uint32_t offset, uint32_t value);
  bool Be16(uint32_t offset, uint16_t value);
  bool Be32(uint32_t offset, uint32_t value);

  uint8_t* Page() const { return m_page; }
  uint32_t Size() const { return m_size; }
  // False once any write was refused.
  bool AllFit() const { return m_all_fit; }

 private:
  bool Check(uint32_t offset, uint32_t length);

  uint8_t* m_page;
  uint32_t m_size;
  bool m_all_fit = true;
};

// Hands the engine the scheme's own pages in place of the image page: mode
// DATA_MODE_SCHEME, socket s's page from pages[s] (nullptr: socket s writes
// nothing there).
void HandTablePages(BadBlockMgr::DATA_MODE_E& mode, unsigned char* data[4],
                    unsigned char* const pages[4]);

// The engine's page at (block, page) for a scheme with a table position:
// there (`atTable`) the scheme's pages as HandTablePages gives them,
// anywhere else the image page through the base's PageDataGet.
void TableOrImagePage(BadBlockMgr& scheme, bool atTable, unsigned char* const pages[4],
                      uint32_t block, uint32_t page, BadBlockMgr::DATA_MODE_E& mode,
                      unsigned char* data[4], ImagePageInfo& info);

}  // namespace bbm
