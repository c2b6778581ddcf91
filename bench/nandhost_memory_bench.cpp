// nandhost programming a full-device image (2048 blocks) into four sockets
// with the None scheme, so that every block of every socket holds data: the
// wall time and the peak memory of the run.
//
// The four sockets hold the same pages, which the simulated chips share:
// the run may take 1.3 times the image plus 64 MiB. (Before the chips
// shared their pages it took 4.05 times the image: 2137 MiB for 528 MiB.)
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <string>

#include "bench/bench_goal.h"
#include "bench/nandhost_child.h"

namespace {

using nandhost_bench::kBlockBytes;
using nandhost_bench::kDeviceBlocks;

void BM_NandhostFullImagePeakMemory(benchmark::State& state) {
  const std::string image = nandhost_bench::WriteImage("nandhost-memory-bench.bin", kDeviceBlocks);
  if (image.empty()) {
    state.SkipWithError("cannot write the image");
    return;
  }
  int status = -1;
  for (auto _ : state) {
    status = nandhost_bench::RunNandhost({"nandhost", "--image", image, "--scheme", "0", "--quiet", "program"})
                 .status;
  }
  std::remove(image.c_str());
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  const double imageMiB = static_cast<double>(kBlockBytes) * kDeviceBlocks / (1024.0 * 1024.0);
  const double peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
  const double limitMiB = 1.3 * imageMiB + 64.0;
  state.counters["peak_MiB"] = peakMiB;
  state.counters["limit_MiB"] = limitMiB;
  benchgoal::ReportGoal("nandhost full-image program: peak memory / image size", peakMiB / imageMiB, "x",
                        limitMiB / imageMiB, false);
  if (status != 0) state.SkipWithError(("nandhost exited with " + std::to_string(status)).c_str());
}

BENCHMARK(BM_NandhostFullImagePeakMemory)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
