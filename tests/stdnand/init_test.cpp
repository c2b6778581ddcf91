// Initialize: the engine's special features, their refusals, the
// allocations and their reuse, the scheme and the die table; and that the
// destroyed engine leaves no host memory behind.
#include <string>

#include "tests/stdnand/engine_fixture.h"

namespace enginetest {
namespace {

using testsupport::Raised;

using InitTest = EngineTest;

TEST_F(InitTest, RefusedSettingsRaiseTheirTexts) {
  struct Case {
    const char* feature;
    uint32_t value;
    uint32_t code;
    std::string text;
  };
  const Case cases[] = {
      {"Verify Level", 30, 553, "Unexpected setting for Verify Level"},
      {"Verify After Programming", 2, 553, "Unexpected setting for Verify After Programming"},
      {"Error bits allowed in one page", 17, 553,
       "Error bits allowed in one page exceeds maximum of 16"},
      {"Bad block handling type", 3999, 553, ""},
  };
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    hostp->SetFeature(c.feature, c.value);
    const Raised r = CreateAndInit();
    EXPECT_TRUE(r.raised) << c.feature;
    EXPECT_EQ(c.code, r.code) << c.feature;
    if (!c.text.empty()) {
      EXPECT_EQ(c.text, r.text) << c.feature;
    }
  }
}

TEST_F(InitTest, UnknownMarkStyleAndMissingDieTableAreRefused) {
  hostp->SetFeature("Bad block handling type", kTestSchemeId);
  hostp->SetFeature("bad block detection", 1);
  Script().style = static_cast<BBMARK_STYLE_E>(3);
  Raised r = CreateAndInit();
  EXPECT_EQ(553u, r.code);
  EXPECT_EQ("Error: Unknown BB MARK STYLE", r.text);

  TearDown();
  SetUp();
  parms.m_devOptions = 0x100;  // two dies
  r = CreateAndInit();
  EXPECT_EQ(553u, r.code);
  EXPECT_EQ("Error: No die info while die numbers > 1", r.text);
}

TEST_F(InitTest, AcceptedSettingsSetTheEngine) {
  hostp->SetFeature("Verify Level", 25);
  hostp->SetFeature("Error bits allowed in one page", 16);
  hostp->SetFeature("BB: max allowed", 16);  // the device's block count: ignored
  hostp->SetFeature("Verify After Programming", 1);
  hostp->SetFeature("Check BB Marker In DataFile", 0);
  hostp->SetFeature("Force OTP Blank Check", 1);
  hostp->SetFeature("Fill00 to Initial BB", 1);
  parms.m_algFlags = 0x300;  // busy-poll code 3
  parms.m_apiFlags = 1u | 1u << 23 | 5u << 20;
  ASSERT_FALSE(CreateAndInit().raised);
  EXPECT_EQ(4, engine->m_VerifyInterval);
  EXPECT_EQ(16u, engine->m_ErrorBitsAllowed);
  EXPECT_EQ(40u, engine->m_BlkBadMax);
  EXPECT_TRUE(engine->m_bVerifyAfterProgram);
  EXPECT_FALSE(engine->m_bCheckBBMarkInDataFile);
  EXPECT_TRUE(engine->m_bForceOTPBlankCheck);
  EXPECT_TRUE(engine->m_bFill00InitialBB);
  EXPECT_EQ(350u, engine->m_uSdelayBusyPoll);
  EXPECT_EQ(0x20, engine->m_ReadyBitMask);
  EXPECT_EQ(1u, engine->m_BBHandlingType);
  EXPECT_TRUE(engine->m_bInitialized);
  EXPECT_TRUE(LogHas("Verify Level=25"));
  EXPECT_TRUE(LogHas("Error bits allowed in one page=16"));
  EXPECT_TRUE(LogHas("Verify After Programming=1"));
  EXPECT_TRUE(LogHas("BITS[31~12] == block index, BITS[11 ~ 0] == page index with in the block"));
  EXPECT_TRUE(DebugContains("m_uSdelayBusyPoll = #350(uS)\n"));
  EXPECT_TRUE(DebugContains("Ready Bit status is 0x20\n"));
  EXPECT_TRUE(DebugContains("m_BlkBadMax = #40, m_BadBlkmarkOffset = #0, m_BBMarkCompMask = 0x0\n"));
  EXPECT_TRUE(DebugContains("StdNand::Initialize DieNumber = #1\n"));
  // The one-die table made here.
  ASSERT_NE(nullptr, engine->m_pDieInfo);
  EXPECT_EQ(0u, engine->m_pDieInfo[0].startBlock);
  EXPECT_EQ(15u, engine->m_pDieInfo[0].endBlock);
  EXPECT_EQ(8u, engine->m_pDieInfo[0].pinCE);
  EXPECT_EQ(0xBC, engine->m_pDieInfo[0].deviceId);
}

TEST_F(InitTest, BusyPollDelayDoublesWithTheCode) {
  const uint32_t delays[] = {0, 50, 150, 350, 750};
  for (uint32_t code = 0; code < 5; ++code) {
    TearDown();
    SetUp();
    parms.m_algFlags = code << 8;
    ASSERT_FALSE(CreateAndInit().raised);
    EXPECT_EQ(delays[code], engine->m_uSdelayBusyPoll) << code;
  }
  TearDown();
  SetUp();
  parms.m_algFlags = 0xF00;
  ASSERT_FALSE(CreateAndInit().raised);
  EXPECT_EQ(1638350u, engine->m_uSdelayBusyPoll);
}

TEST_F(InitTest, ASecondCallTakesOnlyTheMarkPageAnew) {
  hostp->SetFeature("Skip Free Pages", 1);
  ASSERT_FALSE(CreateAndInit().raised);
  NANDHardwareAPI* driver = engine->m_nandapi_p;
  BadBlockMgr* scheme = engine->m_bb_mgr_p;
  uint8_t* info = engine->m_PrimaryBadBlockInfo_p;
  const size_t blocks = hostp->OutstandingAllocations();
  const uint64_t allocations = hostp->Allocations();
  ASSERT_FALSE(CreateAndInit().raised);
  EXPECT_EQ(driver, engine->m_nandapi_p);
  EXPECT_EQ(scheme, engine->m_bb_mgr_p);
  EXPECT_EQ(info, engine->m_PrimaryBadBlockInfo_p);
  EXPECT_EQ(allocations + 1, hostp->Allocations());
  EXPECT_EQ(blocks, hostp->OutstandingAllocations());
}

TEST_F(InitTest, AllocationFailuresRaiseTheirTexts) {
  struct Case {
    uint64_t nth;
    std::string text;
  };
  const Case cases[] = {
      {1, "No enough memory m_PrimaryBadBlockInfo_p"},
      {2, "No enough memory m_SecondaryBadBlockInfo_p"},
  };
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    hostp->FailAllocation(c.nth);
    const Raised r = CreateAndInit();
    EXPECT_EQ(553u, r.code) << c.text;
    EXPECT_EQ(c.text, r.text);
  }
}

