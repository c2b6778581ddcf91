// Shared pieces of the table scheme tests: the engine's program pass played
// through the harness into per-socket devices.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include "sim/host/sim_host.h"
#include "tests/support/scheme_harness.h"

namespace bbmtest {

// One socket's programmed pages: physical block -> page -> bytes (an
// unprogrammed page is empty).
using Device = std::map<uint32_t, std::vector<std::vector<uint8_t>>>;

// Plays the program pass: every logical block below NumBlocksProgGet that
// the host's block list keeps, every page, each socket's data at its
// physical block (none for 0xFFFFFFFF, which the engine leaves off the
// bus). A physical block past the device fails the test, and so does a
// page written twice unless `shared` (blocks several logical blocks share:
// the second program ANDs into the page, as the chip does).
inline std::array<Device, 4> ProgramDevices(SchemeHarness& h, bool shared = false) {
  std::array<Device, 4> dev;
  BadBlockMgr& s = h.Scheme();
  const SchemeGeometry& g = h.Geometry();
  const uint32_t pb = g.PageBytes();
  ImagePageInfo w = h.WholeImage();
  for (uint32_t L = 0; L < s.NumBlocksProgGet(); ++L) {
    if (!h.Host().InUserRange(1, L)) continue;
    const Phys phys = h.Translate(L);
    for (uint32_t page = 0; page < g.pages_per_blk; ++page) {
      const PageData d = h.Page(L, page, w);
      for (uint32_t k = 0; k < 4; ++k) {
        const unsigned char* p = d.mode == BadBlockMgr::DATA_MODE_IMAGE ? d.data[0] : d.data[k];
        if (p == nullptr || phys[k] == 0xFFFFFFFFu) continue;
        if (phys[k] >= g.dev_blocks) {
          ADD_FAILURE() << "logical " << L << " on block " << phys[k] << " in socket " << k;
          continue;
        }
        auto& block = dev[k][phys[k]];
        block.resize(g.pages_per_blk);
        if (!block[page].empty()) {
          if (!shared) {
            ADD_FAILURE() << "block " << phys[k] << " page " << page << " written twice, socket " << k;
          }
          for (uint32_t i = 0; i < pb; ++i) block[page][i] &= p[i];
          continue;
        }
        block[page].assign(p, p + pb);
      }
    }
  }
  return dev;
}

// The image's bytes of logical block `block`, page `page`.
inline std::vector<uint8_t> ImagePage(SchemeHarness& h, uint32_t block, uint32_t page) {
  const uint32_t pb = h.Geometry().PageBytes();
  const size_t at = (static_cast<size_t>(block) * h.Geometry().pages_per_blk + page) * pb;
  return std::vector<uint8_t>(h.Image().begin() + at, h.Image().begin() + at + pb);
}

}  // namespace bbmtest
