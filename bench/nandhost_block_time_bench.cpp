// nandhost programming and verifying a full-device image (2048 blocks of
// random main areas) into four sockets with the None scheme, on the
// standard and on the accelerated controller, held against the work that
// no simulator of it can skip, timed in the same process just before each
// run (the floor):
//
//   - read the image twice (once to program, once to verify), a window of
//     16 blocks at a time as nandhost does;
//   - store each page once (the four sockets may share it), into memory
//     touched for the first time inside the timed part, as the chips'
//     store is;
//   - compare each page once per socket.
//
// The figures are the run's wall time over the floor's, at most 8 on the
// standard controller and 3 on the accelerated one, and the run's peak
// memory over the image's size, at most 1.1 (the chips' pages are the
// image, once).
//
// And the blank check of the two-partition scheme (ID 203) with a 2-block
// image, which covers about 2,000 blocks of its user range: the whole run
// (start-up and power-up included) against 1 s; it took 8.7 s before.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_goal.h"
#include "bench/nandhost_child.h"

namespace {

using nandhost_bench::kBlockBytes;
using nandhost_bench::kDeviceBlocks;
using nandhost_bench::kPageBytes;

constexpr uint32_t kWindowBlocks = 16;
constexpr unsigned kSockets = 4;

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

// Reads the image a window at a time and hands each window to `use`
// (window bytes, their offset in the image). False when the file cannot
// be read whole.
template <typename Use>
bool ForEachWindow(const std::string& path, std::vector<uint8_t>& window, Use use) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  bool ok = true;
  for (uint64_t offset = 0; offset < kBlockBytes * kDeviceBlocks && ok; offset += window.size()) {
    ok = std::fread(window.data(), 1, window.size(), f) == window.size();
    if (ok) use(window.data(), offset);
  }
  std::fclose(f);
  return ok;
}

// The floor's wall time in seconds, or a negative value when the image
// cannot be read.
double FloorSeconds(const std::string& path) {
  const uint64_t imageBytes = kBlockBytes * kDeviceBlocks;
  std::vector<uint8_t> window(kBlockBytes * kWindowBlocks);
  const auto start = std::chrono::steady_clock::now();
  // Untouched until the first pass stores into it.
  auto* store = static_cast<uint8_t*>(std::malloc(imageBytes));
  if (store == nullptr) return -1;
  bool ok = ForEachWindow(path, window, [&](const uint8_t* bytes, uint64_t offset) {
    for (uint64_t p = 0; p < window.size(); p += kPageBytes)
      std::memcpy(store + offset + p, bytes + p, kPageBytes);
  });
  uint64_t differing = 0;
  ok = ok && ForEachWindow(path, window, [&](const uint8_t* bytes, uint64_t offset) {
         for (uint64_t p = 0; p < window.size(); p += kPageBytes)
           for (unsigned s = 0; s < kSockets; ++s)
             differing += std::memcmp(store + offset + p, bytes + p, kPageBytes) != 0;
       });
  benchmark::DoNotOptimize(differing);
  std::free(store);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return ok && differing == 0 ? seconds : -1;
}

struct Controller {
  const char* fpga;
  const char* figure;
  double goal;  // run time over the floor's
};

const Controller kControllers[] = {
    {"standard", "nandhost program+verify / floor, standard controller", 8.0},
    {"accel", "nandhost program+verify / floor, accelerated controller", 3.0},
};

constexpr double kPeakGoal = 1.1;  // peak memory over the image's size

// Argument: index into kControllers.
void BM_NandhostProgramVerifyOverFloor(benchmark::State& state) {
  const Controller& c = kControllers[state.range(0)];
  const std::string& image = FullImage::Path();
  if (image.empty()) {
    state.SkipWithError("cannot write the image");
    return;
  }
  nandhost_bench::ChildRun run;
  double floor = 0;
  for (auto _ : state) {
    floor = FloorSeconds(image);
    run = nandhost_bench::RunNandhost(
        {"nandhost", "--image", image, "--scheme", "0", "--fpga", c.fpga, "--quiet", "program", "verify"});
  }
  if (floor <= 0) {
    state.SkipWithError("cannot read the image back");
    return;
  }
  const double imageMiB = static_cast<double>(kBlockBytes) * kDeviceBlocks / (1024.0 * 1024.0);
  state.counters["floor_s"] = floor;
  state.counters["run_s"] = run.seconds;
  state.counters["ratio"] = run.seconds / floor;
  state.counters["peak_MiB"] = run.peakMiB;
  benchgoal::ReportGoal(c.figure, run.seconds / floor, "x", c.goal, false);
  benchgoal::ReportGoal(std::string("nandhost program+verify peak memory / image, ") + c.fpga,
                        run.peakMiB / imageMiB, "x", kPeakGoal, false);
  if (run.status != 0) state.SkipWithError(("nandhost exited with " + std::to_string(run.status)).c_str());
}

BENCHMARK(BM_NandhostProgramVerifyOverFloor)->Arg(0)->Arg(1)->Unit(benchmark::kSecond)->Iterations(1);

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
