// The two-bit bad-block table, written into a device so that the target
// system finds its bad blocks without scanning, and read back at power-up
// so that a device programmed before keeps the bad-block list it records.
//
// Format
// ------
// The table body is an array of bytes holding two bits per block. Block b
// of a body that starts at block F sits in byte (b - F) / 4, in bits
// 2 * ((b - F) mod 4) and 2 * ((b - F) mod 4) + 1: the first block of each
// byte in the two least significant bits.
//
//   byte k of the body:   bit 7 6 | 5 4 | 3 2 | 1 0
//                         F+4k+3  | +2  | +1  | F+4k
//
//   pair  written   read as
//   11    good      good
//   00    bad       bad
//   01    never     bad   (a target marks blocks it wore out this way)
//   10    never     bad
//
// A writer starts from all bytes 0xFF (every block good) and clears the
// pair of each block in the socket's bad-block list (AND with 0xFC, 0xF3,
// 0xCF or 0x3F for the block's position 0, 1, 2 or 3 in its byte); blocks
// past the body's range are not written. Each socket gets its own table,
// built from its own list.
//
// A copy of the table is named by a signature and a version byte that the
// scheme places beside its body:
//
//   offset  bytes  contents
//   0       4      "Bbt0" (42 62 74 30): the main table
//                  "1tbB" (31 74 62 42): the mirror table
//   4       1      version 0x01
//
// Where the body, signature, version and code bytes lie in the page, and
// which blocks carry copies, is each scheme's own layout.
//
// Reading
// -------
// The engine reads each table page the scheme names (BB_TableQueryPage)
// from every socket as 16-bit bus words and hands them over
// (BB_TableAnalyzeResult). `BbtReader` turns one socket's words into page
// bytes (the scheme's BBTable_Flexmemcpy, then BBMgr_SwapEndian, so a
// 16-bit device's bytes come back in the order it was written in),
// lets the scheme check its signature and code, sets the socket's bit in a
// per-block information array (one byte per device block, bit s: bad in
// socket s) for every pair that is not 11 (a scheme may keep some blocks,
// its own table block say, for itself), and records per socket where a
// table was found and which pages of a copy passed, in any copy. BB_GetBadBlockInfo hands the array to the engine once
// the scheme judges its tables complete; the engine then takes it as the
// bad-block state of every block instead of scanning.
#pragma once

#include <cstdint>
#include <type_traits>

#include "FlashProgAPI.h"
#include "bbm/BadBlockMgr.h"
#include "bbm/common/block_socket_table.h"

namespace bbm {

constexpr uint32_t kBbtBlocksPerByte = 4;
constexpr uint32_t kBbtSignatureBytes = 4;
constexpr uint8_t kBbtVersion = 0x01;

extern const uint8_t kBbtMainSignature[kBbtSignatureBytes];    // "Bbt0"
extern const uint8_t kBbtMirrorSignature[kBbtSignatureBytes];  // "1tbB"

enum class BbtCopy { kNone, kMain, kMirror };

// Body bytes that hold `blocks` blocks.
constexpr uint32_t BbtBodyBytes(uint32_t blocks) {
  return (blocks + kBbtBlocksPerByte - 1) / kBbtBlocksPerByte;
}

// The AND mask that clears the pair of a block at `offset` blocks from the
// body's first block: 0xFC, 0xF3, 0xCF, 0x3F.
constexpr uint8_t BbtClearMask(uint32_t offset) {
  return static_cast<uint8_t>(~(0x3u << (2 * (offset % kBbtBlocksPerByte))));
}

// Whether pair `pair` (0 to 3) of a body byte reads as bad: every code but 11.
constexpr bool BbtPairBad(uint8_t byte, uint32_t pair) {
  return ((byte >> (2 * pair)) & 0x3u) != 0x3u;
}

// Builds a body of `bytes` bytes for the blocks from `firstBlock` on: all
// good, then the pair of every listed block inside the body's range bad.
void BbtBodyWrite(uint8_t* body, uint32_t bytes, uint32_t firstBlock,
                  const BadBlockMgr::BadBlkTable* list, uint32_t count);

// The same from the listed entries of one socket of a scheme.
void BbtBodyWriteSocket(const BadBlockMgr& scheme, uint32_t socket, uint8_t* body,
                        uint32_t bytes, uint32_t firstBlock);

// Writes the signature of a copy and the version byte (five bytes).
void BbtHeaderWrite(uint8_t* at, BbtCopy copy);
// Which copy the four bytes at `at` name; kNone for anything else.
BbtCopy BbtSignatureRead(const uint8_t* at);
// Whether the five bytes at `at` are a signature (main or mirror) and the
// version byte.
bool BbtHeaderValid(const uint8_t* at);

// Where the table pages lie, in the engine's reading order: `copies`
// blocks from `firstBlock` up (physical, not skipped), and in each the
// pages firstPage .. firstPage + pagesPerCopy - 1.
struct BbtPlacement {
  uint32_t firstBlock = 0;
  uint32_t copies = 0;
  uint32_t pagesPerCopy = 1;
  uint32_t firstPage = 0;

