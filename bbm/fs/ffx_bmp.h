// What the FlashFX Pro 3.0 family of schemes shares: a reserved block area
// (RBA) of N blocks at the top of the device, user blocks in place with
// their bad blocks replaced from the RBA, and two copies of the socket's
// bad-block-map page (BMP page) as two extra logical blocks right after the
// user blocks (U and U + 1); the rest of those two blocks is 0xFF.
//
// BMP page (flash byte order; on a 16-bit device the page buffers hold
// every pair of flash bytes exchanged; multi-byte fields little-endian):
//
//   offset  size  contents
//   0       8     DB C0 95 77 7A 5C F7 2C
//   8       4     the reserve's first block, bit 31 the odd parity of the word
//   12      2     block size code, bit 15 the odd parity
//   14      2     0x0000 in copy 0, 0xFFFF in copy 1
//   16      4     offset 8 again
//   20      2     offset 12 again
//   22      2     512 when the main area is at most 512 bytes, else 2048
//   24      2     FF FF
//   26      2     the reserve's size, bit 15 the odd parity
//   28      2     offset 26 again
//   30      2     FF FF
//   32 + 4k 4     map entry k (block D - 1 - k), k < E = (main bytes - 32) / 4:
//                 0xFFFFFFFF no role, 0x7FFFFFFE a bad block of the RBA,
//                 0x7FFFFFFF a BMP block, else the bad block it replaces
//   then          0xFF up to the end of the page (the spare area included)
//
// `FfxBmpScheme` holds the members and steps the three scheme classes of
// the family have in common (they are not derived from one another): the
// buffers, the page data of the BMP blocks, the words per page, the
// translation of the two BMP blocks, the page writer, the parity bit, and
// the top-of-device walk of the schemes that give up a good block above a
// bad one.
#pragma once

#include <cstdint>

#include "bbm/BadBlockMgr.h"
#include "bbm/common/reserved_area.h"

// Map entry values.
constexpr uint32_t kFfxFree = 0xFFFFFFFFu;
constexpr uint32_t kFfxRbaBad = 0x7FFFFFFEu;
constexpr uint32_t kFfxBmpBlock = 0x7FFFFFFFu;
constexpr uint32_t kFfxReplaces = 0x80000000u;

class FfxBmpScheme : public BadBlockMgr {
 public:
  FfxBmpScheme(uint32_t dev_blocks, uint32_t image_blocks, uint32_t pages_per_blk,
               uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_size,
               FlashProgAPI* flashapi_p, uint8_t dev_width, uint32_t die_avail_start,
               uint32_t die_image_start, uint32_t die_avail_end, uint32_t die_image_end,
               uint32_t whole_avail_max, uint32_t bb_mark_offset);

