// The host stand-in's own behaviour, as the tests above the module rely on it.
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "sim/hw/address_map.h"
#include "sim/programmer.h"

namespace {

// Absence shows in two ways: a return of 0 and an out value left alone, so the caller's preset (77
// here) acts as its default.
TEST(SimHost, SpecialFeaturesByNameKeepTheOutValueWhenAbsent) {
  sim::SimHost host;
  host.SetFeature("Bad block handling type", 0x21);
  uint32_t value = 77;
  EXPECT_EQ(host.SFValueGet("Missing", &value), 0);
  EXPECT_EQ(value, 77u);
  EXPECT_NE(host.SFValueGet("Bad block handling type", &value), 0);
  EXPECT_EQ(value, 0x21u);

  char buffer[257];
  // The fill makes an untouched buffer visible: a lookup that fails must not even write a
  // terminator, so the first byte stays '#'.
  std::memset(buffer, '#', sizeof buffer);
  char* text = buffer;
  EXPECT_EQ(host.SFTextGet("Name", &text), 0);
  EXPECT_EQ(buffer[0], '#');
  // 300 characters are cut to 256, which with the terminating zero fill the 257 bytes exactly.
  host.SetTextFeature("Name", std::string(300, 'n'));
  EXPECT_NE(host.SFTextGet("Name", &text), 0);
  EXPECT_EQ(std::strlen(buffer), 256u);  // kept inside the caller's 257 bytes
  EXPECT_EQ(host.Calls().back().text, "Name");
  host.ClearTextFeature("Name");
  EXPECT_EQ(host.SFTextGet("Name", &text), 0);
  // Every name asked for, found or not, by either service.
  EXPECT_EQ(host.FeaturesAsked(), (std::set<std::string>{"Bad block handling type", "Missing", "Name"}));
}

// The limit lies between 85 and 86 characters. A line over it is still logged, and is reported as
// a violation besides.
TEST(SimHost, EventLogRecordsLinesAndFlagsLongOnes) {
  sim::SimHost host;
  host.EventLogWrite(std::string(85, 'a').c_str());
  EXPECT_TRUE(host.Violations().empty());
  host.EventLogWrite(std::string(86, 'b').c_str());
  EXPECT_EQ(host.EventLog().size(), 2u);
  EXPECT_EQ(host.Violations().size(), 1u);
}

// Code after an ErrorRaise call is never reached, because the call leaves by exception; the error
// is recorded before the throw, so both can be counted afterwards. A null text is accepted and
// kept apart from a real one by hasText.
TEST(SimHost, ErrorRaiseRecordsAndThrows) {
  sim::SimHost host;
  try {
    host.ErrorRaise(553, 120, "bbm/x.cpp", "Missing parameter: Foo");
    FAIL() << "ErrorRaise returned";
  } catch (const HostErrorRaised& e) {
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.line, 120u);
    EXPECT_STREQ(e.file, "bbm/x.cpp");
    EXPECT_STREQ(e.text, "Missing parameter: Foo");
  }
  EXPECT_THROW(host.ErrorRaise(33, 5, "include/FlashAlg", nullptr), HostErrorRaised);
  ASSERT_EQ(host.Errors().size(), 2u);
  EXPECT_TRUE(host.Errors()[0].hasText);
  EXPECT_FALSE(host.Errors()[1].hasText);
}

// Only the second request fails; the third succeeds again. The failed one adds nothing to the
// totals, which leaves 100 + 50 = 150 bytes in two allocations.
TEST(SimHost, HostMemoryIsTrackedAndTheNthAllocationFails) {
  sim::SimHost host;
  host.FailAllocation(2);
  void* a = host.HostMemAlloc(100);
  void* b = host.HostMemAlloc(100);
  void* c = host.HostMemAlloc(50);
  EXPECT_NE(a, nullptr);
  EXPECT_EQ(b, nullptr);
  EXPECT_NE(c, nullptr);
  EXPECT_EQ(host.OutstandingAllocations(), 2u);
  EXPECT_EQ(host.OutstandingBytes(), 150u);
  host.HostMemFree(a);
  int local = 0;
  // Freeing a pointer the host never handed out is recorded as a violation and leaves the tracked
  // allocations as they were.
  host.HostMemFree(&local);
  EXPECT_EQ(host.Violations().size(), 1u);
  host.HostMemFree(c);
  EXPECT_EQ(host.OutstandingAllocations(), 0u);
}

