#include "demo.h"

#include <algorithm>

namespace nandhost {

namespace {

// Factory bad blocks of the demo, socket 1 to 4: blocks inside the image's
// range, so that the Skip scheme moves later image blocks up.
const std::vector<uint32_t> kDemoBad[kSockets] = {{2, 11}, {5, 6}, {1, 9, 14}, {3}};

}  // namespace

std::vector<uint8_t> DemoImage(const Geometry& geo) {
  const uint32_t mainBytes = geo.pageBytes - geo.spareBytes;
  std::vector<uint8_t> image(static_cast<size_t>(geo.BlockBytes()) * kDemoBlocks, 0xFF);
  for (uint32_t page = 0; page < kDemoBlocks * geo.pagesPerBlock; ++page) {
    // xorshift32, seeded by the page number: the same bytes on every machine.
    uint32_t x = 0x9E3779B9u ^ (page * 0x85EBCA6Bu + 1u);
    uint8_t* p = image.data() + static_cast<size_t>(page) * geo.pageBytes;
    for (uint32_t i = 0; i < mainBytes; ++i) {
      x ^= x << 13;
      x ^= x >> 17;
      x ^= x << 5;
      p[i] = static_cast<uint8_t>(x >> 24);
    }
  }
  return image;
}

void ApplyDemo(Options& o) {
  o.ops = {Op::Erase, Op::Blank, Op::Program, Op::Verify};
  if (!o.scheme) o.scheme = kSkipSchemeId;
  for (int skt = 1; skt <= kSockets; ++skt) {
    if (std::find(o.sockets.begin(), o.sockets.end(), skt) == o.sockets.end()) continue;
    if (o.bad.count(skt) == 0) o.bad[skt] = kDemoBad[skt - 1];
  }
}

}  // namespace nandhost
