// The page state machine operations: configuration words, commands and the
// two result operations with their time-outs.
#include <gtest/gtest.h>

#include "driver_fixture.h"

namespace drivertest {
namespace {

using sim::addr::kFpgaBase;
// The state machine's control register. Writes start a command or a reset, and reads return the
// status that the result operations poll.
constexpr uint32_t kCtrl = kFpgaBase + 0x80;

// The parms initialisers are positional: page size, address bytes, data width, wait states,
// two-byte read command, and the delay before the busy poll in microseconds.
struct ParmsCase {
  uint8_t revision;
  NAND_API_PARMS parms;
  uint32_t count_word;
  uint32_t data_mask;
  uint32_t second_start;
};

class ParmsTable : public DriverTest, public ::testing::WithParamInterface<ParmsCase> {};

// The count word holds the address bytes from bit 0, the two-byte read flag in bit 4, a width code
// from bit 8 (3 for 8 bits, 4 for 16) and the wait states from bit 12. Five address bytes, the
// flag and 16 bits give 0x5 | 0x10 | 0x400 = 0x415.
TEST_P(ParmsTable, ConfigurationWord) {
  const ParmsCase& c = GetParam();
  InitAccelerated(c.revision);
  api->SM_InitNandParameters(&c.parms);
  EXPECT_EQ(c.count_word, fpga->SmReg(0x84));
  EXPECT_EQ(c.parms.PageSize & 0xFFFF, fpga->SmReg(0x88));
  EXPECT_EQ(c.data_mask, api->m_switchMask[0]);
  EXPECT_EQ(c.second_start, api->m_bramSecondStart);
}

INSTANTIATE_TEST_SUITE_P(
    Parms, ParmsTable,
    ::testing::Values(ParmsCase{4, {2112, 5, 16, 0, true, 0}, 0x415, 0xFFFF, 0x1000},
                      ParmsCase{3, {2112, 5, 16, 0, true, 0}, 0x415, 0xFFFF, 0x800},
                      ParmsCase{4, {528, 3, 8, 2, false, 0}, 0x2303, 0xFF, 0x4000},
                      ParmsCase{3, {528, 4, 8, 0, false, 0}, 0x304, 0xFF, 0x1000},
                      // Wait states keep bits 0-2, address bytes bits 0-2, the
                      // length its low 16 bits.
                      ParmsCase{5, {0x12345, 13, 16, 9, false, 0}, 0x1405, 0xFFFF, 0x1000}));

class StateMachineTest : public DriverTest {};

// Both configuration registers are read back after writing, and a difference raises an error that
// names the register.
TEST_F(StateMachineTest, ConfigurationErrors) {
  InitAccelerated(5);
  NAND_API_PARMS parms{2112, 5, 12, 0, false, 0};
  HostErrorRaised e = Raised([&] { api->SM_InitNandParameters(&parms); });
  EXPECT_EQ(32u, e.code);
  EXPECT_STREQ("unsupported data width", e.text);

  parms.DataWidth = 16;
  // The count word for these parameters is 0x405. With bit 10 stuck low it reads back as 0x005.
  fpga->Inject().stuck_low[kFpgaBase + 0x84] = 0x400;
  e = Raised([&] { api->SM_InitNandParameters(&parms); });
  EXPECT_EQ(32u, e.code);
  EXPECT_STREQ("SM_COUNT_REG verify fail", e.text);

  // The first fault has to go, or the count register would fail again before the length register
  // is checked.
  fpga->Inject().stuck_low.clear();
  fpga->Inject().stuck_high[kFpgaBase + 0x88] = 0x10000;
  e = Raised([&] { api->SM_InitNandParameters(&parms); });
  EXPECT_EQ(32u, e.code);
  EXPECT_STREQ("m_SM_START_ADDR_REG verify fail", e.text);
}

// The delay is given in microseconds and written in 48 MHz clocks: 25 * 48 = 1200. Revision 5 must
// not touch register 0xAC at all and only prints a warning.
TEST_F(StateMachineTest, BusyPollDelayOnlyFromRevisionSix) {
  NAND_API_PARMS parms{2112, 5, 16, 0, true, 25};
  InitAccelerated(6);
  api->SM_InitNandParameters(&parms);
  EXPECT_EQ(1200u, fpga->SmReg(0xAC));
  api->DeleteObj();

  EXPECT_TRUE(DebugContains("*m_SM_BUSYWAIT_REG = #1200(clks at 48Mhz)\n"));
  EXPECT_TRUE(DebugContains(
      "NandAPI params: PageSize=2112\tNumAddrBytes=5\tTwoByteReadCmd=1\tWaitStates=0\n"));

  InitAccelerated(5);
  fpga->EnableAccessLog(true);
  api->SM_InitNandParameters(&parms);
  for (const sim::FpgaAccess& a : fpga->AccessLog()) EXPECT_NE(kFpgaBase + 0xAC, a.addr);
  EXPECT_TRUE(DebugContains(
      "*WARNNING, Delay before busy poll NOT supportted while uSdelayBusyPoll = #25!!!!!\n"));
}

// The length register has to be written before the control register, because the control write
// starts the command. The lists are compared as a whole, so an extra write fails too.
TEST_F(StateMachineTest, CommandsWriteLengthThenControl) {
  InitAccelerated(5);
  NAND_API_PARMS parms{2112, 5, 16, 0, true, 0};
  api->SM_InitNandParameters(&parms);
  fpga->EnableAccessLog(true);
  api->SM_DataWriteBuff8(2112, true);
  api->SM_DataWriteBuff8(2112, false);
  // Only the low 16 bits of the length are used, so 0x10840 is written as 0x0840. The second
  // argument changes the upper half of the length word, and the third selects command 0x200 or
  // 0x400.
  EXPECT_EQ(0, api->SM_DataCompareBuff8(0x10840, false, true));
  EXPECT_EQ(0, api->SM_DataCompareBuff8(64, true, false));
  std::vector<std::pair<uint32_t, uint32_t>> writes;
  for (const sim::FpgaAccess& a : fpga->AccessLog())
    if (a.write) writes.emplace_back(a.addr - kFpgaBase, a.value);
  const std::vector<std::pair<uint32_t, uint32_t>> expected = {
      {0x88, 0x30000840}, {0x80, 0x100}, {0x88, 0x840}, {0x80, 0x100},
      {0x88, 0x0840},     {0x80, 0x200}, {0x88, 0x30000040}, {0x80, 0x400}};
  EXPECT_EQ(expected, writes);
}

TEST_F(StateMachineTest, SwitchMasksAddressSlotsAndInterleavedVerify) {
  InitAccelerated(5);
  api->m_switchMask[0] = 0xFFFF;
  api->m_switchMask[1] = 0x60000000;
  api->m_switchMask[2] = 0x3;
  api->SM_SetSwitchMask();
  EXPECT_EQ(0xFFFFu, fpga->SmReg(0x90));
  EXPECT_EQ(0x60000000u, fpga->SmReg(0x94));
  EXPECT_EQ(0x3u, fpga->SmReg(0x98));
  api->SM_ResetSwitchMask();
  // The OR of the three registers is 0 only if each of them is 0.
  EXPECT_EQ(0u, fpga->SmReg(0x90) | fpga->SmReg(0x94) | fpga->SmReg(0x98));

  const uint32_t words[5] = {1, 2, 3, 4, 5};
  api->SM_SetNandAddr(words, false);
  api->SM_SetNandAddr(words, true);
  // The second address slot begins 0x20 bytes after the first. That is room for eight words, so
  // five fit without reaching it.
  for (uint32_t i = 0; i < 5; ++i) {
    EXPECT_EQ(words[i], fpga->BramWord(0x12000 + 4 * i));
    EXPECT_EQ(words[i], fpga->BramWord(0x12020 + 4 * i));
  }

  NAND_API_PARMS parms{2112, 5, 16, 0, true, 0};
  api->SM_InitNandParameters(&parms);
  api->SM_SetInterleavedVerify(true);
  // Interleaved verify is bit 5 of the count word: 0x415 | 0x20 = 0x435. The other fields must
  // survive both switches.
  EXPECT_EQ(0x435u, fpga->SmReg(0x84));
  api->SM_SetInterleavedVerify(false);
  EXPECT_EQ(0x415u, fpga->SmReg(0x84));
}

uint32_t CountReads(const sim::FpgaController& fpga, uint32_t addr) {
  uint32_t n = 0;
  for (const sim::FpgaAccess& a : fpga.AccessLog())
    if (!a.write && a.addr == addr) ++n;
  return n;
}

// Compares the complete list of control writes, so it holds only if the reset pair, 0x10000 and
// then 0, is all that was written there since the log was last empty.
bool EndsWithReset(const sim::FpgaController& fpga) {
  std::vector<uint32_t> ctrl_writes;
  for (const sim::FpgaAccess& a : fpga.AccessLog())
    if (a.write && a.addr == kCtrl) ctrl_writes.push_back(a.value);
  return ctrl_writes == std::vector<uint32_t>{0x10000, 0};
}

// Once the state machine is idle, a result operation returns without a reset. Three busy polls and
// the idle one make four reads, and the equal log size shows that nothing else was accessed.
TEST_F(StateMachineTest, IdleResultsReadOnlyTheStatus) {
  InitAccelerated(5);
  fpga->SetBusyPolls(3);
  api->SM_DataWriteBuff8(16, false);
  fpga->ClearAccessLog();
  fpga->EnableAccessLog(true);
  EXPECT_EQ(0, api->SM_ProgData_GetResult());
  EXPECT_EQ(4u, fpga->AccessLog().size());  // three busy reads, then idle
  EXPECT_EQ(4u, CountReads(*fpga, kCtrl));

  fpga->ClearAccessLog();
  EXPECT_EQ(0, api->SM_VerData_GetResult());
  // The verify operation also fetches the compare result, once.
  EXPECT_EQ(1u, CountReads(*fpga, kFpgaBase + 0x8C));
}

// Injected faults with the results they must lead to. dut_busy has one bit per DUT, and comp_q is
// the forced compare result.
struct TimeoutCase {
  bool sm_busy;
  uint8_t dut_busy;
  uint32_t comp_q;
  uint8_t prog_result;
  uint8_t ver_result;
  const char* reason;  // the debug line's end
};

class TimeoutTable : public DriverTest, public ::testing::WithParamInterface<TimeoutCase> {};

// A DUT time-out puts the busy mask into both halves of the result, so 0x5 becomes 0x55. Verify
// also ORs in the compare result: 0x88 | 0x01 = 0x89. A state machine time-out gives 0xFF whatever
// the DUT mask is.
TEST_P(TimeoutTable, ResultAndResetAfterTheLastPoll) {
  const TimeoutCase& c = GetParam();
  InitAccelerated(5);
  fpga->Inject().sm_stuck_busy = c.sm_busy;
  fpga->Inject().dut_stuck_busy = c.dut_busy;
  fpga->Inject().comp_q_force = c.comp_q;
  fpga->EnableAccessLog(true);
  EXPECT_EQ(c.prog_result, api->SM_ProgData_GetResult());
  EXPECT_EQ(NANDHardwareAPI::kProgResultPolls, CountReads(*fpga, kCtrl));
  // Programming does not read the compare result, which is why the forced 0x01 is missing from its
  // 0x88.
  EXPECT_EQ(0u, CountReads(*fpga, kFpgaBase + 0x8C));
  EXPECT_TRUE(EndsWithReset(*fpga));
  EXPECT_TRUE(DebugContains(std::string("ProgData_GetResult: ") + c.reason));

  // Without this, the polls and the reset of the first operation would be counted again for the
  // second.
  fpga->ClearAccessLog();
  EXPECT_EQ(c.ver_result, api->SM_VerData_GetResult());
  EXPECT_EQ(NANDHardwareAPI::kVerResultPolls, CountReads(*fpga, kCtrl));
  EXPECT_TRUE(EndsWithReset(*fpga));
  EXPECT_TRUE(DebugContains(std::string("VerData_GetResult: ") + c.reason));
  fpga->EnableAccessLog(false);
  fpga->Inject() = sim::FpgaFaults();
}

INSTANTIATE_TEST_SUITE_P(Timeouts, TimeoutTable,
                         ::testing::Values(
                             TimeoutCase{false, 0x5, 0, 0x55, 0x55, "DUT timeout, mask 0x5\n"},
                             TimeoutCase{false, 0x8, 0x01, 0x88, 0x89, "DUT timeout, mask 0x8\n"},
                             TimeoutCase{true, 0x5, 0, 0xFF, 0xFF, "SM timeout\n"}));

// The result has eight bits, so 0x100 cannot be returned and raises an error after the value is
// printed. A value that fits, 0x3, is returned as it is.
TEST_F(StateMachineTest, CompareResultAboveEightBitsIsAnError) {
  InitAccelerated(5);
  fpga->Inject().comp_q_force = 0x100;
  const HostErrorRaised e = Raised([&] { api->SM_VerData_GetResult(); });
  EXPECT_EQ(32u, e.code);
  EXPECT_STREQ("VerData_GetResult: invalid SM_COMP_Q_REG", e.text);
  EXPECT_TRUE(DebugContains("VerData_GetResult: SM_COMP_Q_REG return 0x100\n"));
  fpga->Inject().comp_q_force = 0x3;
  EXPECT_EQ(0x3, api->SM_VerData_GetResult());
  fpga->Inject() = sim::FpgaFaults();
}

struct ClearCase {
  sim::FpgaFaults faults;
  const char* text;
};

// Each case has a single fault and expects the message of the check that finds it.
TEST_F(StateMachineTest, ClearChecksEveryResultRegister) {
  InitAccelerated(5);
  std::vector<ClearCase> cases(4);
  cases[0].faults.sm_stuck_busy = true;
  cases[0].text = "Clear: SM busy fail";
  cases[1].faults.reset_keeps_ctrl = true;
  cases[1].text = "Clear: SM reset failed";
  cases[2].faults.comp_q_force = 0x1;
  cases[2].text = "Clear: Compare result reset failed";
  cases[3].faults.biterr_force = 0x10;
  cases[3].text = "Clear: BitError result reset failed";
  // A run without faults must pass first, so that the errors below come from the injected faults.
  api->SM_Clear();
  for (const ClearCase& c : cases) {
    // The whole fault set is replaced, not added to; a fault left from an earlier case could raise
    // its own message first.
    fpga->Inject() = c.faults;
    const HostErrorRaised e = Raised([&] { api->SM_Clear(); });
    EXPECT_EQ(32u, e.code) << c.text;
    EXPECT_STREQ(c.text, e.text);
  }
  fpga->Inject() = sim::FpgaFaults();
}

}  // namespace
}  // namespace drivertest
