// The built-in demo: what nandhost runs with no operation and no image.
#pragma once

#include <cstdint>
#include <vector>

#include "image.h"
#include "options.h"

namespace nandhost {

constexpr uint32_t kDemoBlocks = 16;
constexpr uint32_t kSkipSchemeId = 1;

// A 16-block image: every page's main area a pattern of its own (so that
// each block can be found by its content), the spare area erased.
std::vector<uint8_t> DemoImage(const Geometry& geo);

// Turns the options into the demo's: erase blank program verify with the
// Skip scheme and a few factory bad blocks in each populated socket, unless
// the user named a scheme or bad blocks of a socket.
void ApplyDemo(Options& options);

}  // namespace nandhost
