// Throughput of the Hamming and CRC codes, one thread, in MB/s (10^6
// bytes per second). The 512-byte Hamming codes are held against their
// goal of 10000 MB/s; the others are shown as figures.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bbm/ecc/EccGen.h"
#include "bbm/ecc/crc.h"
#include "bbm/ecc/crc32.h"
#include "bbm/ecc/imx_hamming.h"
#include "bbm/ecc/monahans_ecc.h"
#include "bench/bench_goal.h"
#include "bench/code_throughput.h"

namespace {

constexpr double kHamming512GoalMBs = 10000;

// 64 different 512-byte blocks.
const std::vector<unsigned char>& Blocks() {
  static const std::vector<unsigned char> data = benchcode::RandomBlocks(64, 512, 7);
  return data;
}

// Runs `code` over successive blocks of `blockBytes` and reports its MB/s as
// `figure`, against the 512-byte Hamming goal when `goal` is set.
template <class Code>
void Throughput(benchmark::State& state, const std::string& figure, uint32_t blockBytes, bool goal,
                Code code) {
  const double mbs = benchcode::MeasureMBs(state, Blocks(), blockBytes, blockBytes, code);
  if (goal) {
    benchgoal::ReportGoal(figure, mbs, "MB/s", kHamming512GoalMBs, true);
  } else {
    benchgoal::ReportFigure(figure, mbs, "MB/s");
  }
}

void BM_EccGen3(benchmark::State& state) {
  const bool invert = state.range(0) != 0;
  Throughput(state, invert ? "EccGen3 inverted" : "EccGen3", 512, true,
             [&](const unsigned char* p) {
               EccGen3(p, invert);
               benchmark::DoNotOptimize(ecc_gen);
             });
}
BENCHMARK(BM_EccGen3)->Arg(0)->Arg(1)->ArgName("invert");

void BM_MakeEcc512(benchmark::State& state) {
  Throughput(state, "make_ecc_512", 512, true, [](const unsigned char* p) {
    make_ecc_512(p);
    benchmark::DoNotOptimize(ecc_gen);
  });
}
BENCHMARK(BM_MakeEcc512);

void BM_MakeEcc512byte(benchmark::State& state) {
  Throughput(state, "make_ecc_512byte", 512, true, [](const unsigned char* p) {
    benchmark::DoNotOptimize(make_ecc_512byte(p));
  });
}
BENCHMARK(BM_MakeEcc512byte);

void BM_MonahansSixByte(benchmark::State& state) {
  const auto wordSize = static_cast<unsigned char>(state.range(0));
  Throughput(state, "ECC_Monahans_6BYTE word size " + std::to_string(wordSize), 512, true,
             [&](const unsigned char* p) {
               unsigned char ecc[6];
               ECC_Monahans_6BYTE(p, ecc, wordSize);
               benchmark::DoNotOptimize(ecc);
             });
}
BENCHMARK(BM_MonahansSixByte)->Arg(1)->Arg(2)->ArgName("word_size");

void BM_MonahansTwoTimesThree(benchmark::State& state) {
  Throughput(state, "ECC_Monahans_2_3BByte", 512, true, [](const unsigned char* p) {
    unsigned char ecc[6];
    ECC_Monahans_2_3BByte(p, ecc);
    benchmark::DoNotOptimize(ecc);
  });
}
BENCHMARK(BM_MonahansTwoTimesThree);

void BM_Compute256(benchmark::State& state) {
  Throughput(state, "Compute256", 256, false, [](const unsigned char* p) {
    unsigned char code[3];
    Compute256(p, code);
    benchmark::DoNotOptimize(code);
  });
}
BENCHMARK(BM_Compute256);

void BM_MakeEcc3byte(benchmark::State& state) {
  Throughput(state, "make_ecc_3byte", 3, false,
             [](const unsigned char* p) { benchmark::DoNotOptimize(make_ecc_3byte(p)); });
}
BENCHMARK(BM_MakeEcc3byte);

// The table page's CRC over its 2040 bytes.
void BM_HccEffsCrc(benchmark::State& state) {
  Throughput(state, "HccEffsCrc", 2040, false,
             [](const unsigned char* p) { benchmark::DoNotOptimize(HccEffsCrc(p, 2040)); });
}
BENCHMARK(BM_HccEffsCrc);

// The configurable CRC's shift-left form, over 2048 bytes.
void BM_CrcShiftLeft(benchmark::State& state) {
  static const Crc crc(CrcModel{32, 0x04C11DB7u, 0xFFFFFFFFu, false, false, 0});
  Throughput(state, "Crc 32-bit, not reflected", 2048, false,
             [](const unsigned char* p) { benchmark::DoNotOptimize(crc.Compute(p, 2048)); });
}
BENCHMARK(BM_CrcShiftLeft);

}  // namespace

BENCHMARK_MAIN();
