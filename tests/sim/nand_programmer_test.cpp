// The simulated programmer wired together: the host's socket states,
// supplies, chip-enable pin and wait service reach the NAND chips through
// the DUT register and the controller.
#include "sim/nand_programmer.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "platform/regs.h"
#include "sim/hw/address_map.h"
#include "tests/support/host_fixture.h"

namespace sim {
namespace {

constexpr uint32_t kCle = 1u << 29;
constexpr uint32_t kAle = 1u << 30;

class NandProgrammerTest : public ::testing::Test {
 protected:
  void SetUp() override { testsupport::ResetModuleAndPlatform(); }
  void TearDown() override {
    if (programmer) {
      EXPECT_TRUE(programmer->Fpga().Faults().empty());
    }
    programmer.reset();
    Bus::Instance().Clear();
  }

  void Make(unsigned chips_present = 0xF) {
    NandSetup setup;
    setup.chip.geometry = NandGeometry::Small();
    setup.chips_present = chips_present;
    programmer = std::make_unique<NandProgrammer>(setup);
  }
  SimHost& Host() { return programmer->Host(); }

  void Adx(uint32_t v) { platform::RegWrite32(addr::SelectorAddr(4), v); }
  void Cmd(uint8_t c) {
    Adx(kCle);
    platform::RegWrite16(addr::kGangDataPort, c);
    Adx(0);
  }
  void Addr(uint8_t a) {
    Adx(kAle);
    platform::RegWrite16(addr::kGangDataPort, a);
    Adx(0);
  }
  // One gang read against value (nothing masked): bit n for each DUT n
  // that returned something else.
  uint16_t Differs(uint16_t value) {
    platform::RegWrite16(addr::kComparePort, value);
    platform::RegWrite16(addr::kCompareMask, 0);
    return platform::RegRead16(addr::kGangDataPort);
  }
  // Cycles each chip has taken so far.
  std::array<uint64_t, 4> Cycles() {
    std::array<uint64_t, 4> c{};
    for (unsigned n = 0; n < 4; ++n) c[n] = programmer->Chip(n).Cycles();
    return c;
  }