TEST_F(InitTest, MarkPositionAndMaskRebuildTheSmallPageRecord) {
  params.pageMainWords = 512;
  params.pageSpareWords = 64;
  hostp->SetFeature("BB: mark position", 5);
  hostp->SetFeature("BB: mark mask", 0x00FF);
  ASSERT_FALSE(CreateAndInit().raised);
  EXPECT_EQ(5, engine->m_BadBlkmarkOffset);
  EXPECT_EQ(0x00FF, engine->m_BBMarkCompMask);
  for (int i = 0; i < 32; ++i) EXPECT_EQ(i == 5 ? 6 : 0, default_BBmark_16bitsmallpage[i]) << i;
  EXPECT_EQ(15, default_BBmark_16bitsmallpage[32]);

  // A position the record cannot hold is refused.
  TearDown();
  SetUp();
  params.pageMainWords = 512;
  params.pageSpareWords = 64;
  hostp->SetFeature("BB: mark position", 40);
  const Raised r = CreateAndInit();
  EXPECT_EQ(553u, r.code);
  EXPECT_EQ(2, default_BBmark_16bitsmallpage[0]);  // the load-time record stays
  EXPECT_EQ(15, default_BBmark_16bitsmallpage[6]);
}

TEST_F(InitTest, DestroyingAPoweredEngineLeavesNoHostMemory) {
  hostp->SetFeature("Bad block handling type", kTestSchemeId);
  hostp->SetFeature("Skip Free Pages", 1);
  hostp->SetFeature("Skip Last Free Space", 1);
  Script().markAnswer = 0;
  Script().markBlocks[1] = {4};
  PowerUp();
  if (HasFatalFailure()) return;
  EXPECT_NE(nullptr, engine->m_pPendingBadBlockInfo);
  EXPECT_EQ(0x02, engine->m_PrimaryBadBlockInfo_p[4]);
  EXPECT_NE(0u, hostp->OutstandingAllocations());
  Destroy();
  EXPECT_EQ(0u, hostp->OutstandingAllocations());
}

}  // namespace
}  // namespace enginetest
