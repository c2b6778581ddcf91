// Power-up, power-down and identification on four simulated sockets, on
// the standard and the accelerated controller.
#include <algorithm>

#include "AlgoCreate.h"

#include "tests/stdnand/engine_fixture.h"

namespace enginetest {
namespace {

using sim::HostCall;

// The services of the call log with the given names, in order.
std::vector<HostCall> CallsOf(const sim::SimHost& host, const std::vector<std::string>& names) {
  // Filters by whole service name and keeps the order of the call log, so callers can compare
  // positions. The matches are copied into the result, which stays valid if the host's records are
  // cleared later.
  std::vector<HostCall> out;
  for (const HostCall& c : host.Calls()) {
    if (std::find(names.begin(), names.end(), c.service) != names.end()) out.push_back(c);
  }
  return out;
}

TEST_P(EngineBothTest, CleanPowerUpFindsNoBadBlocksAndKeepsEverySocket) {
  // Tracing has to be on before PowerUp(), or the reset and ID cycles counted at the end would not
  // be in the trace.
  for (sim::NandChip* chip : chips) chip->EnableTrace(4096);
  PowerUp();
  // A fatal assertion inside PowerUp() only leaves that helper, so the test has to return by
  // itself before it touches the engine.
  if (HasFatalFailure()) return;

  EXPECT_TRUE(Fails().empty());
  EXPECT_EQ(0xFu, hostp->ActiveMask());
  // One byte per block, with bit n standing for socket index n; 0 means no socket has the block
  // marked.
  for (uint32_t b = 0; b < params.devBlocks; ++b) EXPECT_EQ(0, engine->m_PrimaryBadBlockInfo_p[b]);
  EXPECT_TRUE(LogHas("StdNand::IDCheckLoop: count = 256"));
  EXPECT_FALSE(LogHas("failed on socket"));
  EXPECT_TRUE(LogHas("Skt4 bad blocks= < 0>"));
  EXPECT_TRUE(LogHas("Skt1 bad blocks= < 0>"));

  // Supplies: 1 and 3 at their levels without flag, then 2 with flag 1.
  const std::vector<HostCall> supplies =
      CallsOf(*hostp, {"Supply1Set", "Supply2Set", "Supply3Set"});
  // Fatal, because the lines below index the first three entries.
  ASSERT_GE(supplies.size(), 3u);
  EXPECT_EQ("Supply1Set", supplies[0].service);
  EXPECT_EQ((std::vector<uint64_t>{180, 0}), supplies[0].args);
  EXPECT_EQ("Supply3Set", supplies[1].service);
  EXPECT_EQ((std::vector<uint64_t>{160, 0}), supplies[1].args);
  EXPECT_EQ("Supply2Set", supplies[2].service);
  EXPECT_EQ((std::vector<uint64_t>{800, 1}), supplies[2].args);

  // Power and the scope slots around the power-up.
  const std::vector<HostCall> slots = CallsOf(*hostp, {"HostSlot06", "HostSlot60"});
  // Looks for an exact match of name and arguments anywhere in the log; it says nothing about the
  // order of the slot calls.
  auto has = [&](const std::string& service, std::vector<uint64_t> args) {
    for (const HostCall& c : slots) {
      if (c.service == service && c.args == args) return true;
    }
    return false;
  };
  EXPECT_TRUE(has("HostSlot06", {12, 0, 0, 0}));
  EXPECT_TRUE(has("HostSlot06", {12, 1, 0, 0}));
  EXPECT_TRUE(has("HostSlot06", {179, 0, 0, 0}));
  EXPECT_TRUE(has("HostSlot60", {1}));

  // The bus: every chip saw reset, read ID and the mark reads of pages 0 and
  // 1 of every block (read 0x00, five address cycles, 0x30).
  for (sim::NandChip* chip : chips) {
    const std::vector<sim::NandTraceEntry> trace = chip->Trace();
    size_t resets = 0, ids = 0, confirms = 0;
    for (const sim::NandTraceEntry& e : trace) {
      // Only command cycles that the chip did not ignore count; address and data cycles may carry
      // the same values.
      if (e.kind != sim::NandTraceKind::kCommand || e.ignored) continue;
      resets += e.value == 0xFF;
      ids += e.value == 0x90;
      confirms += e.value == 0x30;
    }
    EXPECT_GE(resets, 2u);
    // Lower bounds, so extra cycles do no harm: 256 ID reads for the check loop plus one per
    // block, and two page reads per block. With 16 blocks that is 272 and 32.
    EXPECT_GE(ids, 256u + params.devBlocks);
    EXPECT_GE(confirms, 2u * params.devBlocks);
  }
  ExpectNoChipWarnings();

  EXPECT_FALSE(PowerDown().raised);
  EXPECT_TRUE(Fails().empty());
  EXPECT_FALSE(LogHas("Inconsistent Bad Block Info"));
  EXPECT_EQ(0, hostp->SupplyLevel(0));
  ExpectNoChipWarnings();
}

TEST_P(EngineBothTest, FactoryMarksAreFoundPerSocketAndReported) {
  chips[0]->SetFactoryBad(3);
  chips[2]->SetFactoryBad(3);
  chips[2]->SetFactoryBad(9);
  chips[3]->SetFactoryBad(15);
  PowerUp();
  if (HasFatalFailure()) return;

  const uint8_t* info = engine->m_PrimaryBadBlockInfo_p;
  // Block 3 is bad at indexes 0 and 2, so its byte is 0x1 | 0x4 = 0x05. Block 9 is bad at index 2
  // only (0x04) and block 15, the last one, at index 3 only (0x08).
  EXPECT_EQ(0x05, info[3]);
  EXPECT_EQ(0x04, info[9]);
  EXPECT_EQ(0x08, info[15]);
  for (uint32_t b : {0u, 1u, 2u, 4u, 8u, 10u, 14u}) EXPECT_EQ(0, info[b]) << b;
  EXPECT_TRUE(Fails().empty());
  // Socket numbers are 4 - index.
  EXPECT_TRUE(LogHas("Skt4 bad blocks= < 1> 3,"));
  EXPECT_TRUE(LogHas("Skt3 bad blocks= < 0>"));
  EXPECT_TRUE(LogHas("Skt2 bad blocks= < 2> 3, 9,"));
  EXPECT_TRUE(LogHas("Skt1 bad blocks= < 1> 15,"));
  EXPECT_TRUE(DebugContains("read 0x0 on blk 3") == false);
  ExpectNoChipWarnings();

  // The same picture at power-down: nothing failed.
  EXPECT_FALSE(PowerDown().raised);
  EXPECT_TRUE(Fails().empty());
}

TEST_P(EngineBothTest, AMarkThatAppearsDuringThePowerCycleFailsThatSocketAtPowerDown) {
  chips[1]->SetFactoryBad(2);
  PowerUp();
  if (HasFatalFailure()) return;
  // The mark has to appear after PowerUp() has stored its picture. Power-down reads the marks
  // again and finds bit 2 new in block 7: 0x0 before, 0x4 now. Block 2 of index 1 was marked both
  // times, so it is not reported and the log has a single line.
  chips[2]->GrowBadMark(7);

  EXPECT_FALSE(PowerDown().raised);
  EXPECT_EQ(1u, LogCount("Inconsistent Bad Block Info"));
  EXPECT_TRUE(LogHas("Inconsistent Bad Block Info: Block 7 was 0x0, now it's 0x4"));
  ASSERT_EQ(1u, Fails().size());
  EXPECT_EQ(6u, Fails()[0].op);
  EXPECT_EQ(0x4u, Fails()[0].mask);
}

TEST_P(EngineBothTest, AWrongMakerIdFailsOnlyThatSocket) {
  // Only the first ID word is wrong. Index 1 gives mask 0x2, leaves 0xF - 0x2 = 0xD active, and
  // appears in the log as socket 4 - 1 = 3.
  chips[1]->SetId({0x0098, 0x00BC});
  PowerUp();
  if (HasFatalFailure()) return;

  ASSERT_FALSE(Fails().empty());
  // The socket may be reported more than once, so the loop checks that no report names another
  // socket.
  for (const sim::SocketFailCall& f : Fails()) {
    EXPECT_EQ(0u, f.op);
    EXPECT_EQ(0x2u, f.mask);
  }
  EXPECT_EQ(0xDu, hostp->ActiveMask());
  EXPECT_TRUE(LogHas("StdNand::IDCheckLoop(): failed on socket(s): 3, "));
  EXPECT_TRUE(LogHas("Skt3 bad blocks= <disabled>"));
  EXPECT_TRUE(LogHas("Skt4 bad blocks= < 0>"));
}

TEST_P(EngineBothTest, AWrongDeviceIdFailsOnlyThatSocket) {
  chips[3]->SetId({0x00EC, 0x00AA});
  PowerUp();
  if (HasFatalFailure()) return;
  ASSERT_FALSE(Fails().empty());
  EXPECT_EQ(0x8u, Fails()[0].mask);
  // The reported value is the expected ID word, 0x00BC, not the 0x00AA that the chip returned.
  EXPECT_EQ(0x00BCu, Fails()[0].value);
  EXPECT_EQ(0x7u, hostp->ActiveMask());
}

TEST_P(EngineBothTest, ASocketStuckBusyAfterResetFailsAfterThePollCountAndTheOthersGoOn) {
  // The chip at index 2 never becomes ready after the reset command 0xFF. It is reported under
  // operation 6, where a wrong ID gives operation 0, and 0xF - 0x4 = 0xB stays active.
  chips[2]->NeverReadyAfter(0xFF);
  PowerUp();
  if (HasFatalFailure()) return;

  ASSERT_FALSE(Fails().empty());
  EXPECT_EQ(6u, Fails()[0].op);
  EXPECT_EQ(0x4u, Fails()[0].mask);
  EXPECT_EQ(0xBu, hostp->ActiveMask());
  EXPECT_TRUE(LogHas("Skt2 bad blocks= <disabled>"));
  EXPECT_TRUE(LogHas("Skt1 bad blocks= < 0>"));
  AllowBusFaults();
}

INSTANTIATE_TEST_SUITE_P(Controllers, EngineBothTest,
                         ::testing::Values(Controller::kStandard, Controller::kAccelerated),
                         [](const ::testing::TestParamInfo<Controller>& i) {
                           return ControllerName(i.param);
                         });

}  // namespace
}  // namespace enginetest

