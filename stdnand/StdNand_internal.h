// Small helpers shared by the engine's source files.
#pragma once

#include <cstddef>
#include <cstdint>

#include "LM_Phapi.h"
#include "stdnand/StdNand.h"

namespace stdnand {

// Address cycles of a page address by address-cycle style: 3 for style 0;
// 4 for 1, 2 and 4; 5 for 3, 5, 6 and 7; 0 for a style the bus does not
// know.
uint32_t AddressCycles(uint32_t style);
// Column cycles before the row: one for styles 0 and 1, two otherwise.
inline uint32_t ColumnCycles(uint32_t style) { return style <= 1 ? 1 : 2; }

// Appends "1, " for bit 3 down to "4, " for bit 0 of a DUT mask (the
// socket numbers, 4 - bit) to a text of the given buffer size.
void AppendSocketList(char* text, size_t size, uint32_t bits);

// A state-machine result as a DUT mask: bits 4-7 (a DUT that timed out or
// exceeded the bit-error count) count for the DUT of bits 0-3.
inline uint8_t FoldSmResult(uint32_t r) { return static_cast<uint8_t>((r | r >> 4) & 0x0Fu); }

}  // namespace stdnand

// ---------------------------------------------------------------------------
// Block and die passes

template <typename PerBlock>
int StdNand::ForEachBlock(uint32_t first, uint32_t end, uint32_t rangeKind, uint32_t offset,
                          PerBlock perBlock) {
  int r = 0;
  for (uint32_t b = first; b < end && r == 0; ++b) {
    if (!flashApi->BlockInUserRange(rangeKind, b + offset)) continue;
    if (flashApi->AbortRequested()) return 1;
    r = perBlock(b);
  }
  return r;
}

template <typename PerDie>
int StdNand::ForEachDie(uint32_t block, int failCode, PerDie perDie, int onlySocket) {
  uint32_t phys[4] = {block, block, block, block};
  uint32_t dieBlocks[4];
  uint32_t dieIndex[4];
  BlockNumTranslate(block, phys, dieBlocks, dieIndex);
  int r = 0;
  for (uint32_t d = 0; d < NumDies() && r == 0; ++d) {
    if (onlySocket >= 0 && NumDies() > 1 && dieIndex[onlySocket] != d) continue;
    if (CheckDieExist(d, dieIndex) && SwitchToDie(d, dieIndex) && perDie(dieBlocks, phys) != 0) {
      r = failCode;
    }
  }
  return r;
}

template <typename PerDie>
int StdNand::ForEachBlockDie(uint32_t first, uint32_t end, uint32_t rangeKind, uint32_t offset,
                             int failCode, PerDie perDie) {
  return ForEachBlock(first, end, rangeKind, offset, [&](uint32_t b) {
    return ForEachDie(b, failCode,
                      [&](uint32_t* dieBlocks, uint32_t* phys) { return perDie(b, dieBlocks, phys); });
  });
}

template <typename PerDie>
int StdNand::BlankCheckBlocks(uint8_t* buffer, uint32_t count, uint32_t offset, PerDie perDie) {
  return ForEachBlock(0, count, 1, offset, [&](uint32_t b) {
    bool restricted = false;
    if (!BlankCheckRestrict(BlankCheckDutMask(buffer, b), restricted)) return 0;
    const int r = ForEachDie(b, 3, [&](uint32_t* dieBlocks, uint32_t*) { return perDie(b, dieBlocks); });
    if (restricted) SetDutsState(0xFF);
    return r;
  });
}
