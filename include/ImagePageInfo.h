// One window of the host's image buffer, as passed to Program, Verify and
// Read and on to the scheme's page-data access. Five 32-bit fields on the
// target (the two addresses are pointer-sized here).
#pragma once

#include <cstdint>

struct ImagePageInfo {
  uintptr_t pBuffer;      // address of the window's first byte
  uintptr_t pBufferLast;  // address of the window's last byte
  uint32_t imageOffset;   // image byte offset of the window's first byte
  uint32_t startBlock;    // first logical block the call covers
  uint32_t numBlocks;     // number of logical blocks the call covers
};
