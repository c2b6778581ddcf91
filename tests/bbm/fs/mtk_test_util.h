// Shared pieces of the MediaTek scheme tests: partition settings, image
// words and the spare areas as their layouts define them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ByteOrder.h"
#include "bbm/ecc/mtk_ecc.h"
#include "sim/host/sim_host.h"
#include "tests/support/scheme_harness.h"

namespace mtktest {

using bbmtest::SchemeGeometry;
using bbmtest::SchemeHarness;

struct Part {
  uint32_t start;
  uint32_t size;
  uint32_t flag;   // CodeFlag (file trans, FDM 4.5) or Attribute (WCT)
  uint32_t other;  // MFlag / MRFlag or budget
  uint32_t max = 0;  // Max blocks (FDM 4.5)
};

constexpr uint32_t kUnused = 0xFFFFFFFFu;

// "MTK Partition n <key>" for the parts given (numbered from `first`) and,
// up to `count`, unused ones (Start 0xFFFFFFFF, everything else 0).
inline void SetPartitions(SchemeHarness& h, const std::vector<Part>& parts,
                          const std::vector<std::string>& keys, uint32_t first = 1,
                          uint32_t count = 16) {
  for (uint32_t i = 0; i < count; ++i) {
    const Part p = i < parts.size() ? parts[i] : Part{kUnused, 0, 0, 0, 0};
    const uint32_t values[] = {p.start, p.size, p.flag, p.other, p.max};
    for (size_t k = 0; k < keys.size(); ++k) {
      h.SetFeature("MTK Partition " + std::to_string(first + i) + " " + keys[k], values[k]);
    }
  }
}

// Little-endian u32 values into the image from byte `offset`.
inline void PutWords(SchemeHarness& h, uint64_t offset, const std::vector<uint32_t>& words) {
  auto& image = h.Image();
  for (size_t k = 0; k < words.size(); ++k) byteorder::StoreLe32(&image[offset + 4 * k], words[k]);
}

inline uint64_t BlockOffset(const SchemeHarness& h, uint32_t block) {
  const SchemeGeometry& g = h.Geometry();
  return uint64_t{block} * g.pages_per_blk * g.PageBytes();
}

inline std::vector<uint8_t> Ecc4(const uint8_t* d) {
  std::vector<uint8_t> e(4);
  GetECCVal(d, e.data());
  return e;
}

// The version-1 checks of a normal page of the large layout: the ECC of
// the four sectors at 44 + 4i and the sum of the other spare words.
inline void ExpectSpareV1Normal(const uint8_t* page, uint32_t mainBytes, uint32_t spareBytes) {
  const uint8_t* spare = page + mainBytes;
  for (uint32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(std::vector<uint8_t>(spare + 44 + 4 * i, spare + 48 + 4 * i), Ecc4(page + 512 * i))
        << "sector " << i;
  }
  uint32_t sum = 0;
  for (uint32_t w = 0; w + 1 < spareBytes / 2; ++w) sum += byteorder::LoadLe16(spare + 2 * w);
  EXPECT_EQ(byteorder::LoadLe16(spare + spareBytes - 2), sum & 0xFFFFu);
}

}  // namespace mtktest
