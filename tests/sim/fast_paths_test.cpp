// The chip's short paths (plain data cycles, runs of them) against its full
// path: two chips, one with the short paths off, get the same random mix of
// well-formed sequences, stray cycles, pin and power changes, time and
// faults, and must answer and end up alike in everything a test can see.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "sim/hw/nand_chip.h"

namespace {

using sim::NandChip;
using sim::NandChipConfig;
using sim::NandGeometry;

// A small deterministic generator (xorshift).
class Random {
 public:
  explicit Random(uint32_t seed) : x_(seed) {}
  uint32_t Next() {
    x_ ^= x_ << 13;
    x_ ^= x_ >> 17;
    x_ ^= x_ << 5;
    return x_;
  }
  uint32_t Below(uint32_t n) { return Next() % n; }

 private:
  uint32_t x_;
};

// The same calls on both chips; every answer compared.
class Pair {
 public:
  explicit Pair(const NandChipConfig& config) : fast_(config), full_(config) {
    full_.SetFastPaths(false);
  }

  void Command(uint8_t c) { Both([c](NandChip& chip) { chip.WriteCommand(c); }); }
  void Address(uint8_t a) { Both([a](NandChip& chip) { chip.WriteAddress(a); }); }
  void Data(uint16_t v) { Both([v](NandChip& chip) { chip.WriteData(v); }); }
  void Read() { EXPECT_EQ(fast_.ReadData(), full_.ReadData()) << At(); }
  void Ce(bool high) { Both([high](NandChip& chip) { chip.SetChipEnableHigh(high); }); }
  void Power(bool on) { Both([on](NandChip& chip) { chip.SetPower(on); }); }
  void Advance(uint64_t ticks) { Both([ticks](NandChip& chip) { chip.Advance(ticks); }); }
  void Trace(size_t capacity) { Both([capacity](NandChip& chip) { chip.EnableTrace(capacity); }); }
  void GrowAfter(uint32_t block, uint64_t cycles) {
    Both([block, cycles](NandChip& chip) { chip.GrowBadMarkAfter(block, cycles); });
  }

  // A run on the fast chip (cycle by cycle where it declines) against the
  // same cycles one by one on the other.
  void ReadRun(uint32_t count) {
    std::vector<uint16_t> got(count);
    std::vector<uint16_t> want(count);
    if (!fast_.ReadRun(got.data(), count))
      for (uint16_t& v : got) v = fast_.ReadData();
    if (count > 0) {
      EXPECT_FALSE(full_.ReadRun(want.data(), count)) << "a run with the short paths off";
    }
    for (uint16_t& v : want) v = full_.ReadData();
    EXPECT_EQ(got, want) << At();
  }
  void AddressRun(const std::vector<uint8_t>& bytes) {
    const auto count = static_cast<unsigned>(bytes.size());
    if (!fast_.AddressRun(bytes.data(), count))
      for (uint8_t a : bytes) fast_.WriteAddress(a);
    if (count > 0) {
      EXPECT_FALSE(full_.AddressRun(bytes.data(), count)) << "a run with the short paths off";
    }
    for (uint8_t a : bytes) full_.WriteAddress(a);
  }
  void WriteRun(const std::vector<uint16_t>& values) {
    const auto count = static_cast<uint32_t>(values.size());
    if (!fast_.WriteRun(values.data(), count))
      for (uint16_t v : values) fast_.WriteData(v);
    for (uint16_t v : values) full_.WriteData(v);
  }

  // Everything observable, compared.
  void ExpectSame() {
    EXPECT_EQ(fast_.Clock(), full_.Clock()) << At();
    EXPECT_EQ(fast_.Cycles(), full_.Cycles()) << At();
    EXPECT_EQ(fast_.IsBusy(), full_.IsBusy()) << At();
    EXPECT_EQ(fast_.Status(), full_.Status()) << At();
    EXPECT_EQ(fast_.WarningsText(), full_.WarningsText()) << At();
    EXPECT_EQ(fast_.WarningTotal(), full_.WarningTotal()) << At();
    EXPECT_EQ(fast_.TraceText(), full_.TraceText()) << At();
    EXPECT_EQ(fast_.ProgramTotal(), full_.ProgramTotal()) << At();
    EXPECT_EQ(fast_.EraseTotal(), full_.EraseTotal()) << At();
    EXPECT_EQ(fast_.StoredPages(), full_.StoredPages()) << At();
    const NandGeometry& g = fast_.Geometry();
    for (uint32_t b = 0; b < g.blocks; ++b) {
      EXPECT_EQ(fast_.SaveBlock(b), full_.SaveBlock(b)) << At() << " block " << b;
      EXPECT_EQ(fast_.EraseCount(b), full_.EraseCount(b)) << At();
      for (uint32_t p = 0; p < g.pages_per_block; ++p)
        EXPECT_EQ(fast_.ProgramCount(b, p), full_.ProgramCount(b, p)) << At();
    }
  }

  NandChip& Fast() { return fast_; }
  NandChip& Full() { return full_; }
  void SetStep(int step) { step_ = step; }

