// Throughput of the shared spare-area Hamming generators on 512-byte blocks.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "bbm/ecc/EccGen.h"

namespace {

std::vector<unsigned char> Blocks() {
  // 64 different blocks, so the data are not all in one cache line set.
  std::vector<unsigned char> data(64 * 512);
  std::mt19937 rng(7);
  for (auto& b : data) b = static_cast<unsigned char>(rng());
  return data;
}

void BM_EccGen3(benchmark::State& state) {
  const bool invert = state.range(0) != 0;
  const std::vector<unsigned char> data = Blocks();
  size_t at = 0;
  for (auto _ : state) {
    EccGen3(data.data() + at, invert);
    benchmark::DoNotOptimize(ecc_gen);
    benchmark::ClobberMemory();
    at = (at + 512) % data.size();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 512);
}
BENCHMARK(BM_EccGen3)->Arg(0)->Arg(1)->ArgName("invert");

void BM_MakeEcc512(benchmark::State& state) {
  const std::vector<unsigned char> data = Blocks();
  size_t at = 0;
  for (auto _ : state) {
    make_ecc_512(data.data() + at);
    benchmark::DoNotOptimize(ecc_gen);
    benchmark::ClobberMemory();
    at = (at + 512) % data.size();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 512);
}
BENCHMARK(BM_MakeEcc512);

}  // namespace

BENCHMARK_MAIN();
