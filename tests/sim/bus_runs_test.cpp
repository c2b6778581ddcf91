// The platform's runs of accesses (block transfers, repeated port writes,
// compare pairs, block compares) against the single accesses each stands
// for: one scenario made once with the run and once with the loop of
// RegRead/RegWrite calls on a fresh programmer, and everything a test can
// see compared (chip contents, clocks and warnings, read latches, results,
// the controller's and the bus's access counts). The cases walk the
// controller's fast paths and the states where it must fall back.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ByteOrder.h"
#include "platform/regs.h"
#include "sim/hw/address_map.h"
#include "sim/hw/bus.h"
#include "sim/hw/fpga_controller.h"
#include "sim/hw/nand_chip.h"
#include "sim/nand_programmer.h"
#include "tests/support/host_fixture.h"

namespace sim {
namespace {

constexpr uint32_t kCle = 1u << 29;
constexpr uint32_t kAle = 1u << 30;
constexpr uint32_t kPageUnits = 72;  // the small geometry: 64 + 8

struct Case {
  const char* name;
  unsigned enabled;      // DUT mask
  bool per_dut;          // per-DUT write data on (data enable 0xFFFF)
  bool per_socket;       // per-socket compare on
  uint16_t mask;         // compare mask
  unsigned dies;         // dies per DUT
  bool stuck_compare;    // a stuck bit on the compare port
  bool log;              // the access log on
};

const Case kCases[] = {
    {"all four", 0xF, false, false, 0x0000, 1, false, false},
    {"two enabled", 0x5, false, false, 0x0000, 1, false, false},
    {"masked compare", 0xF, false, false, 0x00F0, 1, false, false},
    {"per-DUT data", 0xF, true, false, 0x0000, 1, false, false},
    {"per-socket compare", 0xF, false, true, 0x0000, 1, false, false},
    {"two dies", 0xF, false, false, 0x0000, 2, false, false},
    {"stuck compare bit", 0xF, false, false, 0x0000, 1, true, false},
    {"access log on", 0xF, false, false, 0x0000, 1, false, true},
};

// What the scenario leaves to be seen.
struct Seen {
  std::vector<std::vector<uint8_t>> pages;  // per chip
  std::vector<uint64_t> clocks;
  std::string warnings;
  std::vector<uint16_t> latches;
  std::vector<uint32_t> results;
  std::vector<uint32_t> bram;
  uint64_t bus_reads = 0;
  uint64_t bus_writes = 0;
  uint64_t gang_reads = 0;
  uint64_t gang_writes = 0;
};

// The page each DUT programs (DUT n's differs from the others' in one
// unit when per-DUT data is off, so that compares fail for it).
std::vector<uint16_t> PageUnits() {
  std::vector<uint16_t> units(kPageUnits);
  for (uint32_t u = 0; u < kPageUnits; ++u) units[u] = static_cast<uint16_t>(0x1234u * (u + 1) ^ (u << 9));
  return units;
}

void Write16(uint32_t addr, uint16_t v) { platform::RegWrite16(addr, v); }

void Adx(uint32_t v) { platform::RegWrite32(addr::SelectorAddr(4), v); }

void Cycle(uint32_t line, uint16_t v) {
  Adx(line);
  Write16(addr::kGangDataPort, v);
  Adx(0);
}

void PageAddress(uint32_t row) {
  Adx(kAle);
  for (uint16_t a : {uint16_t{0}, uint16_t{0}, static_cast<uint16_t>(row & 0xFF),
                     static_cast<uint16_t>(row >> 8), uint16_t{0}})
    Write16(addr::kGangDataPort, a);
  Adx(0);
}

Seen RunScenario(const Case& c, bool runs) {
  testsupport::ResetModuleAndPlatform();
  NandSetup setup;
  setup.chip.geometry = NandGeometry::Small();
  if (c.dies == 2) setup.die_ce_pins = {225};
  auto programmer = std::make_unique<NandProgrammer>(setup);
  FpgaController& fpga = programmer->Fpga();
  programmer->Host().Supply1Set(180, 1);
  programmer->Host().HostSlot06(8, 0, 0, 0);
  fpga.SetDut(static_cast<uint16_t>(c.enabled << 12));
  if (c.stuck_compare) fpga.Inject().stuck_low[addr::kComparePort] = 0x0100;
  fpga.EnableAccessLog(c.log);
  Bus::Instance().ResetCounts();
  Seen seen;
  const std::vector<uint16_t> units = PageUnits();

  // Program: the data as a run of port writes, or write by write.
  if (c.per_dut)
    for (unsigned n = 0; n < 4; ++n) Write16(addr::SelectorAddr(n), static_cast<uint16_t>(0xA5A5 ^ n));
  Cycle(kCle, 0x80);
  PageAddress(9);
  if (c.per_dut) Write16(addr::SelectorAddr(7), 0xFFFF);
  if (runs) {
    platform::RegWriteRepeat16(addr::kGangDataPort, units.data(), units.size());
  } else {
    for (uint16_t v : units) Write16(addr::kGangDataPort, v);
  }
  if (c.per_dut) Write16(addr::SelectorAddr(7), 0);
  Cycle(kCle, 0x10);
  programmer->RunChipsUntilIdle();
  // One DUT's page differs from the rest in one unit.
  programmer->Chip(2).PokeBits(1, 1, 5, 0x0040);

  // Verify: compare value and gang read in pairs.
  if (c.per_socket) {
    for (unsigned n = 0; n < 4; ++n) Write16(addr::SelectorAddr(n), units[3]);
    Write16(addr::SelectorAddr(26), 0x0008);
  }
  Write16(addr::kCompareMask, c.mask);
  Cycle(kCle, 0x00);
  PageAddress(9);
  Cycle(kCle, 0x30);
  programmer->RunChipsUntilIdle();
  uint32_t flags = 0;
  if (runs) {
    flags = platform::RegWriteReadPairs16(addr::kComparePort, units.data(), addr::kGangDataPort, units.size());
  } else {
    for (uint16_t v : units) {
      Write16(addr::kComparePort, v);
      flags |= platform::RegRead16(addr::kGangDataPort);
    }
  }
  seen.results.push_back(flags);
  seen.results.push_back(platform::RegRead16(addr::kComparePort));

  // Block RAM: a block transfer, then block compares that stop at the
  // first word that differs.
  std::vector<uint32_t> words(40);
  for (uint32_t k = 0; k < words.size(); ++k) words[k] = 0x01020304u * (k + 3);
  if (c.stuck_compare) fpga.Inject().stuck_high[addr::kBramA + 4 * 7] = 0x8000;
  if (runs) {
    platform::RegWriteBlock32(addr::kBramA, words.data(), words.size());
  } else {
    for (uint32_t k = 0; k < words.size(); ++k) platform::RegWrite32(addr::kBramA + 4 * k, words[k]);
  }
  std::vector<uint32_t> expected = words;
  expected[21] ^= 1;
  for (size_t count : {size_t{40}, size_t{20}}) {
    size_t at = count;
    if (runs) {
      at = platform::RegFindDifference32(addr::kBramA, expected.data(), count);
    } else {
      for (size_t k = 0; k < count && at == count; ++k)
        if (platform::RegRead32(addr::kBramA + 4 * static_cast<uint32_t>(k)) != expected[k]) at = k;
    }
    seen.results.push_back(static_cast<uint32_t>(at));
  }
  // A block transfer of big-endian words from bytes (an odd count: the
  // last word alone).
  std::vector<uint8_t> bytes(4 * 7);
  for (uint32_t k = 0; k < bytes.size(); ++k) bytes[k] = static_cast<uint8_t>(0x11 * k + 5);
  if (c.stuck_compare) fpga.Inject().stuck_low[addr::kBramA + 4 * 42] = 0x0100;
  if (runs) {
    platform::RegWriteBlockBe32(addr::kBramA + 4 * 40, bytes.data(), 7);
  } else {
    for (uint32_t k = 0; k < 7; ++k)
      platform::RegWrite32(addr::kBramA + 4 * (40 + k), byteorder::LoadBe32(bytes.data() + 4 * k));
  }
  for (uint32_t k = 0; k < 47; ++k) seen.bram.push_back(fpga.BramWord(0x10000 + 4 * k));

  for (unsigned n = 0; n < 4; ++n) {
    for (unsigned d = 0; d < c.dies; ++d) {
      NandChip& chip = programmer->Chip(n, d);
      seen.pages.push_back(chip.PageBytes(1, 1));
      seen.clocks.push_back(chip.Clock());
      seen.warnings += chip.WarningsText();
    }
    seen.latches.push_back(platform::RegRead16(addr::SelectorAddr(13 + n)));
  }
  seen.bus_reads = Bus::Instance().ReadCount();
  seen.bus_writes = Bus::Instance().WriteCount();
  seen.gang_reads = fpga.GangReads();
  seen.gang_writes = fpga.GangWrites();
  EXPECT_TRUE(fpga.Faults().empty());
  programmer.reset();
  Bus::Instance().Clear();
  return seen;
}

TEST(BusRuns, EachRunActsAsTheAccessesItStandsFor) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const Seen run = RunScenario(c, true);
    const Seen loop = RunScenario(c, false);
    EXPECT_EQ(run.pages, loop.pages);
    EXPECT_EQ(run.clocks, loop.clocks);
    EXPECT_EQ(run.warnings, loop.warnings);
    EXPECT_EQ(run.latches, loop.latches);
    EXPECT_EQ(run.results, loop.results);
    EXPECT_EQ(run.bram, loop.bram);
    EXPECT_EQ(run.bus_reads, loop.bus_reads);
    EXPECT_EQ(run.bus_writes, loop.bus_writes);
    EXPECT_EQ(run.gang_reads, loop.gang_reads);
    EXPECT_EQ(run.gang_writes, loop.gang_writes);
    // The scenario shows something: DUT 2's page differs where compared.
    if (c.mask == 0 && !c.per_socket && (c.enabled & 0x4) != 0) {
      EXPECT_NE(0u, run.results[0] & 0x4);
    }
    // The block compares stop at the word that differs (the stuck bit's
    // word first when there is one), or reach the end.
    EXPECT_EQ(c.stuck_compare ? 7u : 21u, run.results[2]);
    EXPECT_EQ(c.stuck_compare ? 7u : 20u, run.results[3]);
  }
}

}  // namespace
}  // namespace sim
