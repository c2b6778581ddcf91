// Program, verify and read of an image into four sockets on both paths of
// the engine: pages per second, and register accesses per page against the
// least the bus needs for a page.
//
// The least per page is counted as one access per bus item: on the
// processor path one command, five address cycles, the page's units, the
// confirm and one status read; on the state-machine path the five address
// words, the page's block-RAM copy (32-bit words), the start and one status
// read. Verify and read count the same with the read command and its
// confirm in place of program and confirm; a bus compare of a unit takes
// two accesses (the expected unit, the read).
//
// Arguments: path (0 processor, 1 state machine) and image blocks.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "LM_Phapi.h"
#include "TWAlgorithm.h"
#include "sim/hw/bus.h"
#include "sim/hw/processor.h"
#include "sim/nand_programmer.h"
#include "sim/ose/kernel.h"
#include "stdnand/StdNand.h"
#include "tests/support/platform_reset.h"
#include "tests/support/small_device.h"

namespace {

constexpr uint32_t kSpareBlocks = 8;

enum class Op { kProgram, kVerify, kRead };

// The simulated programmer with four chips of the device's page shape and
// an engine built for it, powered up.
class Rig {
 public:
  Rig(bool stateMachine, uint32_t imageBlocks) : blocks_(imageBlocks + kSpareBlocks) {
    testsupport::ResetModuleAndPlatform();
    StdNand::ResetModuleStatics();

    const sim::NandSetup setup = DeviceSetup(stateMachine);
    nand_ = std::make_unique<sim::NandProgrammer>(setup);
    host().SetJobMask(0xF);
    host().SetFeature("Bad block handling type", 1);
    LM_Phapi::LMRegisterAPI(&host());
    BuildRecords(setup.chip.geometry);

    // The driver's self-tests are not what is measured: initialise on a
    // standard controller, then switch to the accelerated one.
    if (stateMachine) testsupport::UseStandardController(nand_->Fpga());
    engine_ = StdNand::CreateObj(&parms_, pins_.data(), sectors_.data(), &params_, 0, 0, 0, 0, 0,
                                 false);
    engine_->ProgApiPtrSet(&host());
    engine_->Initialize();
    if (stateMachine) {
      nand_->Fpga().SetVersion(setup.fpga_version, setup.fpga_revision);
      engine_->m_nandapi_p->m_fpgaVersion = setup.fpga_version;
      engine_->m_nandapi_p->m_fpgaRevision = setup.fpga_revision;
      engine_->m_nandapi_p->m_speedUp = true;
    }
    engine_->PowerUp();

    pageBytes_ = setup.chip.geometry.PageBytes();
    pagesPerBlock_ = setup.chip.geometry.pages_per_block;
    std::vector<uint8_t> image(static_cast<size_t>(imageBlocks) * pagesPerBlock_ * pageBytes_);
    uint32_t x = 1;
    for (size_t i = 0; i < image.size(); ++i) {
      const size_t inPage = i % pageBytes_;
      if (inPage >= setup.chip.geometry.main_units * 2u) {
        image[i] = 0xFF;
        continue;
      }
      x ^= x << 13;
      x ^= x >> 17;
      x ^= x << 5;
      image[i] = static_cast<uint8_t>(x);
    }
    host().SetImage(std::move(image));
    imageBlocks_ = imageBlocks;
  }

  ~Rig() {
    engine_->PowerDown();
    TWAlgorithm::AlgorithmDestruct(engine_);
    LM_Phapi::ModuleReset();
    nand_.reset();
    sim::Bus::Instance().Clear();
  }

  sim::SimHost& host() { return nand_->Host(); }
  StdNand& engine() { return *engine_; }
  uint32_t Pages() const { return imageBlocks_ * pagesPerBlock_; }
  uint32_t PageBytes() const { return pageBytes_; }

  int Run(Op op) {
    const uint32_t bytes = imageBlocks_ * pagesPerBlock_ * pageBytes_;
    ImagePageInfo w = host().Window(0, bytes, 0, imageBlocks_);
    if (op == Op::kProgram) return engine_->Program(w);
    if (op == Op::kVerify) return engine_->Verify(w);
    readBack_.assign(bytes, 0);
    ImagePageInfo r{reinterpret_cast<uintptr_t>(readBack_.data()),
                    reinterpret_cast<uintptr_t>(readBack_.data()) + bytes - 1, 0, 0, imageBlocks_};
    return engine_->Read(r);
  }

 private:
  // The device's full blocks of 64 pages, as many as the run needs; the
  // processor path runs on the standard controller.
  sim::NandSetup DeviceSetup(bool stateMachine) const {
    testsupport::SmallDevice device;
    device.PagesPerBlock(64).Blocks(blocks_);
    if (!stateMachine) device.StandardController();
    return device.Setup();
  }

