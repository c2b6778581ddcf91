// The simulated FPGA NAND controller on its own: bus cycles, compare
// semantics, wiring and the page state machine's status and results.
#include "sim/hw/fpga_controller.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/regs.h"
#include "sim/hw/address_map.h"
#include "sim/hw/nand_chip.h"
#include "sim/nand_programmer.h"
#include "tests/support/host_fixture.h"

namespace sim {
namespace {

constexpr uint32_t kCle = 1u << 29;
constexpr uint32_t kAle = 1u << 30;

class FpgaControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::ResetModuleAndPlatform();
    NandSetup setup;
    setup.chip.geometry = NandGeometry::Small();
    programmer = std::make_unique<NandProgrammer>(setup);
    fpga = &programmer->Fpga();
    for (unsigned n = 0; n < 4; ++n) {
      chips[n] = &programmer->Chip(n);
      chips[n]->SetId({0x00EC, static_cast<uint16_t>(0x00B0 + n)});
    }
    programmer->Host().Supply1Set(180, 1);
    fpga->SetDut(0xF000);
    programmer->Host().HostSlot06(8, 0, 0, 0);
  }
  void TearDown() override {
    EXPECT_TRUE(fpga->Faults().empty());
    programmer.reset();
    Bus::Instance().Clear();
  }

  void Adx(uint32_t v) { platform::RegWrite32(addr::SelectorAddr(4), v); }
  void Gang(uint16_t v) { platform::RegWrite16(addr::kGangDataPort, v); }
  uint16_t GangRead() { return platform::RegRead16(addr::kGangDataPort); }
  void Compare(uint16_t value, uint16_t mask) {
    platform::RegWrite16(addr::kComparePort, value);
    platform::RegWrite16(addr::kCompareMask, mask);
  }
  // Read ID on every enabled DUT with the given CLE and ALE bits.
  void ReadId(uint32_t cle, uint32_t ale) {
    Adx(cle);
    Gang(0x90);
    Adx(ale);
    Gang(0x00);
    Adx(0);
  }
  uint16_t ReadDataReg(unsigned n) { return platform::RegRead16(addr::SelectorAddr(13 + n)); }

  std::unique_ptr<NandProgrammer> programmer;
  FpgaController* fpga = nullptr;
  NandChip* chips[4] = {};
};

TEST_F(FpgaControllerTest, GangReadComparesEachEnabledDut) {
  ReadId(kCle, kAle);
  Compare(0x00EC, 0);
  EXPECT_EQ(0, GangRead());  // makers all equal
  Compare(0x00B2, 0);
  EXPECT_EQ(0xB, GangRead());  // device units: only DUT 2 is 0xB2
  for (unsigned n = 0; n < 4; ++n) EXPECT_EQ(0x00B0 + n, ReadDataReg(n));

  ReadId(kCle, kAle);
  GangRead();
  Compare(0x00B0, 0x0003);  // the low two bits are not compared
  EXPECT_EQ(0, GangRead());

  // Per-socket compare: each DUT against its own write-data register.
  ReadId(kCle, kAle);
  GangRead();
  platform::RegWrite16(addr::SelectorAddr(26), 0x0008);
  for (unsigned n = 0; n < 4; ++n) platform::RegWrite16(addr::SelectorAddr(n), 0x00B0 + n);
  platform::RegWrite16(addr::SelectorAddr(2), 0x0000);
  Compare(0, 0);
  EXPECT_EQ(0x4, GangRead());
}

TEST_F(FpgaControllerTest, DisabledDutsGetNoCyclesAndNeverMismatch) {
  fpga->SetDut(0x5000);  // DUT 0 and DUT 2
  const uint64_t idle = chips[1]->Cycles();
  ReadId(kCle, kAle);
  Compare(0xFFFF, 0);
  EXPECT_EQ(0x5, GangRead());
  EXPECT_EQ(idle, chips[1]->Cycles());
  EXPECT_EQ(idle, chips[3]->Cycles());
}

