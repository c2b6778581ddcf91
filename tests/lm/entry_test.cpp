// The load module started as the host starts it: the operating system's
// start-up runs the main process, the host process exchanges signal 3 and
// signal 4 with it and calls the algorithm object in between.
#include <gtest/gtest.h>

#include "AlgSignals.h"
#include "AlgoCreate.h"
#include "LM_Phapi.h"
#include "sim/ose/kernel.h"
#include "tests/lm/test_algorithms.h"
#include "tests/support/host_fixture.h"

// The module's own device factory, reached past the wrap.
extern "C" TWAlgorithm* __real_AlgoCreate(void);

// With the linker's wrap option, calls to AlgoCreate land here and __real_AlgoCreate reaches the
// wrapped function. Each test can therefore choose its algorithm through algoFactory, and an unset
// factory yields null, the case of a module without an algorithm.
extern "C" TWAlgorithm* __wrap_AlgoCreate(void) {
  return lmtest::algoFactory ? lmtest::algoFactory() : nullptr;
}

namespace {

using lmtest::CountingAlg;
using testsupport::CatchRaise;

// In a signal selection array the first element is the count of signal numbers that follow, so
// this one makes receive wait for signal 3 alone.
const SIGSELECT kApiReplySel[] = {1, ALG_API_SIGNAL};
const SIGSELECT kDestroyReplySel[] = {1, ALG_DESTROY_SIGNAL};

class LoadModuleEntry : public testsupport::HostFixture {
 protected:
  void SetUp() override {
    HostFixture::SetUp();
    // The counters are static and outlive a test, so they start from zero here.
    CountingAlg::destroyed = 0;
    CountingAlg::heapDeletes = 0;
  }
  void TearDown() override {
    // The module is stopped first, while the factory and the host it may still use exist. Clearing
    // the factory keeps one test's algorithm out of the next.
    sim::ose::LoadModuleStop();
    lmtest::algoFactory = nullptr;
    HostFixture::TearDown();
  }

