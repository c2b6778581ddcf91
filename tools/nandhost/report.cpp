/*
 * Turns the outcome of a run into JSON and a text table, and works out two of the facts that go
 * into them. ModuleBadBlocks recovers bad-block lists from event-log text. FindPlacement and
 * ConfirmPlacement compare image blocks with stored blocks, the first by searching the whole
 * socket, the second by testing a recorded mapping. Both return maps from image block to physical
 * block, which ReportJson and PlacementTable print from each socket's entry.
 */
#include "report.h"

#include "options.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <sstream>
#include <unordered_map>

namespace nandhost {

namespace {

// 64-bit FNV-1a. Different blocks may share a hash, so a match only nominates candidates and
// FindPlacement still compares the bytes.
uint64_t Fnv1a(const std::vector<uint8_t>& bytes) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (uint8_t b : bytes) {
    h ^= b;
    h *= 0x100000001b3ull;
  }
  return h;
}

bool AllErased(const std::vector<uint8_t>& bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == 0xFF; });
}

}  // namespace

std::string ReportJson(const Report& r) {
  using json = nlohmann::ordered_json;
  json j;
  j["scheme"] = {{"id", r.schemeId}, {"name", r.schemeName}};
  j["operations"] = json::array();
  for (const auto& op : r.operations) {
    json entry = {{"op", op.op}, {"result", op.result}, {"calls", op.calls}};
    // A raised operation has no result of its own; null keeps a stored 0 from reading as success.
    if (op.raised) entry["result"] = nullptr;
    j["operations"].push_back(entry);
  }
  if (r.error)
    j["error"] = {{"code", r.error->code}, {"text", r.error->text}, {"file", r.error->file}, {"line", r.error->line}};
  else
    j["error"] = nullptr;
  j["socket_failures"] = json::array();
  for (const auto& f : r.socketFailures)
    j["socket_failures"].push_back({{"op", f.op}, {"mask", f.mask}, {"address", f.address}, {"value", f.value}});
  j["event_log"] = r.eventLog;
  j["sockets"] = json::array();
  for (const auto& s : r.sockets) {
    json placement = json::object();
    // JSON object keys must be strings. The map is walked in numeric order and ordered_json keeps
    // insertion order, so "2" comes before "10".
    for (const auto& [image, phys] : s.placement) placement[std::to_string(image)] = phys;
    j["sockets"].push_back({{"skt", s.skt},
                            {"populated", s.populated},
                            {"failed", s.failed},
                            {"factory_bad", s.factoryBad},
                            {"bad_blocks", s.badBlocks},
                            {"placement", placement}});
  }
  j["host_violations"] = r.hostViolations;
  if (r.toolFailure.empty())
    j["tool_failure"] = nullptr;
  else
    j["tool_failure"] = r.toolFailure;
  // Invalid UTF-8 in a module text must not stop the report.
  return j.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

// Works in two passes: it indexes the socket's non-erased blocks by hash, then looks up each image
// block and confirms candidates byte for byte. This avoids comparing every image block with every
// physical block, at the cost of reading a candidate again.
std::map<uint32_t, uint32_t> FindPlacement(const ImageFile& image, uint32_t first, uint32_t last, int skt,
                                           const Geometry& geo, const BlockStore& store) {
  std::map<uint32_t, uint32_t> placement;
  if (!image.IsOpen()) return placement;
  std::unordered_map<uint64_t, std::vector<uint32_t>> byHash;
  std::vector<uint8_t> bytes;
  for (uint32_t b = 0; b < geo.blocks; ++b) {
    if (store.BlockErased(skt, b)) continue;
    store.BlockRead(skt, b, bytes);
    byHash[Fnv1a(bytes)].push_back(b);
  }
  const uint32_t end = std::min(last, image.Blocks() - 1);
  std::vector<uint8_t> want;
  // Signed and starting at -1, so that physical block 0 counts as lying after the previous one.
  int64_t previous = -1;
  for (uint32_t ib = first; ib <= end; ++ib) {
    image.ReadBlocks(ib, 1, want);
    if (AllErased(want)) continue;
    const auto it = byHash.find(Fnv1a(want));
    if (it == byHash.end()) continue;
    std::optional<uint32_t> found;
    // Candidates are in ascending order because the index was filled that way. The first match is
    // kept as a fallback, and the first one beyond previous wins. With equal content in physical
    // blocks 5 and 9, three equal image blocks map to 5, 9 and then 5 again.
    for (uint32_t cand : it->second) {
      store.BlockRead(skt, cand, bytes);
      if (bytes != want) continue;
      if (!found) found = cand;
      if (static_cast<int64_t>(cand) > previous) {
        found = cand;
        break;
      }
    }
    if (found) {
      placement[ib] = *found;
      previous = *found;
    }
  }
  return placement;
}

// Reads the log as a small state machine: a head line opens a socket's list, and lines of only
// digits, commas and spaces extend it until the expected count is reached. For example, "Skt2 bad
// blocks= <3> 17, 42," followed by "99" gives socket 2 the list 17, 42, 99.
std::map<int, std::vector<uint32_t>> ModuleBadBlocks(const std::vector<std::string>& eventLog) {
  static const std::string kHead = " bad blocks= <";
  std::map<int, std::vector<uint32_t>> bad;
  std::vector<uint32_t>* open = nullptr;  // a list that goes on in the next line
  size_t expected = 0;
  // Needs a non-null open. Once the list is full it sets open to null, so later numeric lines are
  // not added.
  auto takeNumbers = [&](const std::string& text, size_t from) {
    for (size_t i = from; i < text.size() && open->size() < expected;) {
      if (text[i] < '0' || text[i] > '9') {
        ++i;
        continue;
      }
      uint64_t v = 0;
      // Clamping at each digit keeps v within 32 bits, so the 64-bit product cannot overflow
      // however long the digit run is.
      for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) v = std::min<uint64_t>(v * 10 + (text[i] - '0'), UINT32_MAX);
      open->push_back(static_cast<uint32_t>(v));
    }
    if (open->size() >= expected) open = nullptr;
  };
  for (const std::string& line : eventLog) {
    const size_t head = line.find(kHead);
    const bool isHead = line.size() > 4 && line.compare(0, 3, "Skt") == 0 && line[3] >= '1' && line[3] <= '4' &&
                        head == 4;
    if (!isHead) {
      // An empty line also passes this test, so it leaves an open list open; a line with other
      // text closes it.
      const bool listOnly = line.find_first_not_of("0123456789, ") == std::string::npos;
      if (open != nullptr && listOnly) takeNumbers(line, 0);
      open = listOnly ? open : nullptr;
      continue;
    }
    open = nullptr;
    const int skt = line[3] - '0';
    size_t at = head + kHead.size();
    const size_t close = line.find('>', at);
    if (close == std::string::npos) continue;
    const auto found = ParseNumber(line.substr(at, close - at));
    if (!found) continue;  // "<disabled>"
    expected = *found;
    at = close + 1;
    static const std::string kOnly = " found(only ";
    if (line.compare(at, kOnly.size(), kOnly) == 0) {
      const size_t end = line.find(" listed)", at);
      if (end == std::string::npos) continue;
      const auto listed = ParseNumber(line.substr(at + kOnly.size(), end - at - kOnly.size()));
      // Fewer numbers are printed than were found, so the listed count sets the end of the list.
      // With the larger total, the list would stay open and absorb later numeric lines.
      if (listed) expected = *listed;
      at = end + 8;
    }
    // The pointer stays valid as other sockets are added, because std::map does not move its
    // elements. Clearing the list makes a later report replace an earlier one, and a count of 0
    // leaves an empty entry.
    open = &bad[skt];
    open->clear();
    if (expected == 0) {
      open = nullptr;
      continue;
    }
    takeNumbers(line, at);
  }
  return bad;
}

