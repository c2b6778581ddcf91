// Shared part of the PAN no-map schemes (IDs 127 and 169).
//
// Both program only the front of a boot area at the start of the device and
// keep every good block at its own address. The boot area is the first N
// blocks, N taken from a built-in table by page size and pages per block;
// its last A blocks are the replacement area:
//
//   main words per page   pages per block   N (boot blocks)   A (replacement)
//   512                   32                1024              32
//   2048                  64                512               32
//   4096                  64                256               16
//
// Logical block n is image block n; only logical blocks below N - A are
// programmed. A good block goes to its own physical block; the k-th listed
// bad block of the programmed range (k from 0) is replaced by the (k+1)-th
// good block counted downwards from N - 1. Blocks from N - A to the device
// end get the no-data flag. No skipping: one bad block moves exactly one
// logical block.
//
// The two schemes differ only in their bad-block limit, which a subclass
// supplies. This class adds no behaviour of its own to the destructor chain.
#pragma once

#include <cstddef>

#include "bbm/BadBlockMgr.h"

// The boot-area table row for a geometry; false when there is none.
bool PanBootAreaFind(uint32_t pageWords, uint32_t pagesPerBlk, uint32_t* bootBlocks,
                     uint32_t* replacementBlocks);

// Builds one socket's boot map of `bootBlocks` entries from its bad-block
// list (ascending). False when a bad block of the programmed range finds no
// good replacement inside the replacement area.
bool PanBootMapBuild(const BadBlockMgr::BadBlkTable* list, uint32_t listed,
                     uint32_t bootBlocks, uint32_t replacementBlocks, uint32_t* map);

class BBMgr_PanNoMapCommon : public BadBlockMgr {
 public:
  // Looks up the table row (none, or a device smaller than the boot area:
  // error 40) and allocates the four maps (none: error 553).
  BBMgr_PanNoMapCommon(uint32_t dev_blocks, uint32_t image_blocks, uint32_t pages_per_blk,
                       uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_size,
                       FlashProgAPI* flashapi_p, uint8_t dev_width, uint32_t die_avail_start,
                       uint32_t die_image_start, uint32_t die_avail_end, uint32_t die_image_end,
                       uint32_t whole_avail_max, uint32_t bb_mark_offset);

  // Base Initialize, then the no-data flags.
  void Initialize() override;
  // The boot map of every socket; a block outside the boot area is error 40.
  void BlockNumTranslate(uint32_t logBlock, uint32_t phys[4]) override;
  // min(m_image_blocks, N - A).
  uint32_t NumBlocksProgGet() override;
  // Base checks, the scheme's limit per socket (event-log line and socket
  // failure), then the maps; error 40 when a replacement is missing.
  bool BadBlocksReadNotify() override;
  ~BBMgr_PanNoMapCommon() override;

  uint32_t m_num_boot_blocks;  // N
  uint32_t m_num_allowed_bb;   // A
  uint32_t* m_boot_map[kSockets];

 protected:
  // BlockFlagSet (1, b, 0) for b = N - A to the last device block.
  void NoDataFlagsSet();
  // True when socket s breaks the scheme's limit; the event-log line is
  // then written into `text`.
  virtual bool LimitExceeded(uint32_t socket, char* text, size_t size) = 0;

 private:
  void FreeMaps();
};
