// What the code benchmarks share: random input blocks, and the timed loop
// that runs a code over them in turn and gives its MB/s (10^6 data bytes
// per second).
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace benchcode {

// `count` blocks of `stride` pseudo-random bytes (mt19937 from `seed`), so
// that the data are not all in one cache line set.
inline std::vector<unsigned char> RandomBlocks(size_t count, size_t stride, uint32_t seed) {
  std::vector<unsigned char> d(count * stride);
  std::mt19937 rng(seed);
  for (auto& b : d) b = static_cast<unsigned char>(rng());
  return d;
}

// Runs code(block) over the blocks of `stride` bytes in `data` in turn,
// counts `bytes` data bytes per call and returns the MB/s of the loop.
template <class Code>
double MeasureMBs(benchmark::State& state, const std::vector<unsigned char>& data, size_t stride,
                  size_t bytes, Code code) {
  const size_t blocks = data.size() / stride;
  size_t at = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    code(data.data() + at * stride);
    benchmark::ClobberMemory();
    at = (at + 1) % blocks;
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double total = static_cast<double>(state.iterations()) * static_cast<double>(bytes);
  state.SetBytesProcessed(static_cast<int64_t>(total));
  return seconds > 0 ? total / seconds / 1e6 : 0;
}

}  // namespace benchcode