std::map<uint32_t, uint32_t> ConfirmPlacement(const ImageFile& image, const std::map<uint32_t, uint32_t>& recorded,
                                              int skt, const Geometry& geo, const BlockStore& store) {
  std::map<uint32_t, uint32_t> placement;
  if (!image.IsOpen()) return placement;
  std::vector<uint8_t> want, have;
  for (const auto& [ib, pb] : recorded) {
    // The range checks come first, so a recorded pair outside the image or the device is dropped
    // before its blocks are read.
    if (ib >= image.Blocks() || pb >= geo.blocks || store.BlockErased(skt, pb)) continue;
    image.ReadBlocks(ib, 1, want);
    if (AllErased(want)) continue;
    store.BlockRead(skt, pb, have);
    if (have == want) placement[ib] = pb;
  }
  return placement;
}

std::string PlacementTable(const Report& r) {
  std::ostringstream out;
  std::vector<uint32_t> blocks;
  for (const auto& s : r.sockets)
    for (const auto& [ib, pb] : s.placement) blocks.push_back(ib);
  std::sort(blocks.begin(), blocks.end());
  // std::unique removes only adjacent duplicates, so the sort must come first. The result is one
  // row per image block found in at least one socket.
  blocks.erase(std::unique(blocks.begin(), blocks.end()), blocks.end());
  if (!blocks.empty()) {
    out << "image block";
    for (const auto& s : r.sockets)
      if (s.populated) out << "   Skt" << s.skt;
    out << "\n";
  }
  for (uint32_t ib : blocks) {
    char cell[32];
    // Width 11 matches the heading "image block", and width 7 below matches "   Skt1", which keeps
    // the columns aligned.
    std::snprintf(cell, sizeof cell, "%11u", static_cast<unsigned>(ib));
    out << cell;
    for (const auto& s : r.sockets) {
      if (!s.populated) continue;
      const auto it = s.placement.find(ib);
      if (it == s.placement.end())
        std::snprintf(cell, sizeof cell, "%7s", "-");
      else
        std::snprintf(cell, sizeof cell, "%7u", static_cast<unsigned>(it->second));
      out << cell;
    }
    out << "\n";
  }
  for (const auto& s : r.sockets) {
    if (!s.populated) continue;
    out << "Skt" << s.skt;
    // Failure takes precedence over the other states. notRun is tested before stopped because a
    // run that ended before any operation returned sets both.
    if (s.failed)
      out << " FAILED" << (s.failedIn.empty() ? "" : " in " + s.failedIn);
    else
      out << (s.notRun ? " not run" : s.stopped ? " stopped" : " ok");
    out << ", bad blocks:";
    if (s.badBlocks.empty()) out << " none";
    for (uint32_t b : s.badBlocks) out << " " << b;
    out << " (factory bad:";
    if (s.factoryBad.empty()) out << " none";
    for (uint32_t b : s.factoryBad) out << " " << b;
    out << ")\n";
  }
  return out.str();
}

}  // namespace nandhost
