// The controller driver on the simulated programmer: for one page of
// 2048 + 64 words on four DUTs, the register accesses the driver makes and
// the wall time, through the processor-driven bus cycles and through the
// page state machine; and a full-device image programmed into four sockets
// by the state machine, with what the chips keep in memory for it.
//
// Counters: reg_reads / reg_writes / reg_accesses are accesses through the
// register seam per page; stored_pages and stored_MiB what the four chips
// hold after the full-device run (erased pages must cost nothing).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "LM_Phapi.h"
#include "nandapi/NANDHardwareAPI.h"
#include "sim/hw/address_map.h"
#include "sim/hw/bus.h"
#include "sim/hw/processor.h"
#include "sim/nand_programmer.h"
#include "sim/ose/kernel.h"
#include "tests/support/platform_reset.h"

namespace {

constexpr uint32_t kUnits = 2048 + 64;
constexpr uint32_t kPagesPerBlock = 64;
constexpr uint32_t kBlocks = 2048;

// The simulated programmer with the device's geometry in four sockets,
// powered and selected, and an initialised driver on the accelerated FPGA.
class Rig {
 public:
  Rig() {
    testsupport::ResetModuleAndPlatform();
    programmer_ = std::make_unique<sim::NandProgrammer>(sim::NandSetup());
    LM_Phapi::LMRegisterAPI(&programmer_->Host());
    api_ = NANDHardwareAPI::CreateObj();
    api_->Initialize(&programmer_->Host(), false);
    api_->SetFPGADefaults();
    const NAND_API_PARMS parms{kUnits, 5, 16, 0, true, 0};
    api_->SM_InitNandParameters(&parms);
    programmer_->Host().Supply1Set(180, 0);
    api_->InitPins(PIN_CE, PIN_WE, PIN_OE, PIN_A30, PIN_A29);
    api_->PinSet(PIN_CE, PIN_LOW);
  }
  ~Rig() {
    api_->DeleteObj();
    LM_Phapi::ModuleReset();
    programmer_.reset();
    sim::Bus::Instance().Clear();
  }

  NANDHardwareAPI& Api() { return *api_; }
  sim::NandProgrammer& Programmer() { return *programmer_; }

  void CompareMask(uint16_t mask) { *IoPtr<uint16_t>(sim::addr::kCompareMask) = mask; }

  // The state machine cleared and switched in, comparing every bit.
  void StateMachineOn() {
    api_->SM_Clear();
    api_->SM_SetSwitchMask();
    CompareMask(0);
  }

