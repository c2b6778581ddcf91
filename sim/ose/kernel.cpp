/*
 * Runs each created process as a std::thread and passes signals between processes as heap buffers
 * that change hands without copying. alloc registers a buffer, send queues it for the target and
 * wakes it, receive takes out the first wanted signal, and free_buf releases it. One lock covers
 * the process table, the queues and the buffer set, while a second covers the debug capture. A
 * stop is a flag that receive turns into a ProcessStopped exception, which unwinds the thread to
 * its wrapper.
 */
#include "sim/ose/kernel.h"

#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "AlgSignals.h"
#include "ModuleIdentity.h"
#include "sim/hw/processor.h"

namespace sim::ose {
namespace {

// Every signal buffer is preceded by this header.
struct alignas(16) BufferHeader {
  uint32_t magic;
  OSBUFSIZE size;
  PROCESS sender;
  PROCESS owner;
};
constexpr uint32_t kBufferMagic = 0x05E51617;

struct Process {
  PROCESS pid = 0;
  std::string name;
  OSPRIORITY priority = 0;
  uint32_t stackSize = 0;
  bool started = false;
  bool running = true;
  bool stopRequested = false;
  std::deque<union SIGNAL*> queue;
  std::condition_variable wake;
  std::thread thread;
};

struct Kernel {
  std::mutex mutex;
  std::map<PROCESS, std::shared_ptr<Process>> processes;
  std::set<BufferHeader*> buffers;
  // Numbering starts above 0 because tlsPid and loadModule use 0 for no process.
  PROCESS nextPid = 0x10001;
  PROCESS loadModule = 0;
  uint64_t delayedTicks = 0;
  std::mutex debugMutex;
  std::string debug;
  bool debugToStderr = std::getenv("NANDALG_DEBUG_STDERR") != nullptr;
};

Kernel& K() {
  static Kernel* kernel = new Kernel;  // lives for the whole program
  return *kernel;
}

thread_local PROCESS tlsPid = 0;

// Plain pointer arithmetic without a check: send and free_buf look the result up in the buffer set
// before they trust it.
BufferHeader* HeaderOf(union SIGNAL* sig) {
  return reinterpret_cast<BufferHeader*>(reinterpret_cast<unsigned char*>(sig) - sizeof(BufferHeader));
}

// The calling thread's process, adopted on first use. Caller holds the lock.
std::shared_ptr<Process> SelfLocked() {
  Kernel& k = K();
  // A thread whose process has been erased falls through and is adopted under a new pid. Adopted
  // entries keep started false, which is how StopAndJoin knows to leave them alone.
  if (tlsPid != 0) {
    auto it = k.processes.find(tlsPid);
    if (it != k.processes.end()) return it->second;
  }
  auto p = std::make_shared<Process>();
  p->pid = k.nextPid++;
  p->name = "adopted";
  tlsPid = p->pid;
  k.processes[p->pid] = p;
  return p;
}

// sigsel[0] is the count of numbers that follow: {2, 100, 205} accepts 100 and 205, while null or
// a count of 0 accepts any signal.
bool Selected(const SIGSELECT* sigsel, SIGSELECT signo) {
  if (sigsel == nullptr || sigsel[0] == 0) return true;
  for (SIGSELECT i = 1; i <= sigsel[0]; ++i) {
    if (sigsel[i] == signo) return true;
  }
  return false;
}

void Fault(const char* what) {
  std::fprintf(stderr, "ose stand-in: %s\n", what);
  std::abort();
}

void DebugAppend(const char* text, size_t length) {
  Kernel& k = K();
  std::lock_guard<std::mutex> lock(k.debugMutex);
  k.debug.append(text, length);
  if (k.debugToStderr) {
    std::fwrite(text, 1, length, stderr);
    std::fflush(stderr);
  }
}

}  // namespace

PROCESS CreateProcess(const std::string& name, OSPRIORITY priority, uint32_t stackSize,
                      std::function<void()> entry) {
  Kernel& k = K();
  auto p = std::make_shared<Process>();
  // Held until the thread object is stored, so that StopAndJoin, which finds the process under
  // this lock, sees a thread it can join.
  std::unique_lock<std::mutex> lock(k.mutex);
  p->pid = k.nextPid++;
  p->name = name;
  p->priority = priority;
  p->stackSize = stackSize;
  p->started = true;
  k.processes[p->pid] = p;
  const PROCESS pid = p->pid;
  p->thread = std::thread([pid, entry = std::move(entry)] {
    // Must come before entry runs; otherwise the first kernel call would adopt the thread as a
    // second process.
    tlsPid = pid;
    try {
      entry();
    } catch (const ProcessStopped&) {
    }
    std::lock_guard<std::mutex> guard(K().mutex);
    auto it = K().processes.find(pid);
    // The entry stays in the table after its thread ends, so Processes can still report it until
    // StopAndJoin erases it.
    if (it != K().processes.end()) it->second->running = false;
  });
  return pid;
}

void StopAndJoin(PROCESS pid) {
  Kernel& k = K();
  std::shared_ptr<Process> p;
  {
    std::lock_guard<std::mutex> lock(k.mutex);
    auto it = k.processes.find(pid);
    if (it == k.processes.end() || !it->second->started) return;
    p = it->second;
    p->stopRequested = true;
    p->wake.notify_all();
  }
  // Joined with the lock released, since the thread needs it to wake inside receive and to clear
  // its running flag. A process that does not call receive holds up this join until its entry
  // ends.
  if (p->thread.joinable() && p->thread.get_id() != std::this_thread::get_id()) p->thread.join();
  std::lock_guard<std::mutex> lock(k.mutex);
  // Signals still queued belong to the process and go with it. Buffers it had already received or
  // allocated stay in the buffer set and keep counting in OutstandingBuffers.
  for (union SIGNAL* sig : p->queue) {
    BufferHeader* h = HeaderOf(sig);
    k.buffers.erase(h);
    std::free(h);
  }
  p->queue.clear();
  k.processes.erase(pid);
  if (k.loadModule == pid) k.loadModule = 0;
}

PROCESS LoadModuleStart() {
  const PROCESS pid = CreateProcess(kModuleIdentity, 20, 0x1000, [] { lm_alg_main(); });
  std::lock_guard<std::mutex> lock(K().mutex);
  K().loadModule = pid;
  return pid;
}

void LoadModuleStop() {
  PROCESS pid;
  {
    std::lock_guard<std::mutex> lock(K().mutex);
    // The pid is copied out first because StopAndJoin takes the same lock, which is not recursive.
    pid = K().loadModule;
  }
  if (pid != 0) StopAndJoin(pid);
}

PROCESS LoadModuleProcess() {
  std::lock_guard<std::mutex> lock(K().mutex);
  return K().loadModule;
}

PROCESS CurrentProcess() {
  std::lock_guard<std::mutex> lock(K().mutex);
  return SelfLocked()->pid;
}

std::vector<ProcessInfo> Processes() {
  std::lock_guard<std::mutex> lock(K().mutex);
  std::vector<ProcessInfo> out;
  for (auto& [pid, p] : K().processes) {
    out.push_back({pid, p->name, p->priority, p->stackSize, p->started, p->running});
  }
  return out;
}

size_t QueuedSignals(PROCESS pid) {
  std::lock_guard<std::mutex> lock(K().mutex);
  auto it = K().processes.find(pid);
  return it == K().processes.end() ? 0 : it->second->queue.size();
}

size_t OutstandingBuffers() {
  std::lock_guard<std::mutex> lock(K().mutex);
  return K().buffers.size();
}

uint64_t DelayedTicks() {
  std::lock_guard<std::mutex> lock(K().mutex);
  return K().delayedTicks;
}

std::string DebugOutput() {
  std::lock_guard<std::mutex> lock(K().debugMutex);
  return K().debug;
}

std::vector<std::string> DebugLines() {
  const std::string text = DebugOutput();
  std::vector<std::string> lines;
  size_t start = 0;
  // "a\n\nb" gives "a", "" and "b"; a final newline adds no empty line.
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

void DebugClear() {
  std::lock_guard<std::mutex> lock(K().debugMutex);
  K().debug.clear();
}

void DebugToStderr(bool on) {
  std::lock_guard<std::mutex> lock(K().debugMutex);
  K().debugToStderr = on;
}

void Reset() {
  std::vector<PROCESS> started;
  {
    std::lock_guard<std::mutex> lock(K().mutex);
    // The pids are collected first because StopAndJoin locks the table itself and erases from it.
    for (auto& [pid, p] : K().processes) {
      if (p->started) started.push_back(pid);
    }
  }
  for (PROCESS pid : started) StopAndJoin(pid);
  {
    std::lock_guard<std::mutex> lock(K().mutex);
    // The remaining queues point into the buffers freed next, so they are emptied first. Signals a
    // caller still holds are freed too, and its pointers to them must not be used afterwards.
    for (auto& [pid, p] : K().processes) p->queue.clear();
    for (BufferHeader* h : K().buffers) std::free(h);
    K().buffers.clear();
    K().delayedTicks = 0;
    K().loadModule = 0;
  }
  DebugClear();
}

}  // namespace sim::ose

using namespace sim::ose;

extern "C" {

union SIGNAL* alloc(OSBUFSIZE size, SIGSELECT signo) {
  // Room for the signal number is guaranteed even for size 0, and sigsize reports the enlarged
  // size.
  const OSBUFSIZE bytes = size < sizeof(SIGSELECT) ? static_cast<OSBUFSIZE>(sizeof(SIGSELECT)) : size;
  auto* h = static_cast<BufferHeader*>(std::calloc(1, sizeof(BufferHeader) + bytes));
  if (h == nullptr) Fault("out of signal memory");
  h->magic = kBufferMagic;
  h->size = bytes;
  union SIGNAL* sig = reinterpret_cast<union SIGNAL*>(reinterpret_cast<unsigned char*>(h) + sizeof *h);
  std::memcpy(sig, &signo, sizeof signo);
  std::lock_guard<std::mutex> lock(K().mutex);
  h->owner = SelfLocked()->pid;
  K().buffers.insert(h);
  return sig;
}

void send(union SIGNAL** sig, PROCESS to) {
  if (sig == nullptr || *sig == nullptr) Fault("send of a null signal");
  BufferHeader* h = HeaderOf(*sig);
  std::lock_guard<std::mutex> lock(K().mutex);
  // The set lookup comes first, so the magic number is read only from a registered header.
  if (K().buffers.count(h) == 0 || h->magic != kBufferMagic) Fault("send of a buffer that is not a signal");
  h->sender = SelfLocked()->pid;
  auto it = K().processes.find(to);
  // Both branches end with the caller's pointer null: ownership has passed to the receiver or the
  // buffer is gone.
  if (it == K().processes.end()) {
    // Sending to a process that is gone: the signal is dropped.
    K().buffers.erase(h);
    std::free(h);
  } else {
    h->owner = to;
    it->second->queue.push_back(*sig);
    it->second->wake.notify_all();
  }
  *sig = nullptr;
}

union SIGNAL* receive(const SIGSELECT* sigsel) {
  std::unique_lock<std::mutex> lock(K().mutex);
  std::shared_ptr<Process> self = SelfLocked();
  for (;;) {
    // Tested before the queue, so a stop wins over signals already waiting, and again after each
    // wake-up.
    if (self->stopRequested) throw ProcessStopped{};
    // Scans from the oldest signal and leaves unwanted ones in order: with 5, 7, 5 queued and 7
    // selected, 7 is returned and 5, 5 remain.
    for (auto it = self->queue.begin(); it != self->queue.end(); ++it) {
      SIGSELECT signo;
      std::memcpy(&signo, *it, sizeof signo);
      if (Selected(sigsel, signo)) {
        union SIGNAL* sig = *it;
        self->queue.erase(it);
        return sig;
      }
    }
    self->wake.wait(lock);
  }
}

OSBUFSIZE sigsize(union SIGNAL** sig) { return HeaderOf(*sig)->size; }

PROCESS sender(union SIGNAL** sig) { return HeaderOf(*sig)->sender; }

void free_buf(union SIGNAL** sig) {
  if (sig == nullptr || *sig == nullptr) return;
  BufferHeader* h = HeaderOf(*sig);
  {
    std::lock_guard<std::mutex> lock(K().mutex);
    // Freeing through a second copy of the pointer ends here in Fault, while a repeat through the
    // same variable finds null and returns.
    if (K().buffers.erase(h) == 0) Fault("free_buf of a buffer that is not a signal");
  }
  h->magic = 0;
  std::free(h);
  *sig = nullptr;
}

PROCESS current_process(void) { return CurrentProcess(); }

void stop(PROCESS pid) {
  // Stopping oneself unwinds at once. Another process is merely flagged and woken; this call
  // neither waits for it nor removes it.
  if (pid == CurrentProcess()) throw ProcessStopped{};
  std::lock_guard<std::mutex> lock(K().mutex);
  auto it = K().processes.find(pid);
  if (it != K().processes.end()) {
    it->second->stopRequested = true;
    it->second->wake.notify_all();
  }
}

void delay(OSTIME ticks) {
  {
    std::lock_guard<std::mutex> lock(K().mutex);
    K().delayedTicks += ticks;
  }
  // delay(5) moves the clock by 5000; widening before the multiplication keeps large tick counts
  // from overflowing.
  sim::SystemClock::Advance(static_cast<uint64_t>(ticks) * 1000u);
  std::this_thread::yield();
}

int dbgprintf(const char* format, ...) {
  char small[512];
  va_list args;
  va_start(args, format);
  va_list copy;
  // The first formatting pass uses up args, so a second pass for long text needs its own copy.
  va_copy(copy, args);
  const int n = std::vsnprintf(small, sizeof small, format, args);
  va_end(args);
  if (n < 0) {
    va_end(copy);
    return n;
  }
  // n leaves out the terminator, so 511 characters still fit, while 512 take the heap path with a
  // 513-byte buffer.
  if (static_cast<size_t>(n) < sizeof small) {
    DebugAppend(small, static_cast<size_t>(n));
  } else {
    std::string big(static_cast<size_t>(n) + 1, '\0');
    std::vsnprintf(&big[0], big.size(), format, copy);
    DebugAppend(big.data(), static_cast<size_t>(n));
  }
  va_end(copy);
  return n;
}

void dbgwrite(const char* text, int length) {
  if (text == nullptr || length <= 0) return;
  DebugAppend(text, static_cast<size_t>(length));
}

}  // extern "C"