// Socket numbers run opposite to mask bits: socket n is bit 4 - n, so socket 1 is bit 3 and socket
// 4 is bit 0. The host's active mask and the DUT register must agree after each change.
TEST(SimHost, SocketStatesFailuresAndTheDutRegister) {
  sim::Programmer programmer;
  sim::SimHost& host = programmer.Host();
  programmer.Registers().SetEnabledDutMask(0xF);
  host.SetJobMask(0b1011);  // index 2 (socket 2) is not in the job
  EXPECT_EQ(programmer.Registers().EnabledDutMask(), 0b1011u);

  // The steps build on each other, so their order matters. From 1011, switching socket 4 off gives
  // 1010, failing bit 1 gives 1000, and switching socket 4 on again gives 1001. SocketFail takes a
  // mask, while DutStateSet takes a socket number.
  struct Step {
    enum { kFail, kOff, kOn } what;
    uint32_t arg;
    int answer;  // SocketFail only
    unsigned active;
  } steps[] = {
      {Step::kOff, 4, 0, 0b1010},   // socket 4 = index 0 off
      {Step::kFail, 0b0010, 1, 0b1000},
      {Step::kOn, 4, 0, 0b1001},
      {Step::kOn, 3, 0, 0b1001},    // a failed socket stays off
      {Step::kFail, 0b1001, 0, 0b0000},
  };
  for (const Step& s : steps) {
    if (s.what == Step::kFail) {
      EXPECT_EQ(host.SocketFail(3, s.arg, 0x5007, 0x1234), s.answer);
    } else {
      // State 4 switches a socket off and state 1 switches it on.
      host.DutStateSet(s.what == Step::kOff ? 4 : 1, s.arg);
    }
    EXPECT_EQ(host.ActiveMask(), s.active);
    EXPECT_EQ(programmer.Registers().EnabledDutMask(), s.active);
    for (uint32_t number = 1; number <= 4; ++number) {
      EXPECT_EQ(host.HostSlot38(number), (s.active >> (4 - number)) & 1u) << number;
    }
  }
  ASSERT_EQ(host.SocketFails().size(), 2u);
  EXPECT_EQ(host.SocketFails()[0].address, 0x5007u);
  EXPECT_EQ(host.SocketFails()[0].value, 0x1234u);

  // The last unscripted failure left no socket active and answered 0, so the 1 here can only come
  // from the script. Scripted answers are used up in order.
  host.ScriptSocketFailAnswers({1, 0});
  EXPECT_EQ(host.SocketFail(6, 0, 0, 1), 1);
  EXPECT_EQ(host.SocketFail(6, 0, 0, 1), 0);
}