 private:
  std::unique_ptr<sim::NandProgrammer> programmer_;
  NANDHardwareAPI* api_ = nullptr;
};

// Page bytes as the image holds them: unit n is bytes 2n (upper) and 2n+1.
std::vector<uint8_t> PageBytes(uint32_t seed) {
  std::vector<uint8_t> bytes(2 * kUnits);
  for (uint32_t n = 0; n < kUnits; ++n) {
    const uint16_t w = static_cast<uint16_t>((n * 0x9E37u) ^ (seed * 0x3C5Au));
    bytes[2 * n] = static_cast<uint8_t>(w >> 8);
    bytes[2 * n + 1] = static_cast<uint8_t>(w);
  }
  return bytes;
}

std::vector<uint16_t> Words(const std::vector<uint8_t>& bytes) {
  std::vector<uint16_t> words(bytes.size() / 2);
  for (size_t n = 0; n < words.size(); ++n)
    words[n] = static_cast<uint16_t>(bytes[2 * n] << 8 | bytes[2 * n + 1]);
  return words;
}

void Command(NANDHardwareAPI& api, uint8_t command) {
  api.SetCLE(true);
  *api.m_GANG_DATA_REG = command;
  api.SetCLE(false);
}

// Column 0 and the row on every DUT, five cycles.
void Address(NANDHardwareAPI& api, uint32_t row) {
  for (unsigned cycle = 0; cycle < 5; ++cycle) {
    const uint16_t byte = cycle < 2 ? 0 : static_cast<uint16_t>((row >> (8 * (cycle - 2))) & 0xFF);
    const uint16_t bytes[4] = {byte, byte, byte, byte};
    api.AddrWriteSet(bytes);
  }
}

// Status until every DUT is ready: 0 when all are ready without failure.
uint16_t WaitReady(Rig& rig) {
  NANDHardwareAPI& api = rig.Api();
  Command(api, 0x70);
  *api.m_COMPARE_REG = 0x00C0;
  rig.CompareMask(static_cast<uint16_t>(~0x00C1u));
  uint16_t flags = 0;
  for (int poll = 0; poll < 1000; ++poll) {
    flags = *api.m_GANG_DATA_REG;
    if (flags == 0) break;
  }
  return flags;
}

// The slot words of a row, the same on every DUT.
void SlotWords(uint32_t row, uint32_t words[5]) {
  words[0] = 0;
  words[1] = 0;
  for (unsigned k = 0; k < 3; ++k) words[2 + k] = ((row >> (8 * k)) & 0xFFu) * 0x01010101u;
}

// A page's slot words and data into one half of the block RAM.
void LoadSlot(NANDHardwareAPI& api, const uint32_t words[5], bool second,
              const std::vector<uint8_t>& bytes) {
  api.SM_SetNandAddr(words, second);
  api.CopyData2BRAM(bytes.data(), second, static_cast<uint32_t>(bytes.size()));
}

// Register accesses of the timed iterations, reported per iteration.
class Accesses {
 public:
  void Begin() { sim::Bus::Instance().ResetCounts(); }
  void End() {
    reads_ += sim::Bus::Instance().ReadCount();
    writes_ += sim::Bus::Instance().WriteCount();
  }
  void Report(benchmark::State& state) const {
    const auto avg = benchmark::Counter::kAvgIterations;
    state.counters["reg_reads"] = benchmark::Counter(static_cast<double>(reads_), avg);
    state.counters["reg_writes"] = benchmark::Counter(static_cast<double>(writes_), avg);
    state.counters["reg_accesses"] = benchmark::Counter(static_cast<double>(reads_ + writes_), avg);
  }