  std::unique_ptr<NandProgrammer> programmer;
};

TEST_F(NandProgrammerTest, SocketStatesDecideWhichChipsSeeCycles) {
  Make();
  EXPECT_EQ(0xFu, programmer->Fpga().EnabledDutMask()) << "every job socket starts enabled";
  Host().Supply1Set(180, 0);
  Host().HostSlot06(8, 0, 0, 0);

  struct Step {
    enum { kFail, kOff, kOn } what;
    uint32_t arg;      // DUT mask (fail) or socket number
    unsigned enabled;  // DUTs that then take cycles
  } steps[] = {
      {Step::kFail, 0b0010, 0b1101},
      {Step::kOff, 1, 0b0101},  // socket 1 is DUT 3
      {Step::kOn, 1, 0b1101},
      {Step::kOn, 3, 0b1101},   // socket 3 is DUT 1, failed: stays off
  };
  for (const Step& s : steps) {
    if (s.what == Step::kFail)
      Host().SocketFail(3, s.arg, 0, 0);
    else
      Host().DutStateSet(s.what == Step::kOff ? 4 : 1, s.arg);
    const std::array<uint64_t, 4> before = Cycles();
    Cmd(0x90);
    Addr(0x00);
    EXPECT_EQ(0u, Differs(0x00EC)) << "disabled DUTs report no mismatch";
    for (unsigned n = 0; n < 4; ++n) {
      const bool took = programmer->Chip(n).Cycles() != before[n];
      EXPECT_EQ(((s.enabled >> n) & 1u) != 0, took) << "DUT " << n;
    }
  }
}

TEST_F(NandProgrammerTest, SuppliesChipEnableAndTheWaitServiceReachTheChips) {
  Make(0b0111);  // socket of DUT 3 empty
  for (unsigned n = 0; n < 4; ++n) EXPECT_FALSE(programmer->Chip(n).Powered());
  Host().Supply1Set(180, 0);
  Host().Supply2Set(330, 1);
  for (unsigned n = 0; n < 4; ++n) EXPECT_TRUE(programmer->Chip(n).Powered());

  // Only the adapter's CE pin selects the chips.
  Host().HostSlot06(12, 0, 0, 0);
  EXPECT_TRUE(programmer->Chip(0).ChipEnableHigh());
  Host().HostSlot06(8, 0, 0, 0);
  for (unsigned n = 0; n < 4; ++n) EXPECT_FALSE(programmer->Chip(n).ChipEnableHigh());

  // A program leaves the chips busy until the host's wait service runs them.
  Cmd(0x80);
  for (uint8_t a : {0, 0, 9, 0, 0}) Addr(a);
  platform::RegWrite16(addr::kGangDataPort, 0x1234);
  Cmd(0x10);
  for (unsigned n = 0; n < 3; ++n) EXPECT_TRUE(programmer->Chip(n).IsBusy());
  Host().HostSlot12(5, 0);
  for (unsigned n = 0; n < 3; ++n) {
    EXPECT_FALSE(programmer->Chip(n).IsBusy());
    EXPECT_EQ(0x1234, programmer->Chip(n).Unit(1, 1, 0));
  }
  Cmd(0x70);
  EXPECT_EQ(0x8u, Differs(0x00E0)) << "the empty socket reads the bus-hold value";
  EXPECT_EQ(0xFFFFu, platform::RegRead16(addr::SelectorAddr(16)));

  // CE high: the chips let go of the bus; power off: the array survives.
  Host().HostSlot06(8, 1, 0, 0);
  EXPECT_EQ(0xFu, Differs(0x00E0));
  Host().HostSlot06(8, 0, 0, 0);
  Host().Supply1Set(0, 0);
  EXPECT_EQ(0xFu, Differs(0x00E0));
  Host().Supply1Set(180, 0);
  EXPECT_EQ(0x1234, programmer->Chip(2).Unit(1, 1, 0));
}

// Two dies per DUT, the second on host pin 26: each answers while its own
// pin is low, and the other sees nothing.
TEST_F(NandProgrammerTest, EachDieAnswersOnItsOwnChipEnable) {
  NandSetup setup;
  setup.chip.geometry = NandGeometry::Small();
  setup.die_ce_pins = {26};
  programmer = std::make_unique<NandProgrammer>(setup);
  ASSERT_EQ(2u, programmer->Dies());
  for (unsigned n = 0; n < 4; ++n) programmer->Chip(n, 1).SetId({0x00EC, 0x00BD});
  Host().Supply1Set(180, 0);

  struct Case {
    uint32_t pin;      // driven low, the other high
    unsigned die;      // the die that answers
    uint16_t device;   // its device unit
  } cases[] = {{8, 0, 0x00BC}, {26, 1, 0x00BD}};
  for (const Case& c : cases) {
    Host().HostSlot06(8, c.pin == 8 ? 0 : 1, 0, 0);
    Host().HostSlot06(26, c.pin == 26 ? 0 : 1, 0, 0);
    const uint64_t other = programmer->Chip(2, 1 - c.die).Cycles();
    Cmd(0x90);
    Addr(0x00);
    EXPECT_EQ(0u, Differs(0x00EC));
    EXPECT_EQ(0u, Differs(c.device)) << c.pin;
    EXPECT_EQ(other, programmer->Chip(2, 1 - c.die).Cycles()) << c.pin;
  }

  // A program on die 1 stays there; the wait service runs both dies.
  Cmd(0x80);
  for (uint8_t a : {0, 0, 3, 0, 0}) Addr(a);
  platform::RegWrite16(addr::kGangDataPort, 0x0F0F);
  Cmd(0x10);
  Host().HostSlot11(50000);
  for (unsigned n = 0; n < 4; ++n) {
    EXPECT_FALSE(programmer->Chip(n, 1).IsBusy());
    EXPECT_EQ(0x0F0F, programmer->Chip(n, 1).Unit(0, 3, 0));
    EXPECT_TRUE(programmer->Chip(n, 0).PageErased(0, 3));
  }

  // Revision 5: a high extended pin of die 1's group deselects that die of
  // its DUT only.
  Cmd(0x70);
  EXPECT_EQ(0u, Differs(0x00E0));
  platform::RegWrite32(addr::kFpgaBase + 0xA8, 1u << (20 + 2));
  platform::RegWrite16(addr::SelectorAddr(5), 0x4000);
  EXPECT_TRUE(programmer->Chip(2, 1).ChipEnableHigh());
  EXPECT_EQ(0x4u, Differs(0x00E0));
  platform::RegWrite16(addr::SelectorAddr(5), 0);
  EXPECT_EQ(0u, Differs(0x00E0));

  // With no die selected the first die notes the stray cycle.
  Host().HostSlot06(26, 1, 0, 0);
  Cmd(0x70);
  EXPECT_EQ(1u, programmer->Chip(0, 0).WarningCount(NandWarning::kCycleWhileDeselected));
  EXPECT_EQ(0u, programmer->Chip(0, 1).WarningTotal()) << programmer->Chip(0, 1).WarningsText();
}

}  // namespace
}  // namespace sim
