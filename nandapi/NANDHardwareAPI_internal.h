// Shared by the driver's source files only.
#pragma once

#include <cstdint>

namespace nandapi {

// The source file name that the driver's errors carry.
constexpr const char* kErrFile = "NANDAPI";

// Initialises the global host-API wrapper when it is not yet.
void EnsurePhapi();

inline uint32_t BitCount(uint32_t v) {
  uint32_t n = 0;
  for (; v != 0; v &= v - 1) ++n;
  return n;
}

}  // namespace nandapi
