// The operating-system stand-in: processes, signals, selection, stop and
// debug capture.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>

#include "platform/ose.h"
#include "sim/hw/processor.h"
#include "sim/ose/kernel.h"

union SIGNAL {
  SIGSELECT sigNo;
};

namespace {

class Ose : public ::testing::Test {
 protected:
  void SetUp() override { sim::ose::Reset(); }
  void TearDown() override {
    sim::ose::Reset();
    EXPECT_EQ(sim::ose::OutstandingBuffers(), 0u);
  }
};

TEST_F(Ose, ReceiveTakesTheFirstSelectedSignalAndKnowsItsSender) {
  const PROCESS self = current_process();
  EXPECT_EQ(self, current_process());  // an adopted thread keeps its process
  for (SIGSELECT n : {5u, 9u, 7u, 9u}) {
    union SIGNAL* s = alloc(16, n);
    send(&s, self);
    EXPECT_EQ(s, nullptr);
  }
  // The first entry of a selection counts the numbers after it, and 0 accepts anything. The queue
  // 5, 9, 7, 9 gives up its first 9; {2, 7, 5} then yields 5, since queue order beats list order;
  // 0 takes 7 and leaves the last 9.
  struct Case {
    SIGSELECT sel[3];
    SIGSELECT expected;
  } cases[] = {{{1, 9, 0}, 9}, {{2, 7, 5}, 5}, {{0, 0, 0}, 7}, {{1, 9, 0}, 9}};
  for (const Case& c : cases) {
    union SIGNAL* s = receive(c.sel);
    EXPECT_EQ(s->sigNo, c.expected);
    EXPECT_EQ(sender(&s), self);
    EXPECT_EQ(sigsize(&s), 16u);
    free_buf(&s);
    EXPECT_EQ(s, nullptr);
  }
  EXPECT_EQ(sim::ose::QueuedSignals(self), 0u);
}

TEST_F(Ose, ProcessesExchangeSignalsAndStop) {
  const PROCESS host = current_process();
  std::atomic<PROCESS> seenSelf{0};
  const PROCESS echo = sim::ose::CreateProcess("echo", 10, 0x800, [&] {
    seenSelf = current_process();
    const SIGSELECT any[] = {0};
    for (;;) {
      union SIGNAL* s = receive(any);
      // The sender is read before send, which takes the buffer and clears s. The reply reuses that
      // buffer, so request 1 returns as 101.
      const PROCESS from = sender(&s);
      s->sigNo += 100;
      send(&s, from);
    }
  });
  union SIGNAL* s = alloc(4, 1);
  send(&s, echo);
  const SIGSELECT want[] = {1, 101};
  union SIGNAL* r = receive(want);
  EXPECT_EQ(sender(&r), echo);
  EXPECT_EQ(seenSelf.load(), echo);
  EXPECT_NE(echo, host);
  free_buf(&r);

  // The echo loop never returns by itself and its lambda refers to the local seenSelf, so it has
  // to be joined before this test ends.
  sim::ose::StopAndJoin(echo);
  bool listed = false;
  for (const auto& p : sim::ose::Processes()) listed |= p.pid == echo;
  EXPECT_FALSE(listed);
  // A signal to a process that is gone is dropped, not leaked.
  s = alloc(4, 2);
  send(&s, echo);
  EXPECT_EQ(sim::ose::OutstandingBuffers(), 0u);
}

TEST_F(Ose, StopOfTheCallingProcessEndsIt) {
  std::atomic<bool> after{false};
  const PROCESS p = sim::ose::CreateProcess("quitter", 10, 0x400, [&] {
    stop(current_process());
    after = true;
  });
  sim::ose::StopAndJoin(p);
  EXPECT_FALSE(after.load());
}

TEST_F(Ose, DelayAdvancesTheSimulatedClockAndDebugOutputIsCaptured) {
  sim::SystemClock::Reset();
  // With no step per read, Now() shows the delay alone: 10 ticks make 10000 clock units.
  sim::SystemClock::SetStepPerRead(0);
  delay(10);
  EXPECT_EQ(sim::ose::DelayedTicks(), 10u);
  EXPECT_EQ(sim::SystemClock::Now(), 10000u);

  sim::ose::DebugClear();
  dbgprintf("a=%d\n", 1);
  // Length 3 ends the write after the newline, so the d is never captured.
  dbgwrite("bc\nd", 3);
  const std::string big(700, 'x');
  dbgprintf("%s", big.c_str());
  EXPECT_EQ(sim::ose::DebugOutput(), "a=1\nbc\n" + big);
  EXPECT_EQ(sim::ose::DebugLines(), (std::vector<std::string>{"a=1", "bc", big}));
  sim::SystemClock::Reset();
}

}  // namespace