  void BuildRecords(const sim::NandGeometry& g) {
    parms_.m_devCount = 1;
    parms_.m_algoNumber = 2181;
    parms_.m_mfgId[0] = 0x64;
    parms_.m_mfgId[3] = 0xEC;
    parms_.m_deviceId = 0x00BC;
    parms_.m_DataWidth = 16;
    parms_.m_devSize = g.blocks * g.pages_per_block * g.PageUnits();
    parms_.m_numSectors = g.blocks;
    parms_.m_pinCount = 153;
    parms_.m_vccSetting[0] = 180;
    parms_.m_vccSetting[1] = 800;
    parms_.m_vccSetting[2] = 160;
    parms_.m_eraseTimeout = 3000;
    parms_.m_progTimeout = 5000;
    parms_.m_bbMarkSpec = 0x8000;
    parms_.m_apiFlags = 0x1;
    pins_.assign(153, DEVPINS{});
    for (DEVPINS& pin : pins_) pin.m_pinName = 0x1F;
    for (uint32_t b = 0; b < g.blocks; ++b) {
      const uint32_t units = g.pages_per_block * g.PageUnits();
      sectors_.push_back(DEVSECTORS{});
      sectors_.back().m_first = b * units;
      sectors_.back().m_last = (b + 1) * units - 1;
    }
    params_.devBlocks = g.blocks;
    params_.imageBlocks = g.blocks;
    params_.pagesPerBlock = g.pages_per_block;
    params_.blkBadMax = kSpareBlocks;
    params_.pageMainWords = g.main_units;
    params_.pageSpareWords = g.spare_units;
    params_.aleStyle = g.addr_style;
    params_.progTimeout = 70;
    params_.resetTimeout = 5000;
    params_.ctrlPins[0] = 10;
    params_.ctrlPins[1] = 9;
    params_.ctrlPins[2] = 190;
    params_.ctrlPins[3] = 189;
    params_.pinCE = 8;
  }

  uint32_t blocks_;
  uint32_t imageBlocks_ = 0;
  uint32_t pageBytes_ = 0;
  uint32_t pagesPerBlock_ = 0;
  std::unique_ptr<sim::NandProgrammer> nand_;
  StdNand* engine_ = nullptr;
  DEVPARMS parms_{};
  std::vector<DEVPINS> pins_;
  std::vector<DEVSECTORS> sectors_;
  StdNandParamsPins params_{};
  std::vector<uint8_t> readBack_;
};

// Least accesses per page for a path (see the head of the file). A bus
// compare of a unit takes two accesses: the expected unit and the read.
double LeastPerPage(Op op, bool stateMachine, uint32_t pageBytes) {
  if (stateMachine) return 5 + (pageBytes + 3) / 4 + 1 + 1;
  const uint32_t units = pageBytes / 2;
  return 1 + 5 + 1 + 1 + (op == Op::kVerify ? 2 * units : units);
}

void RunOp(benchmark::State& state, Op op) {
  const bool stateMachine = state.range(0) != 0;
  const uint32_t blocks = static_cast<uint32_t>(state.range(1));
  // Read goes the processor path on both controllers.
  const bool smCount = stateMachine && op != Op::kRead;
  uint64_t accesses = 0;
  uint64_t pages = 0;
  int result = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Rig rig(stateMachine, blocks);
    if (op != Op::kProgram) result |= rig.Run(Op::kProgram);
    sim::Bus::Instance().ResetCounts();
    state.ResumeTiming();
    result |= rig.Run(op);
    state.PauseTiming();
    accesses += sim::Bus::Instance().ReadCount() + sim::Bus::Instance().WriteCount();
    pages += rig.Pages();
    state.counters["least_per_page"] = LeastPerPage(op, smCount, rig.PageBytes());
    state.ResumeTiming();
  }
  if (result != 0) state.SkipWithError("operation failed");
  state.counters["pages_per_s"] = benchmark::Counter(static_cast<double>(pages), benchmark::Counter::kIsRate);
  state.counters["accesses_per_page"] = static_cast<double>(accesses) / static_cast<double>(pages);
}

void BM_Program(benchmark::State& state) { RunOp(state, Op::kProgram); }
void BM_Verify(benchmark::State& state) { RunOp(state, Op::kVerify); }
void BM_Read(benchmark::State& state) { RunOp(state, Op::kRead); }

void Args(benchmark::internal::Benchmark* b) {
  b->ArgNames({"sm", "blocks"})->Args({0, 256})->Args({1, 256})->Unit(benchmark::kSecond)->Iterations(1);
}

BENCHMARK(BM_Program)->Apply(Args);
BENCHMARK(BM_Verify)->Apply(Args);
BENCHMARK(BM_Read)->Apply(Args);

}  // namespace

BENCHMARK_MAIN();