  void SendApi(PROCESS to) {
    union SIGNAL* sig = alloc(kAlgApiSignalSize, ALG_API_SIGNAL);
    // The cast selects the ProgAPI part of the host object before its address goes into the
    // signal.
    AlgApiPointerSet(sig, static_cast<ProgAPI*>(&host()));
    // Sending hands the buffer over to the receiver, so it must not be touched or freed here
    // afterwards.
    send(&sig, to);
  }
  void SendSignal(PROCESS to, SIGSELECT signo) {
    // The buffer has room for the signal number and nothing else. For signal 3 this makes a
    // message without a pointer.
    union SIGNAL* sig = alloc(sizeof(SIGSELECT), signo);
    send(&sig, to);
  }
  // Sends signal 4 and checks the 4-byte reply from the module.
  void DestroyAndExpectReply(PROCESS lm) {
    SendSignal(lm, ALG_DESTROY_SIGNAL);
    union SIGNAL* reply = receive(kDestroyReplySel);
    EXPECT_EQ(reply->sigNo, ALG_DESTROY_SIGNAL);
    // Sender and size are read from the buffer itself, so both checks have to come before
    // free_buf.
    EXPECT_EQ(sender(&reply), lm);
    EXPECT_EQ(sigsize(&reply), 4u);
    free_buf(&reply);
  }
};

TEST_F(LoadModuleEntry, ExchangesPointersRaisesUnsupportedAndDestroysOnce) {
  lmtest::algoFactory = [] { return static_cast<FlashAlg*>(new CountingAlg); };
  const PROCESS lm = sim::ose::LoadModuleStart();

  bool found = false;
  for (const sim::ose::ProcessInfo& p : sim::ose::Processes()) {
    // The process table also lists other processes, so the attributes are compared only for the
    // pid that the start call returned.
    if (p.pid != lm) continue;
    found = true;
    EXPECT_EQ(p.name, "4827305K");
    EXPECT_EQ(p.priority, 20);
    EXPECT_EQ(p.stackSize, 0x1000u);
  }
  EXPECT_TRUE(found);

  SendApi(lm);
  union SIGNAL* reply = receive(kApiReplySel);
  EXPECT_EQ(sender(&reply), lm);
  EXPECT_EQ(sigsize(&reply), kAlgApiSignalSize);
  // The pointer is copied out before the reply buffer is freed, since the buffer's contents are
  // not valid after that.
  auto* alg = static_cast<TWAlgorithm*>(AlgApiPointerGet(reply));
  free_buf(&reply);
  ASSERT_NE(alg, nullptr);
  // Receiving signal 3 must also have registered the host table, as later errors from the
  // algorithm are raised through it.
  EXPECT_EQ(LM_Phapi::m_flashapi_p, &host());
  EXPECT_EQ(alg->AlgoTypeGet(), AlgorithmTypes::ALGO_TYPE_STDNAND);

  // The host calls the object through its FlashAlg part and its paging part.
  auto* flash = static_cast<FlashAlg*>(alg);
  testsupport::Raised r = CatchRaise([&] { flash->Protect(); });
  EXPECT_TRUE(r.raised);
  EXPECT_EQ(r.code, 33u);
  EXPECT_EQ(r.file, "include/FlashAlg");
  // Going down to FlashAlg64 and then to its paging base lets the compiler adjust the pointer for
  // the object's layout. A reinterpret_cast would skip that adjustment.
  AlgImagePaging& paging = *static_cast<FlashAlg64*>(flash);
  ImagePageInfo window{};
  r = CatchRaise([&] { paging.Program(window); });
  EXPECT_EQ(r.code, 33u);
  EXPECT_EQ(r.file, "include/FlashAlg64");
  ASSERT_EQ(host().Errors().size(), 2u);
  EXPECT_FALSE(host().Errors()[0].hasText);

  DestroyAndExpectReply(lm);
  EXPECT_EQ(CountingAlg::destroyed, 1);
  // A second signal 4 is still answered, yet the object must not be destroyed again, so both
  // counters stay at 1.
  DestroyAndExpectReply(lm);
  EXPECT_EQ(CountingAlg::destroyed, 1);
  EXPECT_EQ(CountingAlg::heapDeletes, 1);

  // Anything else is reported and dropped; the loop goes on.
  SendSignal(lm, 77);
  DestroyAndExpectReply(lm);
  // The list is compared whole, so it also shows that the repeated signal 4 prints nothing and
  // that only signal 77 is reported as unknown.
  const std::vector<std::string> expected = {
      "TWAlgorithm Constructed",
      "LmAlgInit():  Received ptr to ProgAPI",
      "LmAlgInit():  Sent ptr to TWAlgorithm.",
      "LmAlgInit(): Received unknown signal",
  };
  EXPECT_EQ(sim::ose::DebugLines(), expected);
  // Every reply has been consumed by now. An empty queue shows that signal 77 got no answer.
  EXPECT_EQ(sim::ose::QueuedSignals(sim::ose::CurrentProcess()), 0u);
}

TEST_F(LoadModuleEntry, TheDeviceFactorysEngineLivesInTheStaticBufferUntilSignal4) {
  lmtest::algoFactory = [] { return __real_AlgoCreate(); };
  const PROCESS lm = sim::ose::LoadModuleStart();
  SendApi(lm);
  union SIGNAL* reply = receive(kApiReplySel);
  auto* alg = static_cast<TWAlgorithm*>(AlgApiPointerGet(reply));
  free_buf(&reply);
  ASSERT_NE(alg, nullptr);
  EXPECT_EQ(alg->AlgoTypeGet(), AlgorithmTypes::ALGO_TYPE_STDNAND);
  EXPECT_EQ(LM_Phapi::m_flashapi_p, &host());
  // The single outstanding block is the algorithm object, which has to stay allocated for as long
  // as the host holds its pointer.
  EXPECT_EQ(LM_Phapi::QbBlocksOutstanding(), 1u);
  // A dynamic_cast to void* gives the start of the complete object. The TWAlgorithm pointer may
  // lie at an offset inside it, and only the complete object's address can be compared with the
  // heap start.
  const uintptr_t object = reinterpret_cast<uintptr_t>(dynamic_cast<void*>(alg));
  EXPECT_EQ(object, LM_Phapi::QbHeapStart());

  DestroyAndExpectReply(lm);
  EXPECT_EQ(LM_Phapi::QbBlocksOutstanding(), 0u);
  EXPECT_TRUE(DebugContains("TWAlg Destruct: manual delete from LM_Phapi buffer\n"));
  // The repeated signal must not release a block a second time, and the host must see no error
  // from it.
  DestroyAndExpectReply(lm);
  EXPECT_EQ(LM_Phapi::QbBlocksOutstanding(), 0u);
  EXPECT_EQ(host().CallCount("ErrorRaise"), 0u);
}

TEST_F(LoadModuleEntry, WithoutAlgorithmSignal3IsUnknownAndSignal4StillAnswered) {
  // No factory is set, so the wrap returns null and the module starts without an algorithm.
  const PROCESS lm = sim::ose::LoadModuleStart();
  SendApi(lm);
  DestroyAndExpectReply(lm);
  DestroyAndExpectReply(lm);
  // Signal 3 accounts for the one unknown signal reported here. Both destroy requests are answered
  // without printing anything.
  const std::vector<std::string> expected = {
      "LmAlgInit():  Unable to create algorithm.",
      "LmAlgInit(): Received unknown signal",
  };
  EXPECT_EQ(sim::ose::DebugLines(), expected);
  // An empty queue means that signal 3 was dropped without a reply.
  EXPECT_EQ(sim::ose::QueuedSignals(sim::ose::CurrentProcess()), 0u);
  EXPECT_EQ(LM_Phapi::m_flashapi_p, &host());  // registered by the fixture only
  EXPECT_EQ(host().CallCount("ErrorRaise"), 0u);
}

TEST_F(LoadModuleEntry, ShortApiSignalIsNotTakenAsThePointer) {
  lmtest::algoFactory = [] { return static_cast<FlashAlg*>(new CountingAlg); };
  // The fixture has already registered the host. Clearing it here means the later check can pass
  // only if the module registers the pointer from the signal.
  LM_Phapi::LMRegisterAPI(nullptr);
  const PROCESS lm = sim::ose::LoadModuleStart();
  SendSignal(lm, ALG_API_SIGNAL);  // 4 bytes: no pointer
  // A complete signal follows the short one, to show that the loop goes on and still accepts a
  // pointer after reporting the first message.
  SendApi(lm);
  union SIGNAL* reply = receive(kApiReplySel);
  free_buf(&reply);
  EXPECT_EQ(LM_Phapi::m_flashapi_p, &host());
  DestroyAndExpectReply(lm);
  EXPECT_TRUE(DebugContains("LmAlgInit(): Received unknown signal\n"));
}

}  // namespace
