// The engine's side of the table-style reading, for the tests of the
// schemes that read their tables back: pages as the engine programs them,
// read back as bus words, and the query-analyze-hand-over sequence.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

#include "tests/support/scheme_harness.h"

namespace bbmtest {

// Socket s's page as the engine programs it, read back as bus words.
inline std::vector<uint16_t> BusWords(const SchemeHarness& h, const unsigned char* page) {
  const SchemeGeometry& g = h.Geometry();
  std::vector<uint16_t> words(g.page_size + g.spare_size, 0xFFFF);
  for (size_t w = 0; w < words.size(); ++w) {
    words[w] = g.dev_width == 16 ? static_cast<uint16_t>(page[2 * w] << 8 | page[2 * w + 1])
                                 : static_cast<uint16_t>(0xFF00 | page[w]);
  }
  return words;
}

// Devices as pages per socket and (block, page), in bus words; pages not
// given read erased.
using Devices =
    std::map<uint32_t, std::map<std::pair<uint32_t, uint32_t>, std::vector<uint16_t>>>;

// The engine's table-style reading of every page the scheme names;
// returns BB_GetBadBlockInfo's answer and the information it copied.
inline std::pair<int, std::vector<unsigned char>> ReadTables(SchemeHarness& h, const Devices& devices) {
  BadBlockMgr& s = h.Scheme();
  const SchemeGeometry& g = h.Geometry();
  EXPECT_EQ(s.BB_QueryStyle(), BBMARK_TABLE);
  EXPECT_EQ(s.BB_InitialHandleBBMark(), 1);
  const std::vector<uint16_t> erased(g.page_size + g.spare_size, 0xFFFF);
  for (int i = 0; i < s.BB_TableGetNumPages(); ++i) {
    int block = -1, page = -1;
    EXPECT_EQ(s.BB_TableQueryPage(i, block, page), 1);
    std::vector<std::vector<uint16_t>> words(4, erased);
    uint16_t* pages[4];
    for (uint32_t k = 0; k < 4; ++k) {
      const auto dev = devices.find(k);
      if (dev != devices.end()) {
        const auto it =
            dev->second.find({static_cast<uint32_t>(block), static_cast<uint32_t>(page)});
        if (it != dev->second.end()) words[k] = it->second;
      }
      pages[k] = words[k].data();
    }
    EXPECT_EQ(s.BB_TableAnalyzeResult(i, pages), 1);
  }
  int block = 0, page = 0;
  EXPECT_EQ(s.BB_TableQueryPage(s.BB_TableGetNumPages(), block, page), 0);
  std::vector<unsigned char> info(g.dev_blocks, 0xAA);
  EXPECT_EQ(s.BB_GetBadBlockInfo(nullptr), 0);
  const int answer = s.BB_GetBadBlockInfo(info.data());
  return {answer, info};
}

}  // namespace bbmtest
