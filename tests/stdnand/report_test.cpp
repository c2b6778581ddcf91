// Socket-failure reports and which DUTs have page data.
#include "tests/stdnand/engine_fixture.h"

namespace enginetest {
namespace {

using ReportTest = EngineTest;

TEST_F(ReportTest, MisCompareGoesOnWhileSocketsAreLeftOrSwitchedOffForThePage) {
  ASSERT_FALSE(CreateAndInit().raised);
  // No failing DUT: no host call; true only while some DUT is off for the page.
  EXPECT_FALSE(engine->MisCompare(AlgorithmTypes::PROGRAM, 0, 0, 0));
  engine->m_DutState = 0x2;
  EXPECT_TRUE(engine->MisCompare(AlgorithmTypes::PROGRAM, 0, 0, 0));
  EXPECT_TRUE(Fails().empty());

  // While a DUT is off for the page the host's answer does not count.
  hostp->ScriptSocketFailAnswers({0, 0, 1});
  EXPECT_TRUE(engine->MisCompare(AlgorithmTypes::VERIFY, 0x1, 0x5003, 0xAB));
  engine->m_DutState = 0;
  EXPECT_FALSE(engine->MisCompare(AlgorithmTypes::VERIFY, 0x4, 0, 0));
  EXPECT_TRUE(engine->MisCompare(AlgorithmTypes::ERASE, 0x8, 0, 0));
  ASSERT_EQ(3u, Fails().size());
  EXPECT_EQ(5u, Fails()[0].op);
  EXPECT_EQ(0x1u, Fails()[0].mask);
  EXPECT_EQ(0x5003u, Fails()[0].address);
  EXPECT_EQ(0xABu, Fails()[0].value);
}

TEST_F(ReportTest, PageDataPresenceByMode) {
  ASSERT_FALSE(CreateAndInit().raised);
  unsigned char byte = 0;
  unsigned char* p = &byte;
  struct Case {
    BadBlockMgr::DATA_MODE_E mode;
    unsigned char* data[4];
    unsigned active;
    uint8_t dutsWithData;
  };
  const Case cases[] = {
      {BadBlockMgr::DATA_MODE_IMAGE, {p, nullptr, nullptr, nullptr}, 0xF, 0xFF},
      {BadBlockMgr::DATA_MODE_IMAGE, {nullptr, p, p, p}, 0xF, 0},
      {BadBlockMgr::DATA_MODE_SCHEME, {p, p, p, p}, 0xF, 0xFF},
      {BadBlockMgr::DATA_MODE_SCHEME, {nullptr, nullptr, nullptr, nullptr}, 0xF, 0},
      {BadBlockMgr::DATA_MODE_SCHEME, {p, nullptr, p, p}, 0xF, 0xD},
      {BadBlockMgr::DATA_MODE_SCHEME, {p, nullptr, p, nullptr}, 0x5, 0xFF},
      {BadBlockMgr::DATA_MODE_SCHEME, {nullptr, nullptr, p, nullptr}, 0x5, 0x4},
  };
  for (const Case& c : cases) {
    hostp->SetJobMask(c.active);
    EXPECT_EQ(c.dutsWithData, engine->CheckDutlife(c.mode, c.data))
        << c.mode << " active 0x" << std::hex << c.active;
  }
}

}  // namespace
}  // namespace enginetest
