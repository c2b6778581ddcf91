// LM_Phapi's registers, sockets, board type and clock against the
// simulated programmer.
#include <gtest/gtest.h>

#include "LM_Phapi.h"
#include "sim/hw/address_map.h"
#include "tests/support/host_fixture.h"

namespace {

using testsupport::CatchRaise;

class Phapi : public testsupport::HostFixture {
 protected:
  void SetUp() override {
    HostFixture::SetUp();
    // Initialize runs again for every test, on registers and a host that the base fixture has just
    // set up.
    theLM_Phapi.Initialize();
  }
};

TEST_F(Phapi, InitializeFetchesAddressesInOrderAndFindsTheBoard) {
  std::vector<std::string> services;
  std::vector<uint64_t> selectors;
  for (const sim::HostCall& c : host().Calls()) {
    // Only the calls before the first SFValueGet belong to the address sequence, so the loop stops
    // there.
    if (c.service == "SFValueGet") break;
    services.push_back(c.service);
    // The service name alone does not tell the register requests apart, so their selectors are
    // collected separately. The six values match the six FPGARegAddrGet entries in the list below,
    // four before the socket and host values and two after them.
    if (c.service == "FPGARegAddrGet") selectors.push_back(c.args[0]);
  }
  const std::vector<std::string> expectedServices = {
      "FPGARegAddrGet", "FPGARegAddrGet", "FPGARegAddrGet", "FPGARegAddrGet", "SingleSocketBaseGet",
      "HostValue14Get", "HostValue15Get", "HostValue16Get", "FPGARegAddrGet", "FPGARegAddrGet"};
  EXPECT_EQ(services, expectedServices);
  EXPECT_EQ(selectors, (std::vector<uint64_t>{6, 5, 26, 12, 8, 21}));
  EXPECT_TRUE(LM_Phapi::m_initialized);
  EXPECT_EQ(theLM_Phapi.boardType, 1u);
  EXPECT_EQ(theLM_Phapi.savedWaitStates, 5u);
  EXPECT_EQ(theLM_Phapi.scopeReg.Address(), sim::addr::kScopeReg);
  EXPECT_EQ(theLM_Phapi.SingleSktBaseAddrGet(), sim::addr::kSingleDataPort);
  EXPECT_EQ(theLM_Phapi.GangSktBaseAddrGet(), sim::addr::kGangDataPort);
  EXPECT_EQ(theLM_Phapi.hostValue15, sim::addr::kComparePort);
  EXPECT_EQ(theLM_Phapi.hostValue16, sim::addr::kCompareMask);
}

TEST_F(Phapi, BoardTypeAndSavedWaitStatesFromTheMemoryController) {
  struct Case {
    unsigned board;
    uint32_t waitStates;
    uint32_t expectedType;
  } cases[] = {{1, 3, 1}, {2, 9, 2}, {0, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.board);
    programmer().MemCtrl().SetBoardType(c.board, c.waitStates);
    // The flag is static, so assigning a new object does not reset it. Clearing it here lets the
    // failing case show that an unknown board leaves the module uninitialised.
    LM_Phapi::m_initialized = false;
    theLM_Phapi = LM_Phapi();
    testsupport::Raised r = CatchRaise([] { theLM_Phapi.Initialize(); });
    EXPECT_EQ(theLM_Phapi.boardType, c.expectedType);
    if (c.expectedType == 0) {
      EXPECT_EQ(r.code, 37u);
      EXPECT_EQ(r.text, "unable to determine Controller Board type");
      EXPECT_FALSE(LM_Phapi::m_initialized);
      // The controller was set to 0 wait states, but with no board recognised nothing is taken
      // from it and the value stays at 8.
      EXPECT_EQ(theLM_Phapi.savedWaitStates, 8u);
      // Later use on an unknown board raises the same code as the failed detection but with its
      // own text.
      r = CatchRaise([] { theLM_Phapi.SetFPGAAccessWS(3); });
      EXPECT_EQ(r.code, 37u);
      EXPECT_EQ(r.text, "unknown Controller Board type");
    } else {
      EXPECT_FALSE(r.raised);
      EXPECT_EQ(theLM_Phapi.savedWaitStates, c.waitStates);
    }
  }
}

TEST_F(Phapi, DebugMessagesInEventlogFeature) {
  struct Case {
    bool present;
    uint32_t value;
    uint8_t expected;
  } cases[] = {{false, 0, 0}, {true, 0, 0}, {true, 1, 1}, {true, 7, 1}};
  for (const Case& c : cases) {
    if (c.present) {
      host().SetFeature("Debug Messages in Eventlog", c.value);
    } else {
      host().ClearFeature("Debug Messages in Eventlog");
    }
    // A new object drops the setting of the case before, so the result comes from this Initialize
    // alone. A missing feature gives 0, and a value such as 7 is reduced to 1.
    theLM_Phapi = LM_Phapi();
    theLM_Phapi.Initialize();
    EXPECT_EQ(theLM_Phapi.debugToEventLog, c.expected) << c.present << " " << c.value;
  }
}

TEST_F(Phapi, DutAndSocketMasks) {
  struct Case {
    // The socket mask is the DUT mask with its four bits mirrored: DUT bit 0 becomes socket bit 3,
    // so 0b0011 gives 0b1100. Symmetric masks such as 0b0110 stay the same.
    unsigned dutMask;
    unsigned socketMask;
  } cases[] = {{0b0001, 0b1000}, {0b1000, 0b0001}, {0b0110, 0b0110}, {0b0011, 0b1100}, {0xF, 0xF}, {0, 0}};
  for (const Case& c : cases) {
    theLM_Phapi.SetGangSktMode(static_cast<unsigned short>(c.dutMask));
    EXPECT_EQ(regs().EnabledDutMask(), c.dutMask);
    EXPECT_EQ(theLM_Phapi.ActiveDUTMaskGet(), c.dutMask);
    EXPECT_EQ(theLM_Phapi.ActiveSocketMaskGet(), c.socketMask) << c.dutMask;
    EXPECT_EQ(ActiveSocketMaskGet(), c.socketMask);
  }
}

TEST_F(Phapi, GangModeKeepsOtherDutBitsAndClearsSingleMode) {
  regs().SetDut(0x0B00);  // byte swap and read index 3
  regs().SetSelector(sim::ProgrammerRegisters::kSelCtrl, 0x0280);
  theLM_Phapi.SetGangSktMode(0x5);
  // The DUT mask sits in the top four bits: 0x5 becomes 0x5000, and the 0x0B00 already there is
  // kept.
  EXPECT_EQ(regs().Dut(), 0x5B00);
  // Only bit 0x0200, the single-socket bit, is cleared from 0x0280. The other bit must survive.
  EXPECT_EQ(regs().Ctrl(), 0x0080);

  // 16 needs a fifth bit. It is refused before the register is written, as the unchanged value
  // shows.
  const testsupport::Raised r = CatchRaise([] { theLM_Phapi.SetGangSktMode(16); });
  EXPECT_EQ(r.code, 39u);
  EXPECT_EQ(regs().Dut(), 0x5B00);
}

TEST_F(Phapi, SingleSocketModeSelectsOneDut) {
  struct Case {
    unsigned short dut;
    uint16_t dutReg;
    unsigned short readSocket;
  } cases[] = {{1, 0x1000, 4}, {2, 0x2100, 3}, {3, 0x4200, 2}, {4, 0x8300, 1}, {0, 0x0000, 4}};
  // DUT n sets enable bit 12 + n - 1 and puts the read index n - 1 in bits 8 and 9. For DUT 3 that
  // is 0x4000 + 0x0200 = 0x4200, read at socket 5 - 3 = 2. DUT 0 enables none and leaves the index
  // at 0, so socket 4 is reported.
  for (const Case& c : cases) {
    // All enable bits and read index 3 are set beforehand, so leftovers would show. The byte-swap
    // bit 0x0800 has to come through unchanged.
    regs().SetDut(0xF300 | 0x0800);
    theLM_Phapi.SetSingleSktMode(c.dut);
    EXPECT_EQ(regs().Dut(), c.dutReg | 0x0800) << c.dut;
    EXPECT_TRUE(regs().SingleSocketMode());
    unsigned short skt = 0;
    EXPECT_TRUE(theLM_Phapi.ActiveReadSocketGet(&skt));
    EXPECT_EQ(skt, c.readSocket);
    unsigned short dut = 0;
    EXPECT_TRUE(theLM_Phapi.ActiveReadDUTGet(&dut));
    EXPECT_EQ(dut, 5 - c.readSocket);
  }
  const uint16_t before = regs().Dut();
  EXPECT_EQ(CatchRaise([] { theLM_Phapi.SetSingleSktMode(5); }).code, 39u);
  EXPECT_EQ(regs().Dut(), before);
  theLM_Phapi.SetGangSktMode(0xF);
  unsigned short dut = 0;
  // In gang mode there is no single DUT being read, so the call returns false.
  EXPECT_FALSE(theLM_Phapi.ActiveReadDUTGet(&dut));
}

TEST_F(Phapi, AddressShiftFollowsByteSwap) {
  struct Case {
    bool swap;
    bool on;
    bool shiftBit;
  } cases[] = {{true, true, true}, {true, false, false}, {false, true, false}, {false, false, true}};
  for (const Case& c : cases) {
    // Byte swap is set first because EnableAddressShift depends on its current state. Bit 0x2 ends
    // up set when both settings are equal: swap on with shift on, or swap off with shift off.
    theLM_Phapi.EnableHWByteSwap(c.swap);
    EXPECT_EQ(regs().ByteSwap(), c.swap);
    theLM_Phapi.EnableAddressShift(c.on);
    EXPECT_EQ((regs().NandMode() & 0x2) != 0, c.shiftBit) << c.swap << c.on;
  }
}

TEST_F(Phapi, NandModeBits) {
  regs().SetSelector(sim::ProgrammerRegisters::kSelNandMode, 0x0412);
  struct Case {
    int mode;
    uint16_t expected;
  } cases[] = {{1, 0x0410}, {0, 0x0012}, {2, 0x0010}};
  // The cases build on each other, so their order matters. Mode 1 clears bit 0x0002 of 0x0412,
  // mode 0 sets it and clears 0x0400, and mode 2 leaves both clear. Bit 0x0010 is kept throughout,
  // as it belongs to the legacy mode tested below.
  for (const Case& c : cases) {
    theLM_Phapi.Set32BitAddressShift(c.mode);
    EXPECT_EQ(regs().NandMode(), c.expected) << c.mode;
  }
  theLM_Phapi.SetNandLegacyMode(false);
  EXPECT_EQ(regs().NandMode(), 0x0000);
  theLM_Phapi.SetNandLegacyMode(true);
  EXPECT_EQ(regs().NandMode(), 0x0010);
}

TEST_F(Phapi, ControlOscillatorAndScope) {
  // The bits around the frequency field are set to ones, so a write that spills over would show.
  // Frequency 2 changes only the third byte: 0xFF00FFFF becomes 0xFF02FFFF.
  regs().SetSelector(sim::ProgrammerRegisters::kSelOscFreq, 0xFF00FFFFu);
  theLM_Phapi.OSC_Control_A31(true, AlgorithmTypes::OSC_FREQ_2);
  // The enable bit is active low: switching the oscillator on clears bit 31, while bit 0x1000 of
  // the control register is set.
  EXPECT_EQ(regs().OscEnable() & 0x80000000u, 0u);
  EXPECT_EQ(regs().OscFreq(), 0xFF02FFFFu);
  EXPECT_EQ(regs().Ctrl() & 0x1000, 0x1000);
  theLM_Phapi.OSC_Control_A31(false, AlgorithmTypes::OSC_FREQ_0);
  EXPECT_EQ(regs().OscEnable() & 0x80000000u, 0x80000000u);
  EXPECT_EQ(regs().Ctrl() & 0x1000, 0);

  theLM_Phapi.SetGNGWSBit(true);
  // Comparing the whole register works because switching the oscillator off has left it at zero.
  EXPECT_EQ(regs().Ctrl(), 0x0080);
  theLM_Phapi.SetGNGWSBit(false);
  EXPECT_EQ(regs().Ctrl(), 0x0000);
  ScopePinSet(true);
  EXPECT_EQ(regs().Scope(), 0x0080);
  ScopePinSet(false);
  EXPECT_EQ(regs().Scope(), 0x0000);

  regs().SetFpgaVersion(0xF111);
  // The revision is given a different value to show that FPGAVerGet returns the version alone.
  regs().SetFpgaRevision(6);
  EXPECT_EQ(theLM_Phapi.FPGAVerGet(), 0xF111);
}

TEST_F(Phapi, FpgaAccessWaitStatesOnEitherBoard) {
  for (unsigned board : {1u, 2u}) {
    SCOPED_TRACE(board);
    // The FPGA is reached through chip select 3 on board type 1 and chip select 0 on type 2, so
    // the board type decides which option register is changed.
    const unsigned cs = board == 1 ? 3 : 0;
    programmer().MemCtrl().SetBoardType(board, 6);
    theLM_Phapi = LM_Phapi();
    theLM_Phapi.Initialize();
    // Wait states occupy bits 4 to 7, so 11 is stored as 0xB0. The remaining bits are noted here
    // to check that they are preserved.
    const uint32_t otherBits = programmer().MemCtrl().Option(cs) & ~0xF0u;
    theLM_Phapi.SetFPGAAccessWS(11);
    EXPECT_EQ(programmer().MemCtrl().WaitStates(cs), 11u);
    EXPECT_EQ(programmer().MemCtrl().Option(cs) & ~0xF0u, otherBits);
    // -1 restores the value saved by Initialize, which is the 6 set for this board above.
    theLM_Phapi.SetFPGAAccessWS(-1);
    EXPECT_EQ(programmer().MemCtrl().WaitStates(cs), 6u);
    // The field has four bits, so 16 does not fit, and -1 is the only negative value accepted
    // here. A refused value leaves the register as it was.
    for (int bad : {16, -2}) {
      EXPECT_EQ(CatchRaise([bad] { theLM_Phapi.SetFPGAAccessWS(bad); }).code, 39u);
      EXPECT_EQ(programmer().MemCtrl().WaitStates(cs), 6u);
    }
  }
}

TEST_F(Phapi, ClockMsCountsWrapsOfTheMicrosecondClock) {
  // Reading the simulated clock normally may advance it. A step of zero keeps the values below
  // exact.
  sim::SystemClock::SetStepPerRead(0);
  sim::SystemClock::Set(4294000000u);
  EXPECT_EQ(LM_Phapi::ClockMS(), 4294000u);
  sim::SystemClock::Set(5000);  // the clock wrapped
  // A reading lower than the last one counts as a wrap. One wrap is 4294967296 microseconds, which
  // adds 4294967 whole milliseconds to the 5 from the new reading.
  EXPECT_EQ(LM_Phapi::ClockMS(), 5u + 4294967u);
  sim::SystemClock::Set(6000);
  // The clock has only moved on from 5000 to 6000, so no second wrap is added.
  EXPECT_EQ(LM_Phapi::ClockMS(), 6u + 4294967u);
}

// A plain test without the fixture, because the fixture would already have called Initialize and
// hidden the lazy start.
TEST(PhapiWithoutHost, FreeWrappersInitialiseLazily) {
  testsupport::ResetModuleAndPlatform();
  sim::Programmer programmer;
  LM_Phapi::LMRegisterAPI(&programmer.Host());
  EXPECT_FALSE(LM_Phapi::m_initialized);
  programmer.Registers().SetEnabledDutMask(0b0010);
  // This first call through a free wrapper has to initialise the module before it can read the
  // register.
  EXPECT_EQ(ActiveDUTMaskGet(), 0b0010);
  EXPECT_TRUE(LM_Phapi::m_initialized);
  EXPECT_EQ(GangSktBaseAddrGet(), sim::addr::kGangDataPort);
  // The registered host belongs to the local programmer, so the module must let go of it before
  // that object is destroyed.
  LM_Phapi::ModuleReset();
}

}  // namespace
