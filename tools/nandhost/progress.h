// Progress lines on stderr for operations that run longer than a second.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace nandhost {

class Progress {
 public:
  // Silent when `enabled` is false (--quiet).
  explicit Progress(bool enabled);
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  void Start(const std::string& op);
  // What the operation is doing now, shown in the next line.
  void Detail(const std::string& detail);
  // Ends the operation; one closing line when it ran longer than a second.
  void Stop(int result);

 private:
  void Loop();

  using Clock = std::chrono::steady_clock;
  const bool enabled_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool quit_ = false;
  bool running_ = false;
  std::string op_;
  std::string detail_;
  Clock::time_point started_;
  Clock::time_point printed_;
  std::thread thread_;
};

}  // namespace nandhost