TEST_F(FpgaControllerTest, SingleSocketPortReachesTheReadDutOnly) {
  ReadId(kCle, kAle);
  fpga->SetDut(0xF000 | 0x0300);  // read DUT 3
  EXPECT_EQ(0x00EC, platform::RegRead16(addr::kSingleDataPort));
  Compare(0x00EC, 0);
  EXPECT_EQ(0x8, GangRead());  // DUTs 0-2 at their maker unit, DUT 3 one further
}

TEST_F(FpgaControllerTest, WiringDecidesWhatAnswers) {
  // CLE and ALE on other lines than the adapter's: the chips take the
  // cycles as data and answer no ID.
  ReadId(1u << 17, 1u << 18);
  Compare(0x00EC, 0);
  EXPECT_EQ(0xF, GangRead());

  // Legacy wiring: CE per DUT in bits 0-3 (low selects), CLE bit 4, ALE bit 5.
  AdapterWiring legacy;
  legacy.legacy = true;
  fpga->SetWiring(legacy);
  Adx(0x0A);  // DUT 0 and DUT 2 selected
  Adx(0x0A | 0x10);
  Gang(0x90);
  Adx(0x0A | 0x20);
  Gang(0x00);
  Adx(0x0A);
  EXPECT_TRUE(chips[1]->ChipEnableHigh());
  EXPECT_FALSE(chips[2]->ChipEnableHigh());
  Compare(0x00EC, 0);
  EXPECT_EQ(0xA, GangRead());  // deselected DUTs 1 and 3 do not drive the bus
}

TEST_F(FpgaControllerTest, DataEnableGivesEveryDutItsOwnValue) {
  for (unsigned n = 0; n < 4; ++n) platform::RegWrite16(addr::SelectorAddr(n), 0x40 + n);
  platform::RegWrite16(addr::SelectorAddr(7), 0xFFFF);
  for (auto& chip : chips) chip->EnableTrace(4);
  Adx(kAle);
  Gang(0x1234);
  Adx(0);
  for (unsigned n = 0; n < 4; ++n) {
    ASSERT_FALSE(chips[n]->Trace().empty());
    EXPECT_EQ(0x40 + n, chips[n]->Trace().back().value);
  }
}

TEST_F(FpgaControllerTest, StateMachineStatusResultsAndReset) {
  constexpr uint32_t kBase = addr::kFpgaBase;
  auto sm = [](uint32_t off) { return platform::RegRead32(kBase + off); };
  auto set = [](uint32_t off, uint32_t v) { platform::RegWrite32(kBase + off, v); };
  set(0x84, 0x415);
  set(0x88, 72);
  set(0x90, 0xFFFF);
  set(0x94, kCle | kAle);
  set(0xA0, 0x2C000000);
  fpga->SetBusyPolls(2);
  chips[3]->NeverReadyAfter(0x30);

  // Compare of an erased page against a buffer of 0s: every bit differs.
  set(0x80, 0x200);
  EXPECT_EQ(1u, sm(0x80));
  EXPECT_EQ(1u, sm(0x80));
  EXPECT_EQ(0x80u, sm(0x80));  // DUT 3 never became ready
  EXPECT_EQ(0x77u, sm(0x8C));
  EXPECT_EQ(0x0FFFu, sm(0xA4));

  set(0x80, 0x10000);
  set(0x80, 0);
  EXPECT_EQ(0u, sm(0x80) | sm(0x8C) | sm(0xA4));
  EXPECT_EQ(0x415u, sm(0x84));  // configuration survives a reset

  // A standard FPGA has no state machine: a command reaches no chip.
  fpga->SetVersion(0x0100, 0);
  const uint64_t cycles = chips[0]->Cycles();
  set(0x80, 0x200);
  EXPECT_EQ(0u, sm(0x80) | sm(0x8C));
  EXPECT_EQ(cycles, chips[0]->Cycles());
}

}  // namespace
}  // namespace sim