  // Blocks U and U + 1: the socket's BMP blocks; any other block: itself or
  // its replacement.
  void BlockNumTranslate(uint32_t logBlock, uint32_t phys[4]) override;
  uint32_t NumBlocksProgGet() override { return m_dwUserBlocks + 2; }
  uint32_t NumBlocksReadGet() override { return m_dwUserBlocks; }
  // Main plus spare words on the BMP blocks, else as the spare setting says.
  uint32_t NumWordsProgPerPageGet(uint32_t block, uint32_t page) override;
  uint32_t NumWordsReadPerPageGet(uint32_t block, uint32_t page) override;
  // User blocks from the image; page 0 of a BMP block the socket's page of
  // that copy; its other pages 0xFF.
  void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, unsigned char* data[4],
                   ImagePageInfo& info) override;
  void NewImageDataNotify() override {}
  ~FfxBmpScheme() override;
  // Builds every socket's map and BMP pages; true when a SocketFail call was
  // answered 0.
  virtual bool BMPBufferGenerate() = 0;

  // Clears bit `bit` and sets it so that the value has an odd number of 1
  // bits (mode 1) or an even number (any other mode); a bit past the value
  // raises 553 "parity bit location invalid".
  void InsertParityBit(uint32_t& value, int mode, int bit) const;
  void InsertParityBit(uint16_t& value, int mode, int bit) const;

  uint32_t m_dwRBAStartBlock = 0;
  uint32_t m_dwRBABlocks = 0;
  uint32_t m_dwUBAStartBlock = 0;
  uint32_t m_dwUserBlocks = 0;
  uint32_t m_dwPageBufBytes = 0;
  unsigned char* m_BMPBuf[kSockets][2] = {};  // heap, one page each
  unsigned char* m_FFPage = nullptr;          // heap, one page of 0xFF
  uint32_t m_dwLastBlock;
  uint32_t m_dwBMPBlock[kSockets] = {};
  // The 16-bit bus's mark record of the schemes that hand one out (host
  // memory, 9 entries: code 3 at spare words 0 and 2).
  uint16_t* m_special_bb_mark = nullptr;

 protected:
  // The Initialize of the schemes with an RBA of N = D x 24 / 1024 blocks
  // (m_blk_bad_max becomes N): the base step, the areas, the BMP blocks'
  // data flags, the mark record on a 16-bit bus and the user data line.
  void InitializeReserved(const char* file);
  // The values of a BMP page's header before their parity bits.
  struct BmpHeader {
    uint32_t rbaStart;
    uint16_t blockCode;
    uint16_t reserve;
  };

  uint32_t MainBytes() const { return m_page_size * m_dev_word_size; }
  // E: map entries of a page.
  uint32_t MapEntries() const { return (MainBytes() - 32) / 4; }
  // The block size code of the main area of a block: 15 to 21 for 32 KiB
  // to 2 MiB, else the byte count.
  uint16_t BlockSizeCode() const;

  // Allocates (once) and fills the BMP buffers and the 0xFF page; the
  // areas: RBA D - N, N blocks, U = image blocks - N; 553 when the image
  // exceeds the device, when it is smaller than the RBA, or when the RBA
  // would not fit the map page.
  void SetUpAreas(uint32_t rbaBlocks, const char* file);
  // Both BMP buffers of socket s refilled with 0x50 + 2s + copy.
  void RefillBuffers(uint32_t s);
  // The BMP page of `copy` into socket s's buffer, in bus order.
  void WriteBmpPage(uint32_t s, uint32_t copy, const BmpHeader& header, const uint32_t* map);
  // The checks every BMP scheme makes of socket s's list: more blocks than
  // the RBA holds beside the two BMP blocks, or than the map holds. Fails
  // the socket with its line; true when it failed, *noSocketLeft when the
  // host answered 0.
  bool CheckListFits(uint32_t s, uint32_t rbaBlocks, bool* noSocketLeft);
  // Fails socket s with `line` (formatted with the socket index + 1).
  bool FailWithLine(uint32_t s, const char* format, uint32_t value, bool* noSocketLeft);

  // The walk down from the top of the device of the schemes that give up a
  // good block above a bad one: socket s's list from its last entry down;
  // a bad top block costs an entry 0x7FFFFFFE, a good block over a bad one
  // is given up with it, the first two good neighbours are the BMP blocks.
  // Fills `map`; *taken = blocks used at the top, *lower = the lower BMP
  // block. False when the BMP blocks would fall below the RBA.
  bool TopWalk(uint32_t s, uint32_t* map, uint32_t* taken, uint32_t* lower) const;
  // Replacements downward from the block below the top walk's blocks,
  // for the listed blocks at or below D - N that `rule` takes from the
  // top; the RBA's bad blocks met on the way get 0x7FFFFFFE entries and
  // each replacement of a block below D - N the entry `entry(block)`.
  // False when the RBA runs out (the socket is left unplanned).
  bool PlanBelowTop(uint32_t s, uint32_t taken, const bbm::ReplacementRule& rule,
                    uint32_t* map, uint32_t (*entry)(const FfxBmpScheme&, uint32_t block));
  // Socket s's buffers refilled, its map (E entries) built by the top walk
  // and PlanBelowTop, its BMP blocks set; a walk that leaves the RBA fails
  // the socket ("Reserved block array too small"), else the list checks
  // against `rbaBlocks` follow.
  void MapFromTop(uint32_t s, const bbm::ReplacementRule& rule,
                  uint32_t (*entry)(const FfxBmpScheme&, uint32_t block), uint32_t rbaBlocks,
                  uint32_t* map, bool* noSocketLeft);

  bbm::ReservedAreaPlanner m_planner;
};