 private:
  uint64_t reads_ = 0;
  uint64_t writes_ = 0;
};

// Program: command, address, 2112 data cycles, confirm, status polls.
void BM_ProcessorPathProgramPage(benchmark::State& state) {
  Rig rig;
  NANDHardwareAPI& api = rig.Api();
  const std::vector<uint16_t> page = Words(PageBytes(1));
  Accesses accesses;
  for (auto _ : state) {
    accesses.Begin();
    Command(api, 0x80);
    Address(api, 5);
    api.DataWriteBuff16(page.data(), kUnits);
    Command(api, 0x10);
    benchmark::DoNotOptimize(WaitReady(rig));
    accesses.End();
  }
  accesses.Report(state);
}
BENCHMARK(BM_ProcessorPathProgramPage)->Unit(benchmark::kMicrosecond);

// Verify: read command, wait, 2112 read-compare cycles with bit counting.
void BM_ProcessorPathVerifyPage(benchmark::State& state) {
  Rig rig;
  NANDHardwareAPI& api = rig.Api();
  const std::vector<uint16_t> page = Words(PageBytes(2));
  Command(api, 0x80);
  Address(api, 6);
  api.DataWriteBuff16(page.data(), kUnits);
  Command(api, 0x10);
  WaitReady(rig);
  Accesses accesses;
  for (auto _ : state) {
    accesses.Begin();
    Command(api, 0x00);
    Address(api, 6);
    Command(api, 0x30);
    WaitReady(rig);
    Command(api, 0x00);
    rig.CompareMask(0);
    uint32_t results[4] = {0, 0, 0, 0};
    if (api.DataCompareBuff16(page.data(), kUnits, 0, results) != 0)
      state.SkipWithError("verify found a difference");
    accesses.End();
  }
  accesses.Report(state);
}
BENCHMARK(BM_ProcessorPathVerifyPage)->Unit(benchmark::kMicrosecond);

// Program by the state machine: slot, page buffer, command, result.
void BM_StateMachineProgramPage(benchmark::State& state) {
  Rig rig;
  NANDHardwareAPI& api = rig.Api();
  const std::vector<uint8_t> page = PageBytes(3);
  rig.StateMachineOn();
  uint32_t words[5];
  SlotWords(7, words);
  Accesses accesses;
  bool second = false;
  for (auto _ : state) {
    accesses.Begin();
    LoadSlot(api, words, second, page);
    api.SM_DataWriteBuff8(kUnits, second);
    if (api.SM_ProgData_GetResult() != 0) state.SkipWithError("program failed");
    accesses.End();
    second = !second;
  }
  api.SM_ResetSwitchMask();
  accesses.Report(state);
}
BENCHMARK(BM_StateMachineProgramPage)->Unit(benchmark::kMicrosecond);

// Compare by the state machine against the page in the buffer.
void BM_StateMachineVerifyPage(benchmark::State& state) {
  Rig rig;
  NANDHardwareAPI& api = rig.Api();
  const std::vector<uint8_t> page = PageBytes(4);
  rig.StateMachineOn();
  uint32_t words[5];
  SlotWords(8, words);
  LoadSlot(api, words, false, page);
  api.SM_DataWriteBuff8(kUnits, false);
  api.SM_ProgData_GetResult();
  Accesses accesses;
  for (auto _ : state) {
    accesses.Begin();
    LoadSlot(api, words, false, page);
    api.SM_DataCompareBuff8(kUnits, false, true);
    if (api.SM_VerData_GetResult() != 0) state.SkipWithError("compare found a difference");
    accesses.End();
  }
  api.SM_ResetSwitchMask();
  accesses.Report(state);
}
BENCHMARK(BM_StateMachineVerifyPage)->Unit(benchmark::kMicrosecond);

// Every page of the device in four sockets, as an image whose first page
// of each block holds data and whose other pages are erased (0xFF): the
// chips must store the data pages only.
void BM_StateMachineFullDeviceImage(benchmark::State& state) {
  const std::vector<uint8_t> erased(2 * kUnits, 0xFF);
  for (auto _ : state) {
    Rig rig;
    NANDHardwareAPI& api = rig.Api();
    rig.StateMachineOn();
    bool second = false;
    bool started = false;
    for (uint32_t block = 0; block < kBlocks; ++block) {
      const std::vector<uint8_t> data = PageBytes(block + 1);
      for (uint32_t page = 0; page < kPagesPerBlock; ++page) {
        uint32_t words[5];
        SlotWords(block * kPagesPerBlock + page, words);
        LoadSlot(api, words, second, page == 0 ? data : erased);
        if (started && api.SM_ProgData_GetResult() != 0) state.SkipWithError("program failed");
        api.SM_DataWriteBuff8(kUnits, second);
        started = true;
        second = !second;
      }
    }
    if (api.SM_ProgData_GetResult() != 0) state.SkipWithError("program failed");
    api.SM_ResetSwitchMask();

    uint64_t stored = 0;
    for (unsigned n = 0; n < 4; ++n) {
      const sim::NandChip& chip = rig.Programmer().Chip(n);
      stored += chip.StoredPages();
      if (chip.WarningTotal() != 0) state.SkipWithError(chip.WarningsText().c_str());
      if (chip.ProgramCount(kBlocks - 1, kPagesPerBlock - 1) != 1)
        state.SkipWithError("the last page was not programmed");
    }
    if (stored != 4u * kBlocks) state.SkipWithError("erased pages were stored");
    state.counters["stored_pages"] = static_cast<double>(stored);
    state.counters["stored_MiB"] =
        static_cast<double>(stored) * 2 * kUnits / (1024.0 * 1024.0);
    state.counters["pages_programmed"] = 4.0 * kBlocks * kPagesPerBlock;
  }
}
BENCHMARK(BM_StateMachineFullDeviceImage)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
