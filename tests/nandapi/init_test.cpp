// Driver initialisation: FPGA version classification, revision gates,
// defaults and what the driver leaves behind.
#include <gtest/gtest.h>

#include "driver_fixture.h"

namespace drivertest {
namespace {

using sim::addr::kFpgaBase;
using sim::addr::SelectorAddr;

struct VersionCase {
  uint16_t version;
  uint8_t revision;
  uint32_t error;           // 0: Initialize returns 0
  const char* error_text;
  const char* second_line;  // event-log line after the version line, or null
  bool speed_up;
  bool dut_ce;
};

class VersionTable : public DriverTest, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(VersionTable, ClassifiesAndLogs) {
  const VersionCase& c = GetParam();
  fpga->SetVersion(c.version, c.revision);
  api = NANDHardwareAPI::CreateObj();
  const HostErrorRaised e = Raised([&] { EXPECT_EQ(0, api->Initialize(hostp, false)); });
  EXPECT_EQ(c.error, e.code);
  if (c.error != 0) {
    EXPECT_STREQ(c.error_text, e.text);
    EXPECT_STREQ("NANDAPI", e.file);
  }
  EXPECT_EQ(c.speed_up, api->SpeedUpInstalled());
  EXPECT_EQ(c.dut_ce, api->IsDUTSpecificCESupported());

