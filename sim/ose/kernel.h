// The operating-system stand-in: processes are threads with a signal queue
// each; the calls of include/platform/ose.h act on the calling thread's
// process. A thread that the kernel did not start (a test's own thread,
// nandhost's main thread) becomes a process of its own on its first call,
// so that it can send, receive and be a sender.
//
// Time: one system tick is one millisecond of the simulated system clock;
// `delay` advances that clock instead of sleeping.
//
// Debug output (`dbgprintf`, `dbgwrite`) is kept in a capture that tests
// read, and copied to stderr when asked (or when NANDALG_DEBUG_STDERR is
// set in the environment).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/ose.h"

namespace sim::ose {

// Thrown out of a stopped process's blocking call; the kernel's thread
// wrapper catches it, so module code never sees it end a process.
struct ProcessStopped {};

struct ProcessInfo {
  PROCESS pid;
  std::string name;
  OSPRIORITY priority;
  uint32_t stackSize;
  bool started;  // started by the kernel (not an adopted thread)
  bool running;
};

// Starts a process that runs `entry` in its own thread.
PROCESS CreateProcess(const std::string& name, OSPRIORITY priority, uint32_t stackSize,
                      std::function<void()> entry);

// Stops a started process (its blocking call ends) and waits for its
// thread to end. Unknown or adopted processes are ignored.
void StopAndJoin(PROCESS pid);

// The load module's start-up: runs lm_alg_main as the module's main
// process, named and sized as the module's configuration says (identity
// name, priority 20, 0x1000-byte stack). Returns its process.
PROCESS LoadModuleStart();
// Stops the main process again (as an unload does).
void LoadModuleStop();
PROCESS LoadModuleProcess();

// The calling thread's process.
PROCESS CurrentProcess();
std::vector<ProcessInfo> Processes();

// Signals queued for a process and buffers not yet freed.
size_t QueuedSignals(PROCESS pid);
size_t OutstandingBuffers();

// Simulated ticks spent in `delay` since the last reset.
uint64_t DelayedTicks();

// Debug output capture.
std::string DebugOutput();
std::vector<std::string> DebugLines();
void DebugClear();
void DebugToStderr(bool on);

// Stops and joins every started process, drops queued signals, clears the
// capture and the counters. Adopted threads keep their process ids.
void Reset();

}  // namespace sim::ose
