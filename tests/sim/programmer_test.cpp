// The programmer's register block, the memory controller, the timer and
// the processor services.
#include <gtest/gtest.h>

#include <map>

#include "platform/regs.h"
#include "sim/hw/address_map.h"
#include "sim/programmer.h"

namespace {

// Checks the simulated programmer from both sides: platform register accesses travel over the bus
// to the models a sim::Programmer owns, and the models' own accessors must agree with them. The
// second test swaps in a derived register block to show which accesses its hooks receive. The bus
// and its fault list are shared by the whole process, so the tests that finish by demanding an
// empty list clear it first.
TEST(ProgrammerRegisters, SelectorsAreWidthAwarePlainRegisters) {
  sim::Bus::Instance().ClearFaults();
  sim::Programmer programmer;
  sim::ProgrammerRegisters& regs = programmer.Registers();
  regs.SetFpgaVersion(0xF111);
  regs.SetFpgaRevision(5);
  EXPECT_EQ(platform::RegRead16(sim::addr::SelectorAddr(12)), 0xF111);
  EXPECT_EQ(platform::RegRead32(sim::addr::SelectorAddr(12)), 0x0500F111u);
  EXPECT_EQ(regs.FpgaRevision(), 5);

  platform::RegWrite32(sim::addr::SelectorAddr(8), 0x12345678u);
  platform::RegWrite16(sim::addr::SelectorAddr(8), 0xABCD);
  EXPECT_EQ(platform::RegRead32(sim::addr::SelectorAddr(8)), 0x1234ABCDu);

  platform::RegWrite16(sim::addr::SelectorAddr(6), 0xA900);
  EXPECT_EQ(regs.EnabledDutMask(), 0xAu);
  EXPECT_EQ(regs.ReadDut(), 1u);
  EXPECT_TRUE(regs.ByteSwap());
  platform::RegWrite16(sim::addr::kScopeReg, 0x80);
  EXPECT_EQ(regs.Scope(), 0x80);

  EXPECT_EQ(platform::RegRead16(sim::addr::kGangDataPort), 0);  // no controller here
  EXPECT_EQ(regs.Faults().size(), 1u);
  EXPECT_TRUE(sim::Bus::Instance().Faults().empty());
}

// A register block that takes over some selectors and the data ports, as
// the controller model does.
class Controller : public sim::ProgrammerRegisters {
 public:
  // Indexing creates a missing entry as 0, so an address that was never written reads 0.
  std::map<uint32_t, uint32_t> other;

 protected:
  uint32_t SelectorRead(uint32_t sel, unsigned width) override {
    return sel == 13 ? 0x5555 : ProgrammerRegisters::SelectorRead(sel, width);
  }
  void SelectorWrite(uint32_t sel, unsigned width, uint32_t value) override {
    // Adding 1 for selector 0 makes the hook visible: a written 9 is stored as 10, while other
    // selectors keep their value.
    ProgrammerRegisters::SelectorWrite(sel, width, sel == 0 ? value + 1 : value);
  }
  uint32_t OtherRead(uint32_t addr, unsigned) override { return other[addr]; }
  void OtherWrite(uint32_t addr, unsigned, uint32_t value) override { other[addr] = value; }
};

TEST(ProgrammerRegisters, ADerivedControllerTakesOverThroughTheHooks) {
  sim::Programmer programmer;
  programmer.Registers().SetDut(0x3000);
  Controller& ctrl = programmer.InstallRegisters(std::make_unique<Controller>());
  EXPECT_EQ(&programmer.Registers(), &ctrl);
  EXPECT_EQ(ctrl.Dut(), 0x3000);  // the DUT register carries over
  // Switching socket 4 off clears DUT 0, so the carried-over mask 0x3 becomes 0x2. The old block
  // would have taken the change if the host still pointed to it.
  programmer.Host().DutStateSet(4, 4);
  EXPECT_EQ(ctrl.EnabledDutMask(), 0x2u);  // the host follows the new block

  EXPECT_EQ(platform::RegRead16(sim::addr::SelectorAddr(13)), 0x5555);
  platform::RegWrite16(sim::addr::SelectorAddr(0), 9);
  EXPECT_EQ(ctrl.Selector(0), 10u);
  platform::RegWrite16(sim::addr::kGangDataPort, 0x1234);
  EXPECT_EQ(platform::RegRead16(sim::addr::kGangDataPort), 0x1234);
  EXPECT_TRUE(ctrl.Faults().empty());
}

TEST(Processor, MemoryControllerTimerClockAndInterrupts) {
  sim::Bus::Instance().ClearFaults();
  sim::Programmer programmer;
  const uint32_t immrBase = platform::ImmrRead() & 0xFFFF0000u;
  EXPECT_EQ(immrBase, sim::addr::kImmrBase);
  struct Case {
    unsigned board;
    uint32_t br3, br0;
  } cases[] = {{1, 0xFA400000u, 0xFE000000u}, {2, 0, 0xFA400000u}, {0, 0, 0}};
  // One programmer serves the cases in turn, so a board type must also clear what the previous one
  // set: board 2 expects 0 where board 1 left 0xFA400000. The mask compares the top 12 bits and
  // ignores the rest.
  for (const Case& c : cases) {
    programmer.MemCtrl().SetBoardType(c.board, 7);
    EXPECT_EQ(platform::RegRead32(immrBase + 0x118) & 0xFFF00000u, c.br3) << c.board;
    EXPECT_EQ(platform::RegRead32(immrBase + 0x100) & 0xFFF00000u, c.br0) << c.board;
  }
  platform::RegWrite32(immrBase + 0x11C, 0xFFFE00A0u);
  EXPECT_EQ(programmer.MemCtrl().WaitStates(3), 0xAu);

  programmer.Timer().Set(0xFFFF);
  EXPECT_EQ(platform::RegRead16(sim::addr::kTimerReg), 0xFFFF);
  // The read returns the count first and advances it afterwards, hence 0xFFFF once more and then
  // 0.
  EXPECT_EQ(platform::RegRead16(sim::addr::kTimerReg), 0x0000);  // ticks and wraps

  sim::SystemClock::Reset();
  const uint32_t a = platform::SystemClockGet();
  const uint32_t b = platform::SystemClockGet();
  EXPECT_EQ(b - a, 1u);
  sim::SystemClock::Advance(1000);
  // The read itself adds one step to the 1000 advanced.
  EXPECT_EQ(platform::SystemClockGet() - b, 1001u);
  sim::SystemClock::Reset();

  sim::Interrupts::Reset();
  const uint32_t outer = platform::ExtIntDisable();
  const uint32_t inner = platform::ExtIntDisable();
  EXPECT_FALSE(sim::Interrupts::Enabled());
  // The inner token recorded that interrupts were already off, so restoring it changes nothing;
  // the outer token turns them on again. Tokens therefore go back in reverse order.
  platform::ExtIntRestore(inner);
  EXPECT_FALSE(sim::Interrupts::Enabled());
  platform::ExtIntRestore(outer);
  EXPECT_TRUE(sim::Interrupts::Enabled());
  EXPECT_EQ(sim::Interrupts::DisableCount(), 2u);
  EXPECT_TRUE(sim::Bus::Instance().Faults().empty());
}

}  // namespace
