// Addressing: translation to sockets and dies, address cycles of every
// style, DUT switching, the ready wait and the error address.
#include <vector>

#include "tests/stdnand/engine_fixture.h"

namespace enginetest {
namespace {

using testsupport::Raised;

// The values of the address cycles a chip took, in order.
std::vector<uint16_t> AddressCycles(const sim::NandChip& chip) {
  std::vector<uint16_t> out;
  for (const sim::NandTraceEntry& e : chip.Trace()) {
    if (e.kind == sim::NandTraceKind::kAddress) out.push_back(e.value);
  }
  return out;
}

// Keeps the command cycles in bus order and drops address and data cycles, so a test can compare
// the command sequence alone.
std::vector<uint16_t> Commands(const sim::NandChip& chip) {
  std::vector<uint16_t> out;
  for (const sim::NandTraceEntry& e : chip.Trace()) {
    if (e.kind == sim::NandTraceKind::kCommand) out.push_back(e.value);
  }
  return out;
}

// The device's own geometry: 64 pages, 2048 blocks.
class AddrTest : public EngineTest {
 protected:
  // The larger geometry makes room for the block numbers used here, such as 0x123 and 0x400, and
  // gives the 64 pages per block from which the expected rows are computed.
  sim::NandSetup Setup() const override {
    sim::NandSetup setup = EngineTest::Setup();
    setup.chip.geometry = sim::NandGeometry::Default();
    return setup;
  }
  // Initialised, chips powered and selected, traces on.
  void Ready() {
    // A fatal assertion leaves this helper but not the test that called it, which is why callers
    // check HasFatalFailure() next. Traces start last, so the cycles of initialisation and
    // power-up are not in them.
    ASSERT_FALSE(CreateAndInit().raised);
    hostp->Supply1Set(180, 1);
    engine->CE(0);
    for (sim::NandChip* chip : chips) chip->EnableTrace(256);
  }
};

// The style fixes how many column and row bytes go out, low byte first. Style 5 sends two column
// bytes and three row bytes, style 0 one and two, style 1 one and three, style 2 two and two. A
// row-only call drops the leading column bytes, so style 5 shrinks from 0, 0, C3, 48, 00 to C3,
// 48, 00.
TEST_F(AddrTest, AddressCyclesOfAPageByStyle) {
  struct Case {
    uint32_t style;
    bool rowOnly;
    std::vector<uint16_t> cycles;
  };
  // Row 0x48C3: page 3 of die block 0x123 with 64 pages per block.
  const Case cases[] = {
      {5, false, {0, 0, 0xC3, 0x48, 0x00}}, {5, true, {0xC3, 0x48, 0x00}},
      {0, false, {0, 0xC3, 0x48}},          {0, true, {0xC3, 0x48}},
      {1, false, {0, 0xC3, 0x48, 0x00}},    {2, false, {0, 0, 0xC3, 0x48}},
      {4, true, {0xC3, 0x48}},              {7, false, {0, 0, 0xC3, 0x48, 0x00}},
  };
  Ready();
  if (HasFatalFailure()) return;
  const uint32_t dieBlocks[4] = {0x123, 0x123, 0x123, 0x123};
  for (const Case& c : cases) {
    // The style is changed on the finished engine, so one initialisation serves every case; the
    // cleared trace keeps the cycles of earlier cases out of the comparison.
    engine->m_AleStyle = c.style;
    chips[0]->ClearTrace();
    EXPECT_EQ(0, engine->BlkAddSet(0x00, false, 0x123, dieBlocks, 3, 70, c.rowOnly));
    EXPECT_EQ(c.cycles, AddressCycles(*chips[0])) << "style " << c.style << " " << c.rowOnly;
  }
  AllowBusFaults();
}

TEST_F(AddrTest, EachSlotGetsItsOwnRowAndWaitAndRepeatSendsTheCommandAgain) {
  Ready();
  if (HasFatalFailure()) return;
  // The rows come from these per-slot blocks and not from the block number 7 passed beside them.
  // Page 5 gives rows 0x45, 0x85, 0xC5 and, for slot 3, 0x400 * 64 + 5 = 0x10005, whose bytes 05,
  // 00, 01 show that the third row cycle is really used.
  const uint32_t dieBlocks[4] = {1, 2, 3, 0x400};
  EXPECT_EQ(0, engine->BlkAddSet(0x00, true, 7, dieBlocks, 5, 70, false));
  for (unsigned n = 0; n < 4; ++n) {
    const uint32_t row = dieBlocks[n] * 64 + 5;
    EXPECT_EQ((std::vector<uint16_t>{0, 0, static_cast<uint16_t>(row & 0xFF),
                                     static_cast<uint16_t>(row >> 8 & 0xFF),
                                     static_cast<uint16_t>(row >> 16)}),
              AddressCycles(*chips[n]))
        << n;
    // Status poll before, the command, the wait's status command, the command again.
    EXPECT_EQ((std::vector<uint16_t>{0x70, 0x00, 0x70, 0x00}), Commands(*chips[n])) << n;
  }
}

TEST_F(AddrTest, ResetBeforeReadResetsTheDeviceFirst) {
  // The flag has to be in the parameters before Ready() builds the engine from them.
  parms.m_algFlags = 0x4;
  Ready();
  if (HasFatalFailure()) return;
  EXPECT_TRUE(engine->m_bResetBeforeRead);
  const uint32_t dieBlocks[4] = {0, 0, 0, 0};
  EXPECT_EQ(0, engine->BlkAddSet(0x00, false, 0, dieBlocks, 0, 70, false));
  // A status poll comes first, then the reset 0xFF, the status command of the wait for that reset,
  // and finally the read command. The command is not sent twice here because the second argument
  // is false.
  EXPECT_EQ((std::vector<uint16_t>{0x70, 0xFF, 0x70, 0x00}), Commands(*chips[2]));
}

TEST_F(AddrTest, DevAddrWordsCarryOneByteOfEverySlot) {
  ASSERT_NE(nullptr, Create());
  const uint32_t dieBlocks[4] = {0x123, 0x123, 0x123, 0x123};
  // The nines make a word the call failed to write stand out from a real zero.
  uint32_t out[5] = {9, 9, 9, 9, 9};
  engine->m_AleStyle = 5;
  // Each output word is one address cycle for the whole gang, with slot n in byte n. Equal rows
  // therefore repeat one byte four times, as in 0xC3C3C3C3.
  engine->GenerateDevAddr(dieBlocks, 3, out);
  EXPECT_EQ((std::vector<uint32_t>{0, 0, 0xC3C3C3C3, 0x48484848, 0}),
            std::vector<uint32_t>(out, out + 5));
  // Rows 0x1, 0x41, 0x81 and 0x100001.
  const uint32_t mixed[4] = {0, 1, 2, 0x4000};
  // Style 1 has one column word, so the row starts at the second word. The low bytes 01, 41, 81,
  // 01 for slots 0 to 3 pack to 0x01814101, the middle bytes are zero, and the 0x10 of slot 3
  // alone lands in the top byte of the fourth word.
  engine->m_AleStyle = 1;
  engine->GenerateDevAddr(mixed, 1, out);
  EXPECT_EQ((std::vector<uint32_t>{0, 0x01814101, 0x00000000, 0x10000000, 0}),
            std::vector<uint32_t>(out, out + 5));
  // The block is shifted up by 12 bits and the page fills the low bits: 5 and 3 give 0x5003. For
  // block 0xFFFFFFFF the bits shifted past 32 are lost, leaving 0xFFFFF03F.
  EXPECT_EQ(0x5003u, static_cast<uint32_t>(engine->DeviceAddrCompute(5, 3)));
  EXPECT_EQ(0xFFFFF03Fu, static_cast<uint32_t>(engine->DeviceAddrCompute(0xFFFFFFFF, 0x3F)));
}

TEST_F(AddrTest, BusyWaitWithoutPollsOnlySendsTheStatusCommand) {
  Ready();
  if (HasFatalFailure()) return;
  // A zero first argument means no polling. The status command still goes out, and the call
  // returns 0 without having learnt whether the chips are ready.
  EXPECT_EQ(0, engine->BusyWait(0, AlgorithmTypes::READ, 0, true));
  const std::vector<sim::NandTraceEntry> trace = chips[1]->Trace();
  ASSERT_EQ(1u, trace.size());
  EXPECT_EQ(sim::NandTraceKind::kCommand, trace[0].kind);
  EXPECT_EQ(0x70, trace[0].value);
}

TEST_F(AddrTest, ABusySocketIsReportedWithTheOperationAndAddress) {
  Ready();
  if (HasFatalFailure()) return;
  // The chip stays busy from the next 0xFF on, so the setup must precede the command cycle.
  chips[3]->NeverReadyAfter(0xFF);
  engine->CommandCycle(0xFF);
  EXPECT_EQ(0, engine->BusyWait(50, AlgorithmTypes::PROGRAM, 0x5003, true));
  ASSERT_EQ(1u, Fails().size());
  EXPECT_EQ(3u, Fails()[0].op);
  // The mask has one bit per slot, so slot 3 is 0x8; the address arrives exactly as the caller
  // passed it.
  EXPECT_EQ(0x8u, Fails()[0].mask);
  EXPECT_EQ(0x5003u, Fails()[0].address);
  // Without report nothing goes to the host.
  chips[0]->NeverReadyAfter(0xFF);
  engine->CommandCycle(0xFF);
  EXPECT_EQ(0, engine->BusyWait(50, AlgorithmTypes::PROGRAM, 0, false));
  EXPECT_EQ(1u, Fails().size());
  // The last socket stuck: no socket left.
  hostp->ScriptSocketFailAnswers({0});
  // Chip 0 is still busy from the unreported wait, so no new command is needed. The scripted host
  // answer 0 says that no socket remains, and BusyWait passes this on as 1, telling its caller to
  // end the operation.
  EXPECT_EQ(1, engine->BusyWait(50, AlgorithmTypes::PROGRAM, 0, true));
  AllowBusFaults();
}

TEST_F(AddrTest, SwitchedOffSlotsComeBackOnlyWhenTheEngineSwitchedThemOff) {
  Ready();
  if (HasFatalFailure()) return;
  EXPECT_TRUE(engine->SetDutsState(0x5));
  EXPECT_EQ(0x5u, hostp->ActiveMask());
  // m_DutState remembers the slots the engine itself turned off: 0xF without 0x5 is 0xA. A later
  // wider mask restores from this record.
  EXPECT_EQ(0xAu, engine->m_DutState);
  // Slot 3 switched off by the host meanwhile stays off.
  hostp->Socket(0).switchedOff = true;
  // Socket 4 is slot 0, so 0x4 stays active. Adding back the remembered 0xA gives 0xE, and slot 0
  // remains off because the engine did not switch it off.
  hostp->DutStateSet(4, 4);
  EXPECT_TRUE(engine->SetDutsState(0xFF));
  EXPECT_EQ(0xEu, hostp->ActiveMask());
  EXPECT_EQ(0u, engine->m_DutState);
  // False reports that the mask leaves no slot to work with; a full mask afterwards still recovers
  // the same 0xE.
  EXPECT_FALSE(engine->SetDutsState(0x0));
  EXPECT_TRUE(engine->SetDutsState(0xFF));
  EXPECT_EQ(0xEu, hostp->ActiveMask());
}

TEST_F(AddrTest, SocketCodesAreTheSocketNumbers) {
  for (uint16_t s = 0; s <= 4; ++s) EXPECT_EQ(s, StdNand::GetSocketEnumFromWord(s));
  // Numbers above 4 name no socket and become 0.
  EXPECT_EQ(0u, StdNand::GetSocketEnumFromWord(5));
  EXPECT_EQ(0u, StdNand::GetSocketEnumFromWord(0xFFFF));
}

// Translation on the small device through the scripted scheme.
class TranslateTest : public EngineTest {
 protected:
  void Ready() {
    // The feature is set before initialisation so that the engine picks the scripted scheme when
    // it sets up its bad block handling.
    hostp->SetFeature("Bad block handling type", kTestSchemeId);
    ASSERT_FALSE(CreateAndInit().raised);
    hostp->Supply1Set(180, 1);
  }
};

TEST_F(TranslateTest, BlocksBeyondTheSchemeKeepTheCallersPhysicalBlocks) {
  Script().phys[2] = {5, 6, 7, 8};
  Ready();
  if (HasFatalFailure()) return;
  uint32_t phys[4] = {1, 2, 3, 4};
  uint32_t dieBlocks[4];
  uint32_t dieIndex[4] = {9, 9, 9, 9};
  // The physical blocks are input and output: the scheme's 5 to 8 replace the caller's 1 to 4. The
  // die indices start at 9 to prove that they are written even when every block is in die 0.
  EXPECT_EQ(1, engine->BlockNumTranslate(2, phys, dieBlocks, dieIndex));
  EXPECT_EQ((std::vector<uint32_t>{5, 6, 7, 8}), std::vector<uint32_t>(phys, phys + 4));
  EXPECT_EQ((std::vector<uint32_t>{5, 6, 7, 8}), std::vector<uint32_t>(dieBlocks, dieBlocks + 4));
  EXPECT_EQ((std::vector<uint32_t>{0, 0, 0, 0}), std::vector<uint32_t>(dieIndex, dieIndex + 4));

  // Beyond NumBlocksProgGet and NumBlocksReadGet (16): the caller's blocks.
  uint32_t own[4] = {11, 12, 13, 14};
  EXPECT_EQ(1, engine->BlockNumTranslate(20, own, dieBlocks, nullptr));
  EXPECT_EQ((std::vector<uint32_t>{11, 12, 13, 14}), std::vector<uint32_t>(own, own + 4));
  EXPECT_EQ((std::vector<uint32_t>{11, 12, 13, 14}), std::vector<uint32_t>(dieBlocks, dieBlocks + 4));
  // Without physical blocks: the block itself everywhere.
  EXPECT_EQ(1, engine->BlockNumTranslate(9, nullptr, dieBlocks, nullptr));
  EXPECT_EQ((std::vector<uint32_t>{9, 9, 9, 9}), std::vector<uint32_t>(dieBlocks, dieBlocks + 4));
}

TEST_F(TranslateTest, ASocketWhoseBlockIsOutsideTheDeviceSitsOutThatBlock) {
  // Slot 1 is given block 16, one past the last block, 15.
  Script().phys[3] = {3, 16, 3, 3};
  Ready();
  if (HasFatalFailure()) return;
  uint32_t phys[4] = {0, 0, 0, 0};
  uint32_t dieBlocks[4];
  engine->BlockNumTranslate(3, phys, dieBlocks, nullptr);
  EXPECT_EQ(0xDu, hostp->ActiveMask());  // socket 3 (slot 1) off
  // The slot that sits out still gets a block number inside the device, so address cycles built
  // for the gang stay in range.
  EXPECT_EQ(0u, dieBlocks[1]);
  EXPECT_TRUE(engine->MisCompare(AlgorithmTypes::PROGRAM, 0, 0, 0));
  // A page-level switch does not bring it back within the block.
  engine->SetDutsState(0xFF);
  EXPECT_EQ(0xDu, hostp->ActiveMask());
  // The next block does.
  engine->BlockNumTranslate(4, phys, dieBlocks, nullptr);
  EXPECT_EQ(0xFu, hostp->ActiveMask());
  EXPECT_EQ(0u, engine->m_DutState);
  // Sitting out a block is not a failure, so the host hears nothing and the socket can return.
  EXPECT_TRUE(Fails().empty());
}

// Two dies of 1024 blocks, on the device's own table.
class DieTest : public EngineTest {
 protected:
  void Build(uint32_t options) {
    parms.m_devOptions = options;
    params.devBlocks = 2048;
    params.imageBlocks = 2048;
    engine = StdNand::CreateObj(&parms, SAM_KA100O015DB_BGA153::_pins,
                                SAM_KA100O015DB_BGA153::_sects, &params, nullptr, dies_, 0, 0, 0,
                                0, 0, false);
    ASSERT_NE(nullptr, engine);
    engine->ProgApiPtrSet(hostp);
    ASSERT_FALSE(CreateAndInit().raised);
  }
  // Each entry holds the device id first and the first and last block at its end. The engine keeps
  // a pointer to this table, so it is a member that outlives the engine and not a local of
  // Build().
  NandDieInfo dies_[2] = {{0xBC, 8, 0, 1023}, {0xBD, 8, 1024, 2047}};
};

TEST_F(DieTest, BlocksOfTheSecondDieAreDieRelativeWithSubtractStartBlock) {
  for (uint32_t options : {0x1100u, 0x0100u}) {
    // The fixture is torn down and set up again by hand, so the second option value meets a fresh
    // host and engine instead of what the first left behind.
    TearDown();
    SetUp();
    Build(options);
    if (HasFatalFailure()) return;
    uint32_t dieBlocks[4];
    uint32_t dieIndex[4];
    engine->BlockNumTranslate(1030, nullptr, dieBlocks, dieIndex);
    EXPECT_EQ(1u, dieIndex[0]);
    // Die 1 starts at block 1024. With option bit 0x1000 that start is subtracted, 1030 - 1024 =
    // 6; without it the number stays device-wide.
    EXPECT_EQ(options & 0x1000 ? 6u : 1030u, dieBlocks[0]);
    // Block 1023 is the last of die 0, whose start is 0, so both option values give the same
    // number.
    engine->BlockNumTranslate(1023, nullptr, dieBlocks, dieIndex);
    EXPECT_EQ(0u, dieIndex[2]);
    EXPECT_EQ(1023u, dieBlocks[2]);
    EXPECT_TRUE(engine->CheckDieExist(0, dieIndex));
    // The indices now come from block 1023 and are all 0, so no slot needs die 1. Without an index
    // table a die counts as present.
    EXPECT_FALSE(engine->CheckDieExist(1, dieIndex));
    EXPECT_TRUE(engine->CheckDieExist(1, nullptr));
  }
}

TEST_F(DieTest, SwitchingToADieTakesItsDeviceIdAndItsSockets) {
  Build(0x1100);
  if (HasFatalFailure()) return;
  hostp->Supply1Set(180, 1);
  // Slots 1 and 2 have their block in die 1, so mask 0x6 stays active; a null table selects every
  // slot again.
  uint32_t dieIndex[4] = {0, 1, 1, 0};
  EXPECT_TRUE(engine->SwitchToDie(1, dieIndex));
  EXPECT_EQ(0xBD, engine->m_ExpectedDeviceId);
  EXPECT_EQ(0x6u, hostp->ActiveMask());
  EXPECT_TRUE(engine->SwitchToDie(0, nullptr));
  EXPECT_EQ(0xBC, engine->m_ExpectedDeviceId);
  EXPECT_EQ(0xFu, hostp->ActiveMask());
  uint32_t none[4] = {0, 0, 0, 0};
  // No slot has its block in die 1, so the caller is told to skip that die. The full mask
  // afterwards brings back whatever the attempt switched off.
  EXPECT_FALSE(engine->SwitchToDie(1, none));
  engine->SetDutsState(0xFF);
}

}  // namespace
}  // namespace enginetest