namespace enginetest {
namespace {

using PowerTest = EngineTest;

TEST_F(PowerTest, IdCheckFailsOnlyWhenNoSocketIsLeft) {
  PowerUp();
  if (HasFatalFailure()) return;
  chips[0]->SetId({0x0098, 0x00BC});
  chips[2]->SetId({0x00EC, 0x0011});
  // Drops the records of the good power-up, so the counts below belong to IDCheck() alone.
  hostp->ClearRecords();
  // 1 means that at least one socket is still active and 0 that none is, so 0 is the failure here.
  // The first call drops indexes 0 and 2 (0xF becomes 0xA), the second drops 1 and 3.
  EXPECT_EQ(1, engine->IDCheck());
  ASSERT_EQ(2u, Fails().size());
  EXPECT_EQ(0x1u, Fails()[0].mask);
  EXPECT_EQ(0x00ECu, Fails()[0].value);
  EXPECT_EQ(0x4u, Fails()[1].mask);
  // Index 2 has the right first word, so its report carries the expected second word; index 0
  // failed on the first word and reports 0x00EC.
  EXPECT_EQ(0x00BCu, Fails()[1].value);
  EXPECT_EQ(0xAu, hostp->ActiveMask());

  chips[1]->SetId({0x0098, 0x00BC});
  chips[3]->SetId({0x0098, 0x00BC});
  EXPECT_EQ(0, engine->IDCheck());
  EXPECT_EQ(0u, hostp->ActiveMask());
  AllowBusFaults();
}

TEST_F(PowerTest, SupplyOrderAndPinsFollowTheDeviceTable) {
  // Both values must be set before PowerUp(). With them supply 3 comes before supply 1, and slot 6
  // is not called with 179, as it is in the clean power-up test.
  parms.m_devOptions = 0x80000000u;
  parms.m_algoNumber = 531;
  PowerUp();
  if (HasFatalFailure()) return;
  std::vector<std::string> supplies;
  for (const HostCall& c : hostp->Calls()) {
    // rfind with position 0 tests for a prefix, so any service whose name starts with "Supply" is
    // collected.
    if (c.service.rfind("Supply", 0) == 0) supplies.push_back(c.service);
    EXPECT_FALSE(c.service == "HostSlot06" && !c.args.empty() && c.args[0] == 179);
  }
  ASSERT_GE(supplies.size(), 3u);
  EXPECT_EQ("Supply3Set", supplies[0]);
  EXPECT_EQ("Supply1Set", supplies[1]);
  EXPECT_EQ("Supply2Set", supplies[2]);
  EXPECT_FALSE(PowerDown().raised);
}

TEST_F(PowerTest, WithoutTheImageMarkCheckPowerDownComparesNothing) {
  hostp->SetFeature("Check BB Marker In DataFile", 0);
  PowerUp();
  if (HasFatalFailure()) return;
  chips[1]->GrowBadMark(9);
  EXPECT_FALSE(PowerDown().raised);
  EXPECT_FALSE(LogHas("Inconsistent Bad Block Info"));
  EXPECT_TRUE(Fails().empty());
  // The second picture stays zero although block 9 now carries a mark, so the power-down did not
  // fill it.
  for (uint32_t b = 0; b < 16; ++b) EXPECT_EQ(0, engine->m_SecondaryBadBlockInfo_p[b]);
}

TEST_F(PowerTest, BlocksTheSchemeMarksBadJoinTheInformationWithinTheDevice) {
  hostp->SetFeature("Bad block handling type", kTestSchemeId);
  Script().markAnswer = 1;
  // Block numbers for index 2. The device ends at block 15, so 16 and 0xFFFFFFFF have to be
  // dropped, leaving 3 and 11.
  Script().markBlocks[2] = {3, 16, 0xFFFFFFFF, 11};
  Script().markPages = 1000;
  chips[0]->SetFactoryBad(3);
  PowerUp();
  if (HasFatalFailure()) return;
  const uint8_t* info = engine->m_PrimaryBadBlockInfo_p;
  // Block 3 joins the factory mark of index 0 with the scheme's bit for index 2: 0x1 | 0x4 = 0x05.
  EXPECT_EQ(0x05, info[3]);
  EXPECT_EQ(0x04, info[11]);
  ASSERT_NE(nullptr, engine->m_pPendingBadBlockInfo);
  // The pending copy holds the factory marks without the scheme's blocks, so block 3 is 0x01 and
  // block 11 is 0. Check it before PowerDown(), which leaves the pointer null.
  EXPECT_EQ(0x01, engine->m_pPendingBadBlockInfo[3]);
  EXPECT_EQ(0x00, engine->m_pPendingBadBlockInfo[11]);
  EXPECT_EQ(4, engine->m_MarkCount);  // at most one block's pages
  EXPECT_TRUE(LogHas("Skt2 bad blocks= < 2> 3, 11,"));
  // The scheme's blocks are added again at power-down: nothing changed.
  EXPECT_FALSE(PowerDown().raised);
  EXPECT_FALSE(LogHas("Inconsistent Bad Block Info"));
  EXPECT_TRUE(Fails().empty());
  EXPECT_EQ(nullptr, engine->m_pPendingBadBlockInfo);
}

TEST_F(PowerTest, APowerUpWithoutPowerDownKeepsItsPendingCopy) {
  hostp->SetFeature("Bad block handling type", kTestSchemeId);
  Script().markAnswer = 0;
  Script().markBlocks[0] = {2};
  PowerUp();
  if (HasFatalFailure()) return;
  // The first power-up still holds its pending copy, so a second one without a PowerDown() between
  // them raises 553. The power-down afterwards still has to work.
  const testsupport::Raised r = testsupport::CatchRaise([this] { engine->PowerUp(); });
  EXPECT_EQ(553u, r.code);
  EXPECT_EQ("Memory Leak Detected", r.text);
  EXPECT_FALSE(PowerDown().raised);
}

}  // namespace
}  // namespace enginetest

