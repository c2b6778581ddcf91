/*
 * Reports a long operation on stderr from a background thread while the caller only updates shared
 * state. Start, Detail and Stop change that state under one mutex, and Loop reads it under the
 * same mutex at each wake-up. Disabled, the object has no thread and prints nothing.
 */
#include "progress.h"

#include <cstdio>

namespace nandhost {

namespace {

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

}  // namespace

Progress::Progress(bool enabled) : enabled_(enabled) {
  if (enabled_) thread_ = std::thread([this] { Loop(); });
}

Progress::~Progress() {
  if (!enabled_) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    quit_ = true;
  }
  // Ends the wait in Loop early; the join must follow, since destroying a joinable std::thread
  // terminates the program.
  wake_.notify_all();
  thread_.join();
}

void Progress::Start(const std::string& op) {
  std::lock_guard<std::mutex> lock(mutex_);
  running_ = true;
  op_ = op;
  detail_.clear();
  // Setting printed_ too holds back the first progress line for a full second.
  started_ = printed_ = Clock::now();
}

void Progress::Detail(const std::string& detail) {
  std::lock_guard<std::mutex> lock(mutex_);
  detail_ = detail;
}

void Progress::Stop(int result) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!running_) return;
  running_ = false;
  const double took = Seconds(Clock::now() - started_);
  if (enabled_ && took > 1.0) std::fprintf(stderr, "nandhost: %s done: %d (%.1f s)\n", op_.c_str(), result, took);
}

void Progress::Loop() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!quit_) {
    wake_.wait_for(lock, std::chrono::milliseconds(200));
    if (!running_ || quit_) continue;
    const auto now = Clock::now();
    if (now - printed_ < std::chrono::seconds(1)) continue;
    printed_ = now;
    std::fprintf(stderr, "nandhost: %s%s%s (%.0f s)\n", op_.c_str(), detail_.empty() ? "" : ": ", detail_.c_str(),
                 Seconds(now - started_));
  }
}

}  // namespace nandhost
