// Shared set-up of the XSR scheme tests: the area settings of the worked
// device (RBA 2008..2047, UBA 0, unlocked area from 20) and byte helpers.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "bbm/xsr/xsr_layer.h"
#include "tests/bbm/skip/skip_style_util.h"

namespace bbmtest {

// The worked device: 2048 blocks of 64 pages; a short image so that page
// data stays small (D = image blocks - 40).
inline SchemeGeometry XsrDevice(uint32_t pageWords = 2048, uint8_t width = 16,
                                uint32_t imageBlocks = 48) {
  SchemeGeometry g;
  g.page_size = pageWords;
  g.spare_size = pageWords / 32;
  g.dev_width = width;
  g.image_blocks = imageBlocks;
  return g;
}

inline void SetXsrAreas(SchemeHarness& h, uint32_t rbaStart = 2008, uint32_t rbaCount = 40,
                        uint32_t uba = 0, uint32_t unlocked = 20) {
  h.SetFeature("RBA area: Start block", rbaStart);
  h.SetFeature("RBA area: Number of blocks", rbaCount);
  h.SetFeature("UBA area: Start block", uba);
  h.SetFeature("Unlocked area: Start block", unlocked);
  h.SetFeature("OS: Start block", 0);
  h.SetFeature("OS: Number of blocks", 0);
}

inline XsrScheme& Xsr(BadBlockMgr& s) { return static_cast<XsrScheme&>(s); }

inline std::vector<uint8_t> Bytes(const unsigned char* p, size_t n) {
  return std::vector<uint8_t>(p, p + n);
}

inline bool AllFF(const unsigned char* p, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    if (p[i] != 0xFF) return false;
  }
  return true;
}

// The pairs of a buffer exchanged, as a 16-bit device's page is built when
// the host asks for it.
inline std::vector<uint8_t> Exchanged(std::vector<uint8_t> v) {
  for (size_t i = 0; i + 1 < v.size(); i += 2) std::swap(v[i], v[i + 1]);
  return v;
}

}  // namespace bbmtest
