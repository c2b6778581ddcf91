// Bad-block detection: the default style's mark pages, the zero fill of
// found bad blocks, the scheme-driven page-check and table styles with
// their fall-backs, and the safety identification check.
#include <vector>

#include "tests/stdnand/engine_fixture.h"

namespace enginetest {
namespace {

// A page of the small geometry whose bytes are a pattern of the DUT.
std::vector<uint8_t> PatternPage(const sim::NandChip& chip, unsigned dut) {
  std::vector<uint8_t> bytes(chip.Geometry().PageBytes());
  for (size_t k = 0; k < bytes.size(); ++k) bytes[k] = static_cast<uint8_t>(k * 7 + dut * 31 + 1);
  return bytes;
}

using DetectionTest = EngineTest;

TEST_F(DetectionTest, MarkPagesFollowTheDeviceOptions) {
  struct Case {
    uint32_t options;
    std::vector<int> pages;
  };
  const Case cases[] = {
      {0x00, {0, 1}},      {0x50, {0, 63}}, {0x70, {0, 62, 63}},
      {0x40, {0}},         {0x20, {62}},    {0x10, {63}},
      {0x60, {0, 62}},
  };
  params.pagesPerBlock = 64;
  for (const Case& c : cases) {
    StdNand::ResetModuleStatics();
    parms.m_devOptions = c.options;
    ASSERT_NE(nullptr, Create());
    std::vector<int> pages;
    for (int k = 0; k < engine->GetBBMarkPages(3); ++k) pages.push_back(engine->GetRealBBMarkPage(3, k));
    EXPECT_EQ(c.pages, pages) << "options 0x" << std::hex << c.options;
    Destroy();
  }
}

TEST_F(DetectionTest, ZeroFillWritesTheMarkPagesOfAFoundBadBlockInItsSocketOnly) {
  hostp->SetFeature("Fill00 to Initial BB", 1);
  chips[2]->SetFactoryBad(5);
  PowerUp();
  if (HasFatalFailure()) return;
  EXPECT_EQ(0x04, engine->m_PrimaryBadBlockInfo_p[5]);
  for (uint32_t page : {0u, 1u}) {
    const std::vector<uint8_t> bytes = chips[2]->PageBytes(5, page);
    EXPECT_EQ(std::vector<uint8_t>(bytes.size(), 0), bytes) << page;
    for (unsigned other : {0u, 1u, 3u}) EXPECT_TRUE(chips[other]->PageErased(5, page)) << other;
  }
  EXPECT_TRUE(chips[2]->PageErased(5, 2));
  // The other sockets were switched off for the fill and on again.
  EXPECT_EQ(0xFu, hostp->ActiveMask());
  EXPECT_TRUE(Fails().empty());
  EXPECT_FALSE(PowerDown().raised);
}

TEST_F(DetectionTest, WithoutDetectionSettingTheSchemeStyleIsNeverAsked) {
  hostp->SetFeature("Bad block handling type", kTestSchemeId);
  Script().style = BBMARK_TABLE;
  Script().tablePages = {{0, 0}};
  chips[1]->SetFactoryBad(4);
  PowerUp();
  if (HasFatalFailure()) return;
  EXPECT_TRUE(Script().tableSeen.empty());
  EXPECT_FALSE(LogHas("BBM Use"));
  EXPECT_EQ(0x02, engine->m_PrimaryBadBlockInfo_p[4]);
  EXPECT_FALSE(PowerDown().raised);
}

TEST_F(DetectionTest, TableStyleHandsTheSchemeEveryWordOfEachDut) {
  hostp->SetFeature("Bad block handling type", kTestSchemeId);
  hostp->SetFeature("bad block detection", 1);
  Script().style = BBMARK_TABLE;
  Script().tablePages = {{1, 2}, {3, 0}};
  Script().tableBad = {{6, 0x2}, {9, 0x9}};
  for (unsigned n = 0; n < 4; ++n) chips[n]->SetPageBytes(1, 2, PatternPage(*chips[n], n));
  chips[0]->SetFactoryBad(7);  // not read: the table decides
  PowerUp();
  if (HasFatalFailure()) return;

  EXPECT_TRUE(LogHas("BBM Use BBMARK_TABLE BB mark style"));
  EXPECT_TRUE(LogHas("WARNNING! Use BBM specified BB mark style"));
  ASSERT_EQ(2u, Script().tableSeen.size());
  for (unsigned n = 0; n < 4; ++n) {
    const std::vector<uint8_t> bytes = PatternPage(*chips[n], n);
    const std::vector<uint16_t>& words = Script().tableSeen[0][n];
    ASSERT_EQ(bytes.size() / 2, words.size());
    for (size_t w = 0; w < words.size(); ++w) {
      ASSERT_EQ(static_cast<uint16_t>(bytes[2 * w] << 8 | bytes[2 * w + 1]), words[w])
          << "DUT " << n << " word " << w;
    }
    EXPECT_EQ(std::vector<uint16_t>(words.size(), 0xFFFF), Script().tableSeen[1][n]);
  }
  const uint8_t* info = engine->m_PrimaryBadBlockInfo_p;
  EXPECT_EQ(0x02, info[6]);
  EXPECT_EQ(0x09, info[9]);
  EXPECT_EQ(0, info[7]);
  EXPECT_TRUE(LogHas("Skt3 bad blocks= < 1> 6,"));
  ExpectNoChipWarnings();
  EXPECT_FALSE(PowerDown().raised);
  EXPECT_TRUE(Fails().empty());
}

TEST_F(DetectionTest, PageCheckStyleComparesTheSchemePagesAgainstItsExpectedData) {
  hostp->SetFeature("Bad block handling type", kTestSchemeId);
  hostp->SetFeature("bad block detection", 1);
  Script().style = BBMARK_PAGECHECK;
  Script().checkPage = 2;
  chips[1]->SetPageBytes(6, 2, PatternPage(*chips[1], 1));
  chips[3]->PokeBits(11, 2, 40, 0x0100);
  PowerUp();
  if (HasFatalFailure()) return;

  EXPECT_TRUE(LogHas("BBM Use BBMARK_PAGECHECK BB mark style"));
  const uint8_t* info = engine->m_PrimaryBadBlockInfo_p;
  EXPECT_EQ(0x02, info[6]);
  EXPECT_EQ(0x08, info[11]);
  for (uint32_t b : {0u, 5u, 7u, 10u, 15u}) EXPECT_EQ(0, info[b]) << b;
  ExpectNoChipWarnings();
}

TEST_F(DetectionTest, PageCheckStopsWhenTheSchemeNamesAnActiveDut) {
  hostp->SetFeature("Bad block handling type", kTestSchemeId);
  hostp->SetFeature("bad block detection", 1);
  Script().style = BBMARK_PAGECHECK;
  Script().stopOnBad = true;
  chips[0]->SetPageBytes(3, 0, PatternPage(*chips[0], 0));
  chips[0]->SetPageBytes(8, 0, PatternPage(*chips[0], 0));
  PowerUp();
  if (HasFatalFailure()) return;
  // Block 8 is never compared.
  EXPECT_EQ(0x01, engine->m_PrimaryBadBlockInfo_p[3]);
  EXPECT_EQ(0, engine->m_PrimaryBadBlockInfo_p[8]);
}

// A scheme that cannot judge: with the setting 1 every socket fails and
// power-up ends; with 2 the default style takes over.
TEST_F(DetectionTest, AStyleWithoutAnAnswerFailsOrFallsBackToTheDefaultStyle) {
  for (uint32_t setting : {1u, 2u}) {
    SCOPED_TRACE(setting);
    TearDown();
    SetUp();
    hostp->SetFeature("Bad block handling type", kTestSchemeId);
    hostp->SetFeature("bad block detection", setting);
    Script().style = BBMARK_TABLE;
    Script().tablePages = {{0, 0}};
    Script().haveInfo = false;
    chips[2]->SetFactoryBad(12);
    ASSERT_FALSE(CreateAndInit().raised);
    const testsupport::Raised r = testsupport::CatchRaise([this] { engine->PowerUp(); });
    if (setting == 1) {
      EXPECT_TRUE(r.raised);
      EXPECT_EQ(553u, r.code);
      EXPECT_EQ("Unknown error calling BadBlockMemUpdate", r.text);
      EXPECT_TRUE(LogHas("BB mark style As error met"));
      ASSERT_EQ(1u, Fails().size());
      EXPECT_EQ(7u, Fails()[0].op);
      EXPECT_EQ(0xFu, Fails()[0].mask);
    } else {
      EXPECT_FALSE(r.raised) << r.text;
      EXPECT_TRUE(LogHas("Use BBMARK_DEFAULT BB mark style As error met"));
      EXPECT_EQ(0x04, engine->m_PrimaryBadBlockInfo_p[12]);
      EXPECT_TRUE(Fails().empty());
      EXPECT_FALSE(PowerDown().raised);
    }
  }
}

TEST_F(DetectionTest, ADeadSocketFailsTheFirstIdentificationCheckOnce) {
  PowerUp();
  if (HasFatalFailure()) return;
  chips[1]->SetPresent(false);
  hostp->ClearRecords();
  EXPECT_EQ(0, engine->BadBlockMemUpdate(engine->m_SecondaryBadBlockInfo_p));
  EXPECT_EQ(1u, LogCount("ID read failed"));
  EXPECT_TRUE(LogHas("StdNand::BadBlockMemUpdate(): ID read failed at blk=0 on socket(s): 3, "));
  ASSERT_EQ(1u, Fails().size());
  EXPECT_EQ(0u, Fails()[0].op);
  EXPECT_EQ(0x2u, Fails()[0].mask);
  EXPECT_EQ(0xDu, hostp->ActiveMask());
  AllowBusFaults();
}

TEST_F(DetectionTest, WithTheSafetyCheckClosedPowerUpRunsNoIdentificationLoop) {
  hostp->SetFeature("forcely close safety ID check", 1);
  for (sim::NandChip* chip : chips) chip->EnableTrace(1 << 14);
  PowerUp();
  if (HasFatalFailure()) return;
  EXPECT_FALSE(LogHas("IDCheckLoop"));
  EXPECT_TRUE(LogHas("safety ID check(what is designed to make sure the chip is properly working "));
  for (const sim::NandTraceEntry& e : chips[0]->Trace()) {
    EXPECT_FALSE(e.kind == sim::NandTraceKind::kCommand && e.value == 0x90);
  }
}

// A 16-bit part with small pages reads its mark through the built-in
// record; "BB: mark position" moves the mark there.
class SmallPageDetectionTest : public EngineTest {
 protected:
  sim::NandSetup Setup() const override {
    sim::NandSetup setup = EngineTest::Setup();
    setup.chip.geometry.main_units = 256;
    setup.chip.geometry.spare_units = 16;
    setup.chip.bad_mark.spare_unit = 3;
    return setup;
  }
};

TEST_F(SmallPageDetectionTest, TheMarkIsReadAtTheConfiguredPosition) {
  hostp->SetFeature("BB: mark position", 3);
  chips[1]->SetFactoryBad(2);
  chips[3]->SetFactoryBad(14);
  PowerUp();
  if (HasFatalFailure()) return;
  EXPECT_EQ(3, engine->m_BadBlkmarkOffset);
  EXPECT_EQ(2, default_BBmark_16bitsmallpage[3]);
  EXPECT_EQ(15, default_BBmark_16bitsmallpage[32]);
  const uint8_t* info = engine->m_PrimaryBadBlockInfo_p;
  EXPECT_EQ(0x02, info[2]);
  EXPECT_EQ(0x08, info[14]);
  for (uint32_t b : {0u, 1u, 3u, 13u, 15u}) EXPECT_EQ(0, info[b]) << b;
  ExpectNoChipWarnings();
}

}  // namespace
}  // namespace enginetest

