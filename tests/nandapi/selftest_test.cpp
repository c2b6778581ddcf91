// The accelerated FPGA's register and block-RAM self-tests.
#include <gtest/gtest.h>

#include "driver_fixture.h"

namespace drivertest {
namespace {

using sim::addr::kFpgaBase;
using sim::addr::SelectorAddr;

// The seven registers of the register test, in order.
const uint32_t kTestRegs[7] = {sim::addr::kComparePort, SelectorAddr(0), SelectorAddr(1),
                               SelectorAddr(2),         SelectorAddr(3), SelectorAddr(7),
                               SelectorAddr(9)};

class SelfTest : public DriverTest {
 protected:
  // Distinct values in the seven registers, to be found again afterwards.
  void PresetRegisters() {
    *api->m_COMPARE_REG = 0x0A0A;
    for (unsigned n = 0; n < 4; ++n) *api->m_DUT_DATA_REG[n] = static_cast<uint16_t>(0x0100 + n);
    *api->m_DUT_DATA_EN_REG = 0x0002;
    *api->m_BUS_MODE_REG = 0x00C4;
  }
  void ExpectRegistersRestored() {
    EXPECT_EQ(0x0A0A, *api->m_COMPARE_REG);
    for (unsigned n = 0; n < 4; ++n) EXPECT_EQ(0x0100 + n, *api->m_DUT_DATA_REG[n]);
    EXPECT_EQ(0x0002, *api->m_DUT_DATA_EN_REG);
    EXPECT_EQ(0x00C4, *api->m_BUS_MODE_REG & 0xFF);
  }
  void ExpectBramClear(bool second) {
    for (uint32_t j = 0; j < 2048; ++j) ASSERT_EQ(0u, fpga->BramWord(0x10000 + 4 * j)) << j;
    for (uint32_t j = 0; j < 16; ++j) ASSERT_EQ(0u, fpga->BramWord(0x12000 + 4 * j)) << j;
    if (!second) return;
    for (uint32_t j = 0; j < 2048; ++j) ASSERT_EQ(0u, fpga->BramWord(0x14000 + 4 * j)) << j;
  }
};

TEST_F(SelfTest, RegisterFailureNamesTheRegister) {
  InitAccelerated(4);
  for (unsigned k = 0; k < 7; ++k) {
    SCOPED_TRACE(k);
    PresetRegisters();
    fpga->Inject().stuck_low.clear();
    fpga->Inject().stuck_low[kTestRegs[k]] = 0x0010;
    const HostErrorRaised e = Raised([&] { api->FPGARegisterTest(); });
    EXPECT_EQ(32u, e.code);
    char text[64];
    std::snprintf(text, sizeof text, "FPGARegisterTest failed - code %u\n", k + 1);
    EXPECT_STREQ(text, e.text);
    fpga->Inject().stuck_low.clear();
    ExpectRegistersRestored();
  }
  EXPECT_EQ(0u, hostp->OutstandingAllocations());
}

// The last register that differs within a window wins.
TEST_F(SelfTest, LastDifferingRegisterWins) {
  InitAccelerated(4);
  fpga->Inject().stuck_low[kTestRegs[1]] = 0x0001;
  fpga->Inject().stuck_low[kTestRegs[4]] = 0x0001;
  EXPECT_STREQ("FPGARegisterTest failed - code 5\n",
               Raised([&] { api->FPGARegisterTest(); }).text);
  fpga->Inject().stuck_low.clear();
}

struct BramCase {
  uint32_t offset;  // word with a stuck-low bit
  uint32_t bit;
  unsigned code;
};

class BramTable : public SelfTest, public ::testing::WithParamInterface<BramCase> {};

TEST_P(BramTable, FailureCodeAndCleanUp) {
  const BramCase& c = GetParam();
  InitAccelerated(4);
  fpga->Inject().stuck_low[kFpgaBase + c.offset] = c.bit;
  const HostErrorRaised e = Raised([&] { api->FPGATest_BRAM(); });
  EXPECT_EQ(32u, e.code);
  char text[64];
  std::snprintf(text, sizeof text, "FPGATest_BRAM failed - code %u", c.code);
  EXPECT_STREQ(text, e.text);
  fpga->Inject().stuck_low.clear();
  ExpectBramClear(true);
  EXPECT_EQ(0u, hostp->OutstandingAllocations());
}

// Word 0 of a buffer holds 0 all through the counting phase, so a fault
// there shows only in the buffer phase.
INSTANTIATE_TEST_SUITE_P(Bram, BramTable,
                         ::testing::Values(BramCase{0x10004, 0x1, 1}, BramCase{0x14004, 0x1, 2},
                                           BramCase{0x10000, 0x8, 50}, BramCase{0x12000, 0x8, 51},
                                           BramCase{0x14000, 0x8, 52}));

TEST_F(SelfTest, HostWithoutMemoryRaises553) {
  InitAccelerated(4);
  hostp->FailAllocation(1);
  const HostErrorRaised e = Raised([&] { api->FPGATest_BRAM(); });
  EXPECT_EQ(553u, e.code);
  EXPECT_STREQ("FPGATest_BRAM: the host has no memory for the 16 KiB test buffer", e.text);
}

// A full pass: the registers come back as they were (the bus mode register
// holding only 8 bits still passes), the block RAM is clear, the buffer is
// returned, and the pattern table moves on by 1000 for each initialisation.
// Revision 3 has no separate second buffer: it is not touched.
TEST_F(SelfTest, PassesRestoreAndCarryThePatternsOver) {
  Init(0x0100, 0);
  PresetRegisters();
  api->DeleteObj();
  fpga->SetBusMode8Bit(true);
  fpga->SetVersion(0xF111, 4);
  api = NANDHardwareAPI::CreateObj();
  EXPECT_EQ(0, api->Initialize(hostp, false));
  ExpectRegistersRestored();
  ExpectBramClear(true);
  EXPECT_EQ(0u, hostp->OutstandingAllocations());
  const uint16_t initial[11] = {0x1234, 0x0000, 0xFFFF, 0x5555, 0xAA55, 0x55AA,
                                0x00FF, 0xFF00, 0xABCD, 0xDEAD, 0xBEEF};
  for (unsigned i = 0; i < 11; ++i)
    EXPECT_EQ(static_cast<uint16_t>(initial[i] + 1000), NANDHardwareAPI::s_testPatterns[i]);
  EXPECT_EQ(0x161C, NANDHardwareAPI::s_testPatterns[0]);
  api->DeleteObj();

  *IoPtr<uint32_t>(kFpgaBase + 0x14000) = 0xC0FFEE;
  fpga->SetVersion(0xF110, 3);
  api = NANDHardwareAPI::CreateObj();
  EXPECT_EQ(0, api->Initialize(hostp, false));
  EXPECT_EQ(static_cast<uint16_t>(0x1234 + 2000), NANDHardwareAPI::s_testPatterns[0]);
  EXPECT_EQ(0xC0FFEEu, fpga->BramWord(0x14000));
  ExpectBramClear(false);
}

}  // namespace
}  // namespace drivertest