 private:
  template <typename Fn>
  void Both(Fn fn) {
    fn(fast_);
    fn(full_);
  }
  std::string At() const { return "step " + std::to_string(step_); }

  NandChip fast_;
  NandChip full_;
  int step_ = 0;
};

// Five address cycles of column `col`, row `row` (the small geometry's
// style), one by one or as runs split at `split` (0 to 5).
void Address(Pair& pair, uint32_t col, uint32_t row, uint32_t split = 6) {
  const std::vector<uint8_t> bytes = {static_cast<uint8_t>(col), static_cast<uint8_t>(col >> 8),
                                      static_cast<uint8_t>(row), static_cast<uint8_t>(row >> 8),
                                      static_cast<uint8_t>(row >> 16)};
  if (split > 5) {
    for (uint8_t a : bytes) pair.Address(a);
    return;
  }
  pair.AddressRun(std::vector<uint8_t>(bytes.begin(), bytes.begin() + split));
  pair.AddressRun(std::vector<uint8_t>(bytes.begin() + split, bytes.end()));
}

TEST(ChipFastPaths, RandomSequencesLeaveBothChipsAlike) {
  NandChipConfig config;
  config.geometry = NandGeometry::Small();
  config.timing.read_ticks = 9;  // long enough for reads during busy
  const NandGeometry& g = config.geometry;
  const uint32_t units = g.PageUnits();

  for (uint32_t seed : {1u, 7u, 1234u}) {
    SCOPED_TRACE(seed);
    Random rnd(seed);
    Pair pair(config);
    pair.Fast().FlipOnRead(2, 1, 3, 0x0101);
    pair.Full().FlipOnRead(2, 1, 3, 0x0101);
    pair.Power(true);
    pair.Ce(false);
    for (int step = 0; step < 1500; ++step) {
      pair.SetStep(step);
      const uint32_t row = rnd.Below(g.Rows() + 2);  // now and then beyond the chip
      const uint32_t col = rnd.Below(units + 4);     // now and then beyond the page
      const uint32_t count = rnd.Below(units + 8);
      switch (rnd.Below(14)) {
        case 0:
        case 1:  // a page read, its data read as a run or cycle by cycle
          pair.Command(0x00);
          Address(pair, col, row, rnd.Below(12));
          pair.Command(0x30);
          if (rnd.Below(2) != 0) pair.Advance(config.timing.read_ticks);
          if (rnd.Below(2) != 0) {
            pair.ReadRun(count);
          } else {
            for (uint32_t i = 0; i < count; ++i) pair.Read();
          }
          break;
        case 2:
        case 3: {  // a program, its data as a run or cycle by cycle
          pair.Command(0x80);
          Address(pair, col, row, rnd.Below(12));
          std::vector<uint16_t> data(count);
          for (uint16_t& v : data) v = static_cast<uint16_t>(rnd.Next());
          if (rnd.Below(2) != 0) {
            pair.WriteRun(data);
          } else {
            for (uint16_t v : data) pair.Data(v);
          }
          if (rnd.Below(8) != 0) pair.Command(0x10);
          break;
        }
        case 4:  // status reads, then back to data output
          pair.Command(0x70);
          for (uint32_t i = 0; i < count % 5; ++i) pair.Read();
          pair.Command(0x00);
          pair.ReadRun(count % 40);
          break;
        case 5:
          pair.Command(0x60);
          if (rnd.Below(2) != 0) {
            pair.AddressRun({static_cast<uint8_t>(row), static_cast<uint8_t>(row >> 8),
                             static_cast<uint8_t>(row >> 16), static_cast<uint8_t>(rnd.Next())});
          } else {
            for (int i = 0; i < 3; ++i) pair.Address(static_cast<uint8_t>(row >> (8 * i)));
          }
          pair.Command(0xD0);
          break;
        case 6:
          pair.Command(rnd.Below(2) != 0 ? 0xFF : 0x90);
          break;
        case 7:  // stray cycles
          pair.Data(static_cast<uint16_t>(rnd.Next()));
          pair.Address(static_cast<uint8_t>(rnd.Next()));
          pair.AddressRun({static_cast<uint8_t>(rnd.Next())});
          pair.Read();
          break;
        case 8:
          pair.Ce(rnd.Below(3) == 0);
          break;
        case 9:
          if (rnd.Below(10) == 0) {
            pair.Power(false);
            pair.Read();
            pair.Power(true);
          }
          break;
        case 10:
          pair.Advance(rnd.Below(30));
          break;
        case 11:
          pair.GrowAfter(rnd.Below(g.blocks), rnd.Below(3) == 0 ? 0 : rnd.Below(200));
          break;
        case 12:
          pair.Trace(rnd.Below(4) == 0 ? 64 : 0);
          break;
        default:
          pair.ReadRun(count % 16);
          break;
      }
      if (step % 100 == 0) pair.ExpectSame();
      if (::testing::Test::HasFailure()) return;
    }
    pair.ExpectSame();
  }
}

}  // namespace
