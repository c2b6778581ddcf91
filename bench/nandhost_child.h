// What the nandhost benchmarks share: an image file of the device's page
// shape, and a nandhost run in a child process (nandhost::Main, as the
// program runs it), so that each run starts from a fresh process and its
// peak resident size is the kernel's accounting of that child.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "nandhost.h"

namespace nandhost_bench {

constexpr uint64_t kPageBytes = 4224;
constexpr uint64_t kMainBytes = 4096;
constexpr uint64_t kPagesPerBlock = 64;
constexpr uint64_t kBlockBytes = kPagesPerBlock * kPageBytes;
constexpr uint32_t kDeviceBlocks = 2048;

// An image of `blocks` blocks in TMPDIR (or /tmp): main areas of a
// pseudo-random pattern, spare areas erased. Empty when it cannot be
// written.
inline std::string WriteImage(const std::string& name, uint32_t blocks) {
  const char* base = std::getenv("TMPDIR");
  const std::string path = std::string(base != nullptr ? base : "/tmp") + "/" + name;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return "";
  std::vector<unsigned char> page(kPageBytes, 0xFF);
  uint32_t x = 1;
  bool ok = true;
  for (uint64_t p = 0; p < blocks * kPagesPerBlock && ok; ++p) {
    for (uint64_t i = 0; i < kMainBytes; ++i) {
      x ^= x << 13;
      x ^= x >> 17;
      x ^= x << 5;
      page[i] = static_cast<unsigned char>(x);
    }
    ok = std::fwrite(page.data(), 1, page.size(), f) == page.size();
  }
  if (std::fclose(f) != 0 || !ok) {
    std::remove(path.c_str());
    return "";
  }
  return path;
}

struct ChildRun {
  int status = -1;     // exit status, -1 when it did not exit
  double seconds = 0;  // wall time
  double peakMiB = 0;  // the child's peak resident size
};

// Runs nandhost with `args` (the program name first) in a child.
inline ChildRun RunNandhost(const std::vector<std::string>& args) {
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  argv.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) _exit(nandhost::Main(static_cast<int>(args.size()), argv.data()));
  int wstatus = 0;
  rusage usage{};
  wait4(pid, &wstatus, 0, &usage);
  ChildRun run;
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  run.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
  return run;
}

}  // namespace nandhost_bench