// Without a range, a block as high as 5000 counts as inside. Once set, a range includes both its
// ends and holds for its own kind only, so kind 0 still accepts block 21.
TEST(SimHost, BlocksRangesFlagsAndAbort) {
  sim::SimHost host;
  EXPECT_EQ(host.BlockInUserRange(1, 5000), 1);
  host.SetUserRange(1, 10, 20);
  EXPECT_EQ(host.BlockInUserRange(1, 9), 0);
  EXPECT_EQ(host.BlockInUserRange(1, 10), 1);
  EXPECT_EQ(host.BlockInUserRange(1, 20), 1);
  EXPECT_EQ(host.BlockInUserRange(1, 21), 0);
  EXPECT_EQ(host.BlockInUserRange(0, 21), 1);

  host.BlockFlagSet(1, 7, 0);
  EXPECT_TRUE(host.CommittedBlockFlags().empty());
  host.BlockFlagsCommit();
  // The later commit replaces the 0 stored for block 7, while the list of sets keeps all three
  // calls, repeated block included.
  host.BlockFlagSet(1, 7, 1);
  host.BlockFlagSet(0, 8, 1);
  host.BlockFlagsCommit();
  EXPECT_EQ(host.BlockFlagCommits(), 2u);
  EXPECT_EQ(host.BlockFlagSets().size(), 3u);
  EXPECT_EQ(host.CommittedBlockFlags().at({1, 7}), 1u);
  EXPECT_EQ(host.CommittedBlockFlags().at({0, 8}), 1u);

  // Flags edit the block list at once, commit or not: 0 takes a block in
  // range out, 1 puts one outside the range in, per kind.
  host.BlockFlagSet(1, 12, 0);
  host.BlockFlagSet(1, 25, 1);
  EXPECT_EQ(host.BlockInUserRange(1, 12), 0);
  EXPECT_EQ(host.BlockInUserRange(1, 25), 1);
  // Block 7 lies below the range 10 to 20 and is in only because of the flag of 1 set earlier.
  EXPECT_EQ(host.BlockInUserRange(1, 7), 1);
  EXPECT_EQ(host.BlockInUserRange(1, 13), 1);
  EXPECT_EQ(host.BlockInUserRange(0, 12), 1);
  EXPECT_EQ(host.BlockFlags().at({1, 12}), 0u);
  // The host's own look at its list: the same answers, no call logged.
  const size_t calls = host.Calls().size();
  for (uint32_t b : {7u, 12u, 13u, 21u, 25u}) EXPECT_EQ(host.InUserRange(1, b), host.BlockInUserRange(1, b) != 0) << b;
  EXPECT_EQ(host.Calls().size(), calls + 5);

  // By call count, counted from the set-up on.
  EXPECT_EQ(host.AbortRequested(), 0);
  // One more query is let through and the next one asks for the stop; the query made before this
  // call does not count.
  host.AbortAfterCalls(1);
  EXPECT_EQ(host.AbortRequested(), 0);
  EXPECT_NE(host.AbortRequested(), 0);
  // By block: from the stop query after the range query of that block on.
  host.NeverAbort();
  host.AbortAtBlock(12);
  host.BlockInUserRange(1, 11);
  EXPECT_EQ(host.AbortRequested(), 0);
  // Block 12 was flagged out of the list above, yet asking about it is enough to trigger the stop,
  // which then holds for repeated queries until NeverAbort.
  host.BlockInUserRange(1, 12);
  EXPECT_NE(host.AbortRequested(), 0);
  EXPECT_NE(host.AbortRequested(), 0);
  host.NeverAbort();
  EXPECT_EQ(host.AbortRequested(), 0);
}

