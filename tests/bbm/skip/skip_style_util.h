// Small helpers shared by the skip-style scheme tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/bbm/skip/skip_scheme_util.h"
#include "tests/support/scheme_harness.h"
#include "sim/host/sim_host.h"

namespace bbmtest {

// NumBlocksProgGet of scheme `id` built from the harness's construction
// record with an image of `imageBlocks` blocks, for counts that need a
// larger image than the harness should allocate. The second object is
// initialised (its host calls add to the harness's records) and deleted.
inline uint32_t ProgramCountWithImage(SchemeHarness& h, uint32_t id, uint32_t imageBlocks) {
  BadBlockMgr::BB_SCHEME_PARAMS p = h.Params();
  p.image_blocks = imageBlocks;
  h.SetFeature("Bad block handling type", id);
  BadBlockMgr* s = BadBlockMgr::Construct(&p, nullptr);
  EXPECT_NE(s, nullptr);
  if (s == nullptr) return 0;
  s->Initialize();
  const uint32_t count = s->NumBlocksProgGet();
  EXPECT_EQ(s->NumBlocksReadGet(), count);
  s->DeleteObj();
  return count;
}

// Every event-log line of the run, joined without separators: a text the
// scheme wrote in several pieces reads as one.
inline std::string JoinedLog(const SchemeHarness& h) {
  std::string all;
  for (const std::string& line : h.EventLog()) all += line;
  return all;
}

inline bool LogHas(const SchemeHarness& h, const std::string& text) {
  return JoinedLog(h).find(text) != std::string::npos;
}

// True when one event-log line is exactly `line`.
inline bool LogHasLine(const SchemeHarness& h, const std::string& line) {
  for (const std::string& l : h.EventLog()) {
    if (l == line) return true;
  }
  return false;
}

inline bool DebugHas(const SchemeHarness& h, const std::string& text) {
  return h.DebugOutput().find(text) != std::string::npos;
}

// The blocks 0..n-1 without the listed ones: what a skip placement uses.
inline std::vector<uint32_t> GoodBlocks(uint32_t count, const std::vector<uint32_t>& bad) {
  std::vector<uint32_t> out;
  for (uint32_t b = 0; out.size() < count; ++b) {
    bool isBad = false;
    for (uint32_t x : bad) isBad = isBad || x == b;
    if (!isBad) out.push_back(b);
  }
  return out;
}

inline std::vector<uint32_t> Identity(uint32_t count) {
  std::vector<uint32_t> out(count);
  for (uint32_t b = 0; b < count; ++b) out[b] = b;
  return out;
}

inline std::vector<uint32_t> Range(uint32_t first, uint32_t count) {
  std::vector<uint32_t> out(count);
  for (uint32_t k = 0; k < count; ++k) out[k] = first + k;
  return out;
}

// The program flags (kind 1) the scheme set, as (block, flag) in call
// order; any other kind fails the test.
inline std::vector<std::pair<uint32_t, uint32_t>> ProgramFlags(SchemeHarness& h) {
  std::vector<std::pair<uint32_t, uint32_t>> out;
  for (const sim::BlockFlagCall& c : h.Host().BlockFlagSets()) {
    EXPECT_EQ(c.kind, 1u) << "block " << c.block;
    out.emplace_back(c.block, c.flag);
  }
  return out;
}

// (b, flag) for b = first .. last, appended to `out`.
inline void AddFlags(std::vector<std::pair<uint32_t, uint32_t>>& out, uint32_t first,
                     uint32_t last, uint32_t flag) {
  for (uint32_t b = first; b <= last; ++b) out.emplace_back(b, flag);
}

}  // namespace bbmtest
