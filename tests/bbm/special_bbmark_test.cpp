#include "bbm/SpecialBBmark.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using Spare = std::array<unsigned char, 16>;

Spare Erased() {
  Spare s;
  s.fill(0xFF);
  return s;
}

struct MarkCase {
  const char* name;
  std::vector<uint16_t> record;
  uint32_t wordSize;
  std::array<Spare, 4> spare;  // sockets 0..3
  uint16_t marked;
};

Spare With(std::initializer_list<std::pair<int, unsigned char>> bytes) {
  Spare s = Erased();
  for (const auto& b : bytes) s[static_cast<size_t>(b.first)] = b.second;
  return s;
}

TEST(SpecialBBmark, MarkedSocketsFromSpareBytes) {
  const Spare e = Erased();
  const MarkCase cases[] = {
      {"OR on first unit marks the socket whose unit is written",
       {2, 0, 0, 0, 0, 0, 15}, 1, {e, With({{0, 0x00}}), e, e}, 0x2},
      {"AND needs both byte 0 and byte 5: only one written",
       {3, 0, 0, 0, 0, 3, 15}, 1, {With({{0, 0x00}}), e, e, e}, 0x0},
      {"AND needs both byte 0 and byte 5: both written",
       {3, 0, 0, 0, 0, 3, 15}, 1, {With({{0, 0x00}, {5, 0x00}}), e, With({{5, 0}}), e}, 0x1},
      {"OR of two positions", {0, 4, 0, 4, 15}, 1,
       {With({{1, 0x7F}}), With({{3, 0xFE}}), With({{2, 0x00}}), e}, 0x3},
      {"16-bit whole word: any written bit marks", {1, 15}, 2,
       {With({{0, 0xFE}}), With({{1, 0xFE}}), e, e}, 0x3},
      {"16-bit low byte is the second byte of the word", {3, 15}, 2,
       {With({{0, 0x00}}), With({{1, 0x00}}), e, e}, 0x2},
      {"16-bit high byte is the first byte of the word", {5, 15}, 2,
       {With({{0, 0x00}}), With({{1, 0x00}}), e, e}, 0x1},
      {"AND then OR: the OR adds sockets after the AND", {1, 2, 15}, 2,
       {With({{0, 0}}), With({{2, 0}}), e, e}, 0x3},
      {"empty record", {15}, 1, {With({{0, 0}}), e, e, e}, 0x0},
      {"no test codes", {0, 0, 9, 15}, 1, {With({{0, 0}}), e, e, e}, 0x0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const unsigned char* spare[4] = {c.spare[0].data(), c.spare[1].data(), c.spare[2].data(),
                                     c.spare[3].data()};
    EXPECT_EQ(SpecialBBmarkTestSpare(c.record.data(), static_cast<uint32_t>(c.record.size()),
                                     spare, 16, c.wordSize),
              c.marked);
  }
}

// Records the walk, as the engine's bus reads would see it.
class Recorder : public SpecialBBmarkProbe {
 public:
  explicit Recorder(std::vector<uint16_t> answers) : answers_(std::move(answers)) {}
  uint16_t Test(uint32_t index, uint16_t code) override {
    log += "T" + std::to_string(index) + ":" + std::to_string(code) + " ";
    return answers_.at(index);
  }
  void Skip(uint32_t index) override { log += "S" + std::to_string(index) + " "; }
  std::string log;

 private:
  std::vector<uint16_t> answers_;
};

TEST(SpecialBBmark, WalkStopsAfterAnEmptyAndAndAtTheEnd) {
  struct Walk {
    const char* name;
    std::vector<uint16_t> record;
    std::vector<uint16_t> answers;
    uint16_t laterMask;
    uint32_t entries;  // 0: the whole record
    uint16_t result;
    const char* log;
  };
  const Walk walks[] = {
      {"first AND empty: second unit never read", {1, 1, 15}, {0, 0xF}, 0xFFFF, 0, 0, "T0:1 "},
      {"skipped unit then OR", {0, 2, 15}, {0, 0x4}, 0xFFFF, 0, 0x4, "S0 T1:2 "},
      {"AND empties the set mid-way", {2, 1, 2, 15}, {0x1, 0x2, 0x8}, 0xFFFF, 0, 0, "T0:2 T1:1 "},
      {"later mask limits the combined result", {2, 2, 15}, {0x1, 0x6}, 0x3, 0, 0x3, "T0:2 T1:2 "},
      {"bounded by the entry count without an end code", {0, 2, 2}, {0, 1, 2}, 0xFFFF, 2, 0x1,
       "S0 T1:2 "},
  };
  for (const auto& w : walks) {
    SCOPED_TRACE(w.name);
    Recorder probe(w.answers);
    const uint32_t entries = w.entries != 0 ? w.entries : static_cast<uint32_t>(w.record.size());
    EXPECT_EQ(SpecialBBmarkEvaluate(w.record.data(), entries, probe, w.laterMask), w.result);
    EXPECT_EQ(probe.log, w.log);
  }
}

TEST(SpecialBBmark, FlagValueReplacesTheErasedTest) {
  const std::vector<uint16_t> record = {3, 15};
  Spare flagged = Erased();
  flagged[0] = 0xA5;
  Spare other = Erased();
  other[0] = 0x00;
  const unsigned char* spare[4] = {flagged.data(), other.data(), nullptr, nullptr};
  EXPECT_EQ(SpecialBBmarkTestSpare(record.data(), 2, spare, 16, 1, true, 0x00A5), 0x1);
  EXPECT_EQ(SpecialBBmarkTestSpare(record.data(), 2, spare, 16, 1), 0x3);
}

}  // namespace