  // BB_TableGetNumPages.
  int NumPages() const;
  // BB_TableQueryPage: the block and page of table page `index` and 1, or
  // 0 (block and page left alone) when the index is out of range.
  int QueryPage(int index, int& block, int& page) const;
  // The page of `index` within its copy.
  uint32_t PageInCopy(int index) const;
};

// The scheme's side of the table-style detection: the per-block
// information array, the record of where tables were found, and a work
// page to turn the engine's words into bytes. The memory comes from the
// host (Allocate) and goes back in Free or the destructor.
class BbtReader {
 public:
  static constexpr int kNotFound = -1;

  BbtReader() = default;
  ~BbtReader();
  BbtReader(const BbtReader&) = delete;
  BbtReader& operator=(const BbtReader&) = delete;

  // The information array (devBlocks bytes), the work page, for pages of
  // `pageWords` bus words (main + spare), and the record of passed pages
  // for copies of `pagesPerCopy` pages; false when the host has no memory
  // (the scheme raises its own error). Blocks already held are kept.
  bool Allocate(FlashProgAPI* api, uint32_t devBlocks, uint32_t pageWords,
                uint32_t pagesPerCopy = 1);
  void Free();

  // BB_InitialHandleBBMark: clears the information array and the records
  // of tables found and pages passed; 1.
  int Reset();

  // One socket's page as the engine read it (bus words), as page bytes in
  // the work page, through the scheme's own copy and byte-order
  // operations. The work page is overwritten by the next call.
  uint8_t* PageBytes(BadBlockMgr& scheme, const uint16_t* words);

  // Sets the socket's bit for every block whose pair in the body reads as
  // bad, as far as the block lies below the device's end.
  void MarkBody(uint32_t socket, const uint8_t* body, uint32_t bytes, uint32_t firstBlock) {
    MarkBody(socket, body, bytes, firstBlock, [](uint32_t) { return false; });
  }
  // The same, but a bad block for which `own(block)` answers true is the
  // scheme's to handle and is not marked.
  template <class Own>
  void MarkBody(uint32_t socket, const uint8_t* body, uint32_t bytes, uint32_t firstBlock,
                Own own) {
    for (uint32_t j = 0; j < bytes; ++j) {
      if (body[j] == 0xFF) continue;
      for (uint32_t k = 0; k < kBbtBlocksPerByte; ++k) {
        if (!BbtPairBad(body[j], k)) continue;
        const uint32_t block = firstBlock + j * kBbtBlocksPerByte + k;
        if (!own(block)) MarkBad(socket, block);
      }
    }
  }
  void MarkBad(uint32_t socket, uint32_t block);

  // Records that page `pageInCopy` of a copy passed the scheme's checks in
  // that socket (any copy counts); pages outside the copy are ignored.
  void NotePassed(uint32_t socket, uint32_t pageInCopy);
  bool Passed(uint32_t socket, uint32_t pageInCopy) const;
  // Whether, in every socket of the mask, every page of a copy passed in
  // some copy.
  bool AllPassed(uint16_t sockets) const;

  // Records that socket's table was read from table page `index` in
  // `block`; the highest index stays.
  void NoteFound(uint32_t socket, int index, uint32_t block);
  int LastFound(uint32_t socket) const { return m_last_found[socket]; }
  uint32_t FoundBlock(uint32_t socket) const { return m_found_block[socket]; }
  // Whether a table was found in any socket.
  bool AnyFound() const;
  // Whether every socket of the mask has a table found at an index of at
  // least `index`.
  bool AllFound(uint16_t sockets, int index) const;

  // BB_GetBadBlockInfo: 0 for a null array or when the tables are not
  // complete; else copies the information array into `out` and returns 1.
  int CopyInfo(unsigned char* out, bool complete) const;

  const uint8_t* Info() const { return m_info.Data(); }

  // The usual BB_TableAnalyzeResult: 0 for an index outside
  // [0, numPages); otherwise, for each active socket, its page bytes go
  // to `decode(socket, page)`, which checks and marks what it accepts
  // (MarkBody, NoteFound); returns 1. A decode that answers bool ends the
  // reading with 0 when it answers false (a page the scheme rejects).
  template <class Decode>
  int Analyze(BadBlockMgr& scheme, int index, int numPages, uint16_t* const pages[4],
              Decode decode) {
    if (index < 0 || index >= numPages) return 0;
    const uint16_t active = BadBlockMgr::ActiveDUTMask();
    for (uint32_t s = 0; s < BadBlockMgr::kSockets; ++s) {
      if ((active & (1u << s)) == 0 || pages[s] == nullptr) continue;
      uint8_t* bytes = PageBytes(scheme, pages[s]);
      if constexpr (std::is_same_v<decltype(decode(s, bytes)), bool>) {
        if (!decode(s, bytes)) return 0;
      } else {
        decode(s, bytes);
      }
    }
    return 1;
  }

 private:
  FlashProgAPI* m_api = nullptr;
  BlockSocketTable m_info;  // the information array
  uint8_t* m_page = nullptr;
  uint8_t* m_passed = nullptr;  // kSockets x m_pages_per_copy flags
  uint32_t m_pages_per_copy = 0;
  int m_last_found[BadBlockMgr::kSockets] = {kNotFound, kNotFound, kNotFound, kNotFound};
  uint32_t m_found_block[BadBlockMgr::kSockets] = {0, 0, 0, 0};
};

}  // namespace bbm