namespace enginetest {
namespace {

// The module's own tables (2048 blocks of 64 pages) through the factory.
class RealTableTest : public EngineTest {
 protected:
  // The simulated chips must have the size that the module's own tables describe, so the small
  // geometry of the base setup is replaced.
  sim::NandSetup Setup() const override {
    sim::NandSetup setup = EngineTest::Setup();
    setup.chip.geometry = sim::NandGeometry::Default();
    return setup;
  }
};

TEST_F(RealTableTest, TheFactoryEngineFindsMarksUpToTheLastBlock) {
  // The casts are not checked at run time, so the factory must really return a StdNand behind the
  // FlashAlg pointer.
  engine = static_cast<StdNand*>(static_cast<FlashAlg*>(AlgoCreate()));
  ASSERT_NE(nullptr, engine);
  engine->ProgApiPtrSet(hostp);
  // Block 2047 is the last of 2048, so a scan that stops one block early would miss this mark.
  chips[1]->SetFactoryBad(2047);
  chips[3]->SetFactoryBad(1);
  PowerUp();
  if (HasFatalFailure()) return;
  EXPECT_EQ(0x2, engine->m_PrimaryBadBlockInfo_p[2047]);
  EXPECT_EQ(0x8, engine->m_PrimaryBadBlockInfo_p[1]);
  EXPECT_TRUE(LogHas("Skt3 bad blocks= < 1> 2047,"));
  EXPECT_TRUE(LogHas("Skt1 bad blocks= < 1> 1,"));
  EXPECT_TRUE(Fails().empty());
  ExpectNoChipWarnings();
  EXPECT_FALSE(PowerDown().raised);
  EXPECT_TRUE(Fails().empty());
}

}  // namespace
}  // namespace enginetest
