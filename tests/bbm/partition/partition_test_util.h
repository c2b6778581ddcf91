// Shared pieces of the multi-partition scheme tests: partition keys, the
// flag trace and the special bad-block mark record.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/host/sim_host.h"
#include "tests/bbm/skip/skip_style_util.h"
#include "tests/support/scheme_harness.h"

namespace bbmtest {

struct Part {
  uint32_t start, end, length;
};

// Sets the Start, End and Length keys of all 16 partitions of a family
// ("QMP" or "IMP", numbered from 1): `parts` first, the rest unused.
inline void SetPartitions(SchemeHarness& h, const std::vector<Part>& parts,
                          const std::string& family = "QMP") {
  for (uint32_t p = 0; p < 16; ++p) {
    const Part part = p < parts.size() ? parts[p] : Part{0xFFFFFFFFu, 0xFFFFFFFFu, 0};
    const std::string prefix = family + " Partition " + std::to_string(p + 1) + " ";
    h.SetFeature(prefix + "Start", part.start);
    h.SetFeature(prefix + "End", part.end);
    h.SetFeature(prefix + "Length", part.length);
  }
}

// The program-flag calls and commits in call order, runs folded: "a-b:f"
// for the blocks a to b (in the order given, up or down) with flag f, "a:f"
// for one block, "|" for a commit.
inline std::vector<std::string> FlagTrace(SchemeHarness& h) {
  std::vector<std::string> out;
  bool open = false;
  uint64_t first = 0, last = 0, flag = 0;
  int step = 0;
  auto close = [&] {
    if (!open) return;
    out.push_back(first == last ? std::to_string(first) + ":" + std::to_string(flag)
                                : std::to_string(first) + "-" + std::to_string(last) + ":" +
                                      std::to_string(flag));
    open = false;
  };
  for (const sim::HostCall& c : h.Host().Calls()) {
    if (c.service == "BlockFlagsCommit") {
      close();
      out.push_back("|");
    } else if (c.service == "BlockFlagSet") {
      EXPECT_EQ(c.args[0], 1u);
      const uint64_t b = c.args[1], f = c.args[2];
      if (open && f == flag && first == last && (b == last + 1 || b + 1 == last)) {
        step = b == last + 1 ? 1 : -1;
        last = b;
      } else if (open && f == flag && first != last && b == last + static_cast<uint64_t>(step)) {
        last = b;
      } else {
        close();
        open = true;
        first = last = b;
        flag = f;
      }
    }
  }
  close();
  return out;
}

// n commits.
inline std::vector<std::string> Commits(uint32_t n) { return std::vector<std::string>(n, "|"); }

inline std::vector<std::string> Concat(std::vector<std::vector<std::string>> parts) {
  std::vector<std::string> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// The record up to and including its end code (at most `max` entries).
inline std::vector<uint16_t> RecordOf(BadBlockMgr& s, uint32_t max = 1024) {
  std::vector<uint16_t> out;
  const uint16_t* r = s.GetSpecialBBmark();
  if (r == nullptr) return out;
  for (uint32_t k = 0; k < max; ++k) {
    out.push_back(r[k]);
    if (r[k] == 15) break;
  }
  return out;
}

// A record of `length` entries: `codes` at their indexes, 15 last, 0 elsewhere.
inline std::vector<uint16_t> Record(uint32_t length,
                                    const std::vector<std::pair<uint32_t, uint16_t>>& codes) {
  std::vector<uint16_t> out(length, 0);
  out[length - 1] = 15;
  for (const auto& [k, c] : codes) out[k] = c;
  return out;
}

}  // namespace bbmtest
