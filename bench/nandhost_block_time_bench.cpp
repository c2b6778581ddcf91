// nandhost erasing, blank-checking, programming and verifying a full-device
// image (2048 blocks) into four sockets with the None scheme: the wall time
// of the run per block, on the standard and on the accelerated controller.
// The goal is half of what a run took before the simulated bus was made
// lean, 23 ms per block on the standard controller and 18 ms on the
// accelerated one; this benchmark measured 24.6 and 20.7 ms on that code
// (on a busy machine).
//
// And the blank check of the two-partition scheme (ID 203) with a 2-block
// image, which covers about 2,000 blocks of its user range: the whole run
// (start-up and power-up included) against 1 s; it took 8.7 s before.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "bench/bench_goal.h"
#include "bench/nandhost_child.h"

namespace {

using nandhost_bench::kDeviceBlocks;

// The full-device image, written once for both controllers.
class FullImage {
 public:
  static const std::string& Path() {
    static FullImage image;
    return image.path_;
  }
  ~FullImage() {
    if (!path_.empty()) std::remove(path_.c_str());
  }

 private:
  FullImage() : path_(nandhost_bench::WriteImage("nandhost-block-time-bench.bin", kDeviceBlocks)) {}
  std::string path_;
};

struct Controller {
  const char* fpga;
  const char* figure;
  double goalMs;  // half of the time before
};

const Controller kControllers[] = {
    {"standard", "nandhost ms per block, standard controller", 23.0 / 2},
    {"accel", "nandhost ms per block, accelerated controller", 18.0 / 2},
};

// Argument: index into kControllers.
void BM_NandhostRunPerBlock(benchmark::State& state) {
  const Controller& c = kControllers[state.range(0)];
  const std::string& image = FullImage::Path();
  if (image.empty()) {
    state.SkipWithError("cannot write the image");
    return;
  }
  nandhost_bench::ChildRun run;
  for (auto _ : state) {
    run = nandhost_bench::RunNandhost({"nandhost", "--image", image, "--scheme", "0", "--fpga", c.fpga, "--quiet",
                                       "erase", "blank", "program", "verify"});
  }
  const double msPerBlock = run.seconds * 1000.0 / kDeviceBlocks;
  state.counters["ms_per_block"] = msPerBlock;
  benchgoal::ReportGoal(c.figure, msPerBlock, "ms", c.goalMs, false);
  if (run.status != 0) state.SkipWithError(("nandhost exited with " + std::to_string(run.status)).c_str());
}

BENCHMARK(BM_NandhostRunPerBlock)->Arg(0)->Arg(1)->Unit(benchmark::kSecond)->Iterations(1);

void BM_TwoPartitionSchemeBlankCheck(benchmark::State& state) {
  const std::string image = nandhost_bench::WriteImage("nandhost-phoenix-bench.bin", 2);
  if (image.empty()) {
    state.SkipWithError("cannot write the image");
    return;
  }
  nandhost_bench::ChildRun run;
  for (auto _ : state) {
    run = nandhost_bench::RunNandhost({"nandhost", "--image", image, "--scheme", "203", "--quiet", "blank"});
  }
  std::remove(image.c_str());
  state.counters["seconds"] = run.seconds;
  benchgoal::ReportGoal("scheme 203 blank check, 2-block image (whole run)", run.seconds, "s", 1.0, false);
  if (run.status != 0) state.SkipWithError(("nandhost exited with " + std::to_string(run.status)).c_str());
}

BENCHMARK(BM_TwoPartitionSchemeBlankCheck)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