namespace enginetest {
namespace {

size_t CommandCount(const sim::NandChip& chip, uint16_t command) {
  size_t n = 0;
  for (const sim::NandTraceEntry& e : chip.Trace()) {
    n += e.kind == sim::NandTraceKind::kCommand && !e.ignored && e.value == command;
  }
  return n;
}

// Die-word bit 1: every read ID goes out twice, and the identification
// check is left out for the block after one found bad.
TEST_F(DetectionTest, DoubledReadIdSkipsTheCheckAfterABadBlock) {
  parms.m_devOptions = 0x2;
  chips[0]->SetFactoryBad(4);
  ASSERT_FALSE(CreateAndInit().raised);
  for (sim::NandChip* chip : chips) chip->EnableTrace(1 << 16);
  ASSERT_FALSE(testsupport::CatchRaise([this] { engine->PowerUp(); }).raised);
  EXPECT_EQ(0x01, engine->m_PrimaryBadBlockInfo_p[4]);
  EXPECT_TRUE(Fails().empty());
  // 256 passes of the loop and 15 of the 16 blocks, two reads each.
  EXPECT_EQ(2u * 256 + 2u * 15, CommandCount(*chips[1], 0x90));
  ExpectNoChipWarnings();
}

}  // namespace
}  // namespace enginetest
