// nandhost programming a full-device image (2048 blocks) into four sockets
// with the None scheme, so that every block of every socket holds data: the
// wall time and the peak memory of the run, against what the run may take
// (four times the image, the four devices' contents, plus 64 MiB).
//
// The run is a child process (nandhost::Main, as the program runs it); its
// peak resident size comes from the kernel's accounting of children.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "nandhost.h"

namespace {

constexpr uint64_t kPageBytes = 4224;
constexpr uint64_t kMainBytes = 4096;
constexpr uint64_t kImageBytes = 2048ull * 64 * kPageBytes;

// A full image: main areas of a pseudo-random pattern, spare areas erased.
std::string WriteImage() {
  const char* base = std::getenv("TMPDIR");
  const std::string path = std::string(base != nullptr ? base : "/tmp") + "/nandhost-memory-bench.bin";
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return "";
  std::vector<unsigned char> page(kPageBytes, 0xFF);
  uint32_t x = 1;
  for (uint64_t p = 0; p < kImageBytes / kPageBytes; ++p) {
    for (uint64_t i = 0; i < kMainBytes; ++i) {
      x ^= x << 13;
      x ^= x >> 17;
      x ^= x << 5;
      page[i] = static_cast<unsigned char>(x);
    }
    std::fwrite(page.data(), 1, page.size(), f);
  }
  std::fclose(f);
  return path;
}

void BM_NandhostFullImagePeakMemory(benchmark::State& state) {
  const std::string image = WriteImage();
  if (image.empty()) {
    state.SkipWithError("cannot write the image");
    return;
  }
  int status = -1;
  for (auto _ : state) {
    const pid_t pid = fork();
    if (pid == 0) {
      const char* argv[] = {"nandhost", "--image", image.c_str(), "--scheme", "0", "--quiet", "program"};
      _exit(nandhost::Main(7, argv));
    }
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  }
  std::remove(image.c_str());
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  const double peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
  const double limitMiB = 4.0 * static_cast<double>(kImageBytes) / (1024.0 * 1024.0) + 64.0;
  state.counters["peak_MiB"] = peakMiB;
  state.counters["limit_MiB"] = limitMiB;
  if (status != 0) state.SkipWithError(("nandhost exited with " + std::to_string(status)).c_str());
  else if (peakMiB > limitMiB) state.SkipWithError("peak memory above the limit");
}

BENCHMARK(BM_NandhostFullImagePeakMemory)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
