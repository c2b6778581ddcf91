// Small helpers shared by the engine's source files.
#pragma once

#include <cstddef>
#include <cstdint>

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

}  // namespace stdnand
