// The host's byte order, where the stand-in keeps in memory 16-bit units
// (a chip's stored pages, the block RAM's halves) that the bus carries
// upper byte first.
#pragma once

#include <cstdint>

namespace sim {

inline constexpr bool kHostLittleEndian = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;

// Four 16-bit units as the host holds them in memory turned into their bus
// byte order (upper byte first in memory), or back: a byte swap within
// each unit on a little-endian host. Written with shifts and masks, which
// the compiler widens in a loop.
constexpr uint64_t BusOrderUnits(uint64_t four) {
  if (!kHostLittleEndian) return four;
  constexpr uint64_t kLow = 0x00FF00FF00FF00FFull;
  return ((four >> 8) & kLow) | ((four & kLow) << 8);
}

}  // namespace sim