TEST(SimHost, ImageInfoTextsWorkAreasAndAddresses) {
  sim::SimHost host;
  host.SetImage(std::vector<uint8_t>(5000, 0xA5));
  // The image size is given as decimal text; an entry with no value gives an empty string, not a
  // null pointer.
  EXPECT_STREQ(host.HostInfoTextGet(18), "5000");
  EXPECT_STREQ(host.HostInfoTextGet(3), "");
  EXPECT_NE(host.HostBufferGet(8), 0u);
  host.SetHostBuffer(8, 0);
  EXPECT_EQ(host.HostBufferGet(8), 0u);
  host.SetOperationCode(10);
  EXPECT_EQ(host.HostOptionsGet()[0], 10u);

  host.SetImageWorkspaceSize(4096);
  void* workspace = nullptr;
  host.ImageInfoGet(&workspace);
  ASSERT_NE(workspace, nullptr);
  // ImageRead takes the address of the pointer, so a copy is passed and the workspace pointer
  // stays intact for the checks below.
  void* copy = workspace;
  // With a non-null pointer the bytes are copied to it, cut at the image's end: 5000 - 1000 =
  // 4000.
  EXPECT_EQ(host.ImageRead(1000, &copy, 4096), 4000u);  // to the end of the image
  EXPECT_EQ(static_cast<uint8_t*>(workspace)[3999], 0xA5);
  void* view = nullptr;
  // A null pointer asks for no copy: it is set to point into the image itself, with 5000 - 4990 =
  // 10 bytes left to read.
  EXPECT_EQ(host.ImageRead(4990, &view, 100), 10u);
  EXPECT_EQ(view, host.Image().data() + 4990);
  EXPECT_EQ(host.ImageRead(6000, &view, 1), 0u);

  host.SetImage(std::vector<uint8_t>(8192, 1));
  copy = workspace;
  // A copy larger than the 4096-byte workspace is refused whole, not shortened, and counts as a
  // violation.
  EXPECT_EQ(host.ImageRead(0, &copy, 8192), 0u);  // would overrun the workspace
  EXPECT_EQ(host.Violations().size(), 1u);

  host.SetWorkAreaSize(1 << 16);
  void* area = nullptr;
  host.WorkAreaGet(&area);
  EXPECT_NE(area, nullptr);

  const ImagePageInfo w = host.Window(4096, 2048, 2, 1);
  EXPECT_EQ(w.pBuffer, reinterpret_cast<uintptr_t>(host.Image().data() + 4096));
  // The last address is inclusive, hence 2048 - 1.
  EXPECT_EQ(w.pBufferLast, w.pBuffer + 2047);
  EXPECT_EQ(w.imageOffset, 4096u);

  EXPECT_EQ(host.FPGARegAddrGet(6), sim::addr::SelectorAddr(6));
  // An index without a register gives address 0.
  EXPECT_EQ(host.FPGARegAddrGet(32), 0u);
  EXPECT_EQ(host.SingleSocketBaseGet(), sim::addr::kSingleDataPort);
  EXPECT_EQ(host.HostValue13Get(), sim::addr::kHostWord13);
  EXPECT_EQ(host.HostValue14Get(), sim::addr::kGangDataPort);
  EXPECT_EQ(host.HostValue15Get(), sim::addr::kComparePort);
  EXPECT_EQ(host.HostValue16Get(), sim::addr::kCompareMask);
}

TEST(SimHost, SuppliesPinsAndWaitsReachTheirObservers) {
  sim::SimHost host;
  std::vector<std::string> seen;
  host.AddSupplyObserver([&](unsigned supply, uint16_t level, uint32_t flag) {
    seen.push_back("S" + std::to_string(supply) + "=" + std::to_string(level) + "/" + std::to_string(flag));
  });
  host.AddPinObserver([&](const sim::PinEvent& e) {
    seen.push_back((e.service == sim::PinEvent::kPinSet ? "P" : "D") + std::to_string(e.pin) + "=" +
                   std::to_string(e.level));
  });
  host.AddWaitHook([&](unsigned slot, uint32_t value) {
    seen.push_back("W" + std::to_string(slot) + ":" + std::to_string(value));
  });
  // The supplies are set out of numeric order, so the expected list proves that events arrive in
  // call order and carry the right supply number.
  host.Supply1Set(180, 0);
  host.Supply3Set(160, 0);
  host.Supply2Set(800, 1);
  host.PinDriverSet(8, 1, 1);
  // This service reaches the pin observers as a kPinSet event, the driver call above as the other
  // kind.
  host.HostSlot06(8, 0, 0, 0);
  host.HostSlot12(5, 0);
  host.HostSlot11(50000);
  EXPECT_EQ(seen, (std::vector<std::string>{"S1=180/0", "S3=160/0", "S2=800/1", "D8=1", "P8=0", "W12:5",
                                            "W11:50000"}));
  // Levels are indexed from 0, so index 1 is supply 2.
  EXPECT_EQ(host.SupplyLevel(1), 800);
  EXPECT_EQ(host.CallCount("HostSlot06"), 1u);
}

}  // namespace
