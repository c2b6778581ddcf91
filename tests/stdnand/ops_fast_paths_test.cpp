// The simulated programmer's short paths change nothing the engine or a
// test sees: the same run of every operation, with factory-bad blocks, a
// weak cell and a program failure, leaves the same chips, controller
// registers, counters, traces and results with the short paths off and on,
// on both paths of the engine.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "sim/hw/bus.h"
#include "tests/stdnand/ops_fixture.h"

namespace opstest {
namespace {

// What a run leaves behind.
struct Outcome {
  std::vector<int> results;
  std::vector<std::vector<uint8_t>> reads;
  std::vector<std::vector<uint8_t>> blocks;  // every block of every chip
  std::vector<uint64_t> counters;            // chips, controller, bus
  std::vector<uint32_t> registers;           // read latches, compare results, bit errors
  std::vector<std::string> texts;            // warnings and traces
  size_t socketFails = 0;
};

class OpsFastPaths : public OpsTest {
 protected:
  // One run from a fresh programmer; `trace` keeps each chip's last cycles.
  Outcome RunAll(bool fast, bool trace) {
    Stop();
    setup.chip.timing.read_ticks = 6;
    BuildProgrammer();
    host().SetFeature("Bad block handling type", 1);
    nand().SetFastPaths(fast);
    for (unsigned n = 0; n < 4; ++n)
      if (trace) chip(n).EnableTrace(4096);
    chip(1).SetFactoryBad(3);
    chip(2).FlipOnRead(1, 2, 5, 0x0100);
    chip(3).FailProgramAt(2, 1);
    SetPatternImage(4);
    Start();

    Outcome o;
    o.results = {Erase(), BlankCheck(), Program(), Verify()};
    for (unsigned socket : {0u, 2u}) {
      std::vector<uint8_t> out;
      o.results.push_back(Read(socket, out));
      o.reads.push_back(out);
    }
    const sim::NandGeometry& g = geometry();
    for (unsigned n = 0; n < 4; ++n) {
      const sim::NandChip& c = chip(n);
      for (uint32_t b = 0; b < g.blocks; ++b) {
        o.blocks.push_back(c.SaveBlock(b));
        o.counters.push_back(c.EraseCount(b));
        for (uint32_t p = 0; p < g.pages_per_block; ++p) o.counters.push_back(c.ProgramCount(b, p));
      }
      o.counters.insert(o.counters.end(), {c.Clock(), c.Cycles(), c.StoredPages(), c.WarningTotal()});
      o.texts.push_back(c.WarningsText());
      o.texts.push_back(c.TraceText());
    }
    sim::FpgaController& fpga = nand().Fpga();
    o.counters.insert(o.counters.end(), {fpga.GangReads(), fpga.GangWrites(), fpga.SmCommands(),
                                         sim::Bus::Instance().ReadCount(), sim::Bus::Instance().WriteCount()});
    for (unsigned n = 0; n < 4; ++n) o.registers.push_back(fpga.Selector(13 + n));
    o.registers.push_back(fpga.SmReg(0x8C));
    o.registers.push_back(fpga.SmReg(0xA4));
    o.socketFails = Fails().size();
    return o;
  }
};

void ExpectSame(const Outcome& a, const Outcome& b) {
  EXPECT_EQ(a.results, b.results);
  EXPECT_TRUE(a.reads == b.reads);
  EXPECT_TRUE(a.blocks == b.blocks);
  EXPECT_EQ(a.counters, b.counters);
  EXPECT_EQ(a.registers, b.registers);
  EXPECT_EQ(a.texts, b.texts);
  EXPECT_EQ(a.socketFails, b.socketFails);
}

TEST_P(OpsFastPaths, RunIsTheSameWithAndWithoutShortPaths) {
  const Outcome full = RunAll(false, false);
  EXPECT_GT(full.socketFails, 0u) << "the program failure is reported";
  ExpectSame(full, RunAll(true, false));
  // With the trace on every cycle takes the full path and is traced.
  const Outcome traced = RunAll(false, true);
  ExpectSame(traced, RunAll(true, true));
  EXPECT_EQ(full.blocks, traced.blocks);
  EXPECT_EQ(full.results, traced.results);
}

INSTANTIATE_TEST_SUITE_P(Paths, OpsFastPaths, ::testing::Values(Path::kProcessor, Path::kStateMachine),
                         PathName);

}  // namespace
}  // namespace opstest