  char first[80];
  std::snprintf(first, sizeof first, "FPGA version (0x%X; revision %d)\n", c.version, c.revision);
  ASSERT_GE(Log().size(), 1u);
  EXPECT_EQ(first, Log()[0]);
  if (c.second_line == nullptr) {
    EXPECT_EQ(1u, Log().size());
  } else {
    ASSERT_EQ(2u, Log().size());
    EXPECT_EQ(c.second_line, Log()[1]);
  }
  // The self-tests run on a usable accelerated FPGA only; they move the
  // pattern table on by 1000 passes.
  EXPECT_EQ(c.speed_up ? 0x161C : 0x1234, NANDHardwareAPI::s_testPatterns[0]);
  EXPECT_EQ(c.speed_up, DebugContains("FPGARegisterTest\n") && DebugContains("FPGATest_BRAM\n"));
  if (c.error == 32) {
    EXPECT_TRUE(DebugContains(std::string(c.error_text) + "\n"));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Versions, VersionTable,
    ::testing::Values(
        VersionCase{0x0007, 0, 553, "wrong FPGA version",
                    "I expect to see a standard FPGA version 8 or higher, but this is version 0x7\n",
                    false, false},
        VersionCase{0x0000, 9, 553, "wrong FPGA version",
                    "I expect to see a standard FPGA version 8 or higher, but this is version 0x0\n",
                    false, false},
        VersionCase{0x0008, 0, 0, "", "Using standard FPGA (0x8)\n", false, false},
        VersionCase{0x0FFF, 7, 0, "", "Using standard FPGA (0xFFF)\n", false, false},
        VersionCase{0xF019, 5, 0, "", "Using Nandx16 TSOP FPGA (0xF019)\n", false, false},
        VersionCase{0x1234, 5, 0, "", nullptr, false, false},
        VersionCase{0xF112, 5, 0, "", nullptr, false, false},
        VersionCase{0xF110, 2, 32, "obsolete FPGA revision 0x2",
                    "Using Nand accelerated FPGA (0xF110; revision 2)\n", false, false},
        VersionCase{0xF110, 3, 0, "", "Using Nand accelerated FPGA (0xF110; revision 3)\n", true,
                    false},
        VersionCase{0xF111, 4, 0, "", "Using Nand accelerated FPGA (0xF111; revision 4)\n", true,
                    false},
        VersionCase{0xF111, 5, 0, "", "Using Nand accelerated FPGA (0xF111; revision 5)\n", true,
                    true}));

class InitTest : public DriverTest {};

TEST_F(InitTest, NullHostTableFetchesNothing) {
  api = NANDHardwareAPI::CreateObj();
  fpga->EnableAccessLog(true);
  EXPECT_EQ(1, api->Initialize(nullptr, false));
  EXPECT_TRUE(fpga->AccessLog().empty());
  EXPECT_FALSE(api->SpeedUpInstalled());
  EXPECT_EQ(12, api->m_fpgaVersion);
}

TEST_F(InitTest, RegisterAddressesFromTheHost) {
  const size_t from = hostp->Calls().size();
  Init(0x0010, 0);
  // Fetched in this order, the version register last.
  std::vector<std::string> fetched;
  for (size_t i = from; i < hostp->Calls().size(); ++i) {
    const sim::HostCall& c = hostp->Calls()[i];
    if (c.service == "FPGARegAddrGet")
      fetched.push_back(std::to_string(c.args.at(0)));
    else if (c.service.find("Get") != std::string::npos)
      fetched.push_back(c.service);
  }
  EXPECT_EQ((std::vector<std::string>{"SingleSocketBaseGet", "HostValue14Get", "HostValue15Get", "4",
                                      "0", "1", "2", "3", "13", "14", "15", "16", "7", "26", "21",
                                      "8", "9", "5", "12"}),
            fetched);
  EXPECT_EQ(sim::addr::kSingleDataPort, api->m_SINGLE_DATA_REG.Address());
  EXPECT_EQ(sim::addr::kGangDataPort, api->m_GANG_DATA_REG.Address());
  EXPECT_EQ(sim::addr::kComparePort, api->m_COMPARE_REG.Address());
  EXPECT_EQ(SelectorAddr(4), api->m_ADX_REG.Address());
  EXPECT_EQ(SelectorAddr(2), api->m_DUT_DATA_REG[2].Address());
  EXPECT_EQ(SelectorAddr(16), api->m_DUT_READ_REG[3].Address());
  EXPECT_EQ(SelectorAddr(5), api->m_EXT_PIN_CFG_REG.Address());
  EXPECT_EQ(kFpgaBase + 0x8C, api->m_SM_COMP_Q_REG.Address());
  EXPECT_EQ(kFpgaBase + 0xAC, api->m_SM_BUSYWAIT_REG.Address());
  EXPECT_EQ(kFpgaBase + 0x14000, api->m_BRAM_C.Address());
}

// The driver leaves legacy mode off, the wait states restored and bit 8 of
// the selector-26 register clear; on the accelerated FPGA the switch masks
// are zero and the state machine is reset.
TEST_F(InitTest, DeleteRestoresTheHardware) {
  for (const uint16_t version : {uint16_t{0x0010}, uint16_t{0xF111}}) {
    SCOPED_TRACE(version);
    if (version == 0xF111)
      InitAccelerated(5, true);
    else
      Init(version, 5, true);
    api->InitPins(PIN_CE, PIN_A6, PIN_A7, PIN_A5, PIN_A4);
    if (version == 0xF111) {
      api->m_switchMask[0] = 0xFFFF;
      api->SM_SetSwitchMask();
    }
    EXPECT_EQ(0x0110u, fpga->Selector(26) & 0x0110u);
    theLM_Phapi.SetFPGAAccessWS(3);
    EXPECT_EQ(3u, programmer().MemCtrl().WaitStates(3));
    ClearCalls();

    api->DeleteObj();
    api = nullptr;
    EXPECT_EQ(0u, fpga->Selector(26) & 0x0110u);
    EXPECT_EQ(5u, programmer().MemCtrl().WaitStates(3));  // as found at start
    ASSERT_FALSE(Calls().empty());
    EXPECT_EQ(26u, Calls()[0].service);
    EXPECT_EQ(0u, Calls()[0].pin);
    EXPECT_EQ(0u, fpga->SmReg(0x90) | fpga->SmReg(0x94) | fpga->SmReg(0x98));
  }
}

TEST_F(InitTest, CreateTakesTheStaticBufferLastInFirstOut) {
  NANDHardwareAPI* first = NANDHardwareAPI::CreateObj();
  first->DeleteObj();
  NANDHardwareAPI* again = NANDHardwareAPI::CreateObj();
  EXPECT_EQ(first, again);
  EXPECT_EQ(12, again->m_fpgaVersion);
  EXPECT_EQ(0u, again->m_cleMask);
  again->DeleteObj();
}

TEST_F(InitTest, SetFPGADefaultsZeroesInOrderAndChecks) {
  InitAccelerated(5);
  fpga->SetSelector(5, 0x4000);
  fpga->EnableAccessLog(true);
  api->SetFPGADefaults();
  std::vector<uint32_t> zeroed;
  for (const sim::FpgaAccess& a : fpga->AccessLog())
    if (a.write && a.value == 0 && a.addr >= kFpgaBase + 0x84 && a.addr <= kFpgaBase + 0xA0)
      zeroed.push_back(a.addr - kFpgaBase);
  ASSERT_GE(zeroed.size(), 7u);
  EXPECT_EQ((std::vector<uint32_t>{0x84, 0x88, 0x90, 0x94, 0x98, 0x88, 0xA0}),
            std::vector<uint32_t>(zeroed.begin(), zeroed.begin() + 7));
  EXPECT_EQ(0u, fpga->Selector(5) & 0x4000);  // extended pins disabled on revision 5

  fpga->Inject().stuck_high[kFpgaBase + 0x98] = 0x1;
  const HostErrorRaised e = Raised([&] { api->SetFPGADefaults(); });
  EXPECT_EQ(32u, e.code);
  EXPECT_STREQ("SetFPGADefaults: Register reset fail", e.text);
  fpga->Inject().stuck_high.clear();
}

}  // namespace
}  // namespace drivertest
