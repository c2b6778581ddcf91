// One whole page programmed and read back on four DUTs with different
// contents: first cycle by cycle through the processor-driven operations,
// then through the page state machine.
#include <gtest/gtest.h>

#include "driver_fixture.h"

namespace drivertest {
namespace {

constexpr uint32_t kUnits = 2112;

class PageRoundTrip : public DriverTest {
 protected:
  sim::NandSetup Setup() const override { return sim::NandSetup(); }  // the device's geometry
  void SetUp() override {
    DriverTest::SetUp();
    InitAccelerated(5);
    AddChips();
    DevicePins();
    for (unsigned n = 0; n < 4; ++n)
      for (uint32_t u = 0; u < kUnits; ++u)
        data[n].push_back(static_cast<uint16_t>((n + 1) * 0x1111 ^ (u * 0x9E37u >> 3)));
  }

  static std::vector<uint8_t> Bytes(const std::vector<uint16_t>& words) {
    std::vector<uint8_t> bytes;
    for (uint16_t w : words) {
      bytes.push_back(static_cast<uint8_t>(w >> 8));
      bytes.push_back(static_cast<uint8_t>(w));
    }
    return bytes;
  }

  void ExpectChipsClean() {
    for (unsigned n = 0; n < 4; ++n) EXPECT_EQ(0u, chips[n]->WarningTotal()) << chips[n]->WarningsText();
  }

  // The status of every DUT through the compare port: bit n set when DUT
  // n's status shows a failure.
  uint16_t StatusFailures() {
    Command(0x70);
    *IoPtr<uint16_t>(sim::addr::kCompareMask) = static_cast<uint16_t>(~0x0041u);
    *api->m_COMPARE_REG = 0x0040;  // ready, no failure
    return *api->m_GANG_DATA_REG;
  }

  std::vector<uint16_t> data[4];
};

TEST_F(PageRoundTrip, ProcessorPathThenStateMachine) {
  // ---- Processor path: block 3, page 5 on every DUT, each its own data.
  const uint32_t row = 3 * 64 + 5;
  const uint32_t rows[4] = {row, row, row, row};
  Command(0x80);
  Address(rows);
  for (uint32_t u = 0; u < kUnits; ++u) {
    for (unsigned n = 0; n < 4; ++n) *api->m_DUT_DATA_REG[n] = data[n][u];
    const uint16_t enable = *api->m_DUT_DATA_EN_REG;
    *api->m_DUT_DATA_EN_REG = 0xFFFF;
    *api->m_GANG_DATA_REG = 0;
    *api->m_DUT_DATA_EN_REG = enable;
  }
  for (unsigned n = 0; n < 4; ++n) *api->m_DUT_DATA_REG[n] = 0;
  Command(0x10);
  WaitChips();
  EXPECT_EQ(0, StatusFailures());
  for (unsigned n = 0; n < 4; ++n) EXPECT_EQ(Bytes(data[n]), chips[n]->PageBytes(3, 5)) << n;

  // Read back: against DUT 1's data only DUT 1 matches; per-socket compare
  // finds every DUT equal to its own data.
  *IoPtr<uint16_t>(sim::addr::kCompareMask) = 0;
  ReadPage(rows);
  EXPECT_EQ(0xDu, api->DataCompareBuff16(data[1].data(), kUnits));
  ReadPage(rows);
  *api->m_LEGACY_CTRL_REG |= 0x0008;
  uint16_t flags = 0;
  for (uint32_t u = 0; u < kUnits; ++u) {
    for (unsigned n = 0; n < 4; ++n) *api->m_DUT_DATA_REG[n] = data[n][u];
    flags = static_cast<uint16_t>(flags | *api->m_GANG_DATA_REG);
  }
  *api->m_LEGACY_CTRL_REG &= static_cast<uint16_t>(~0x0008u);
  EXPECT_EQ(0, flags);
  EXPECT_EQ(data[3].back(), *api->m_DUT_READ_REG[3]);

  // ---- State machine: DUT n programs DUT 0's data into page n of block 7
  // (one buffer for all, a different page each), from the second buffer.
  NAND_API_PARMS parms{kUnits, 5, 16, 0, true, 0};
  api->SetFPGADefaults();
  api->SM_InitNandParameters(&parms);
  api->InitPins(PIN_CE, PIN_WE, PIN_OE, PIN_A30, PIN_A29);
  api->PinSet(PIN_CE, PIN_LOW);
  api->SM_Clear();
  api->SM_SetInterleavedVerify(true);
  api->SM_SetSwitchMask();
  *IoPtr<uint16_t>(sim::addr::kCompareMask) = 0;

  uint32_t words[5] = {0, 0, 0, 0, 0};
  for (unsigned n = 0; n < 4; ++n) {
    const uint32_t r = 7 * 64 + n;
    for (unsigned k = 0; k < 3; ++k) words[2 + k] |= ((r >> (8 * k)) & 0xFF) << (8 * n);
  }
  const std::vector<uint8_t> page0 = Bytes(data[0]);
  api->SM_SetNandAddr(words, true);
  api->CopyData2BRAM(page0.data(), true, static_cast<uint32_t>(page0.size()));
  api->SM_DataWriteBuff8(kUnits, true);
  EXPECT_EQ(0, api->SM_ProgData_GetResult());
  for (unsigned n = 0; n < 4; ++n) {
    EXPECT_EQ(page0, chips[n]->PageBytes(7, n)) << n;
    EXPECT_TRUE(chips[n]->PageErased(7, (n + 1) % 4)) << n;
  }

  api->SM_DataCompareBuff8(kUnits, true, true);
  EXPECT_EQ(0, api->SM_VerData_GetResult());

  // Three flipped bits on DUT 2 and a whole different page on DUT 1: the
  // compare names both, with DUT 1's count past what 4 bits hold.
  chips[2]->PokeBits(7, 2, 100, 0x0007);
  std::vector<uint8_t> other = Bytes(data[1]);
  ASSERT_TRUE(chips[1]->SetPageBytes(7, 1, other));
  api->SM_DataCompareBuff8(kUnits, true, true);
  EXPECT_EQ(0x26, api->SM_VerData_GetResult());
  EXPECT_EQ(0x3u, (*api->m_SM_BITERR_REG >> 8) & 0xF);
  EXPECT_EQ(0xFu, (*api->m_SM_BITERR_REG >> 4) & 0xF);

  // The processor path's page, compared by the state machine from the
  // first buffer against DUT 3's data: only DUT 3 matches.
  const std::vector<uint8_t> page3 = Bytes(data[3]);
  uint32_t same[5] = {0, 0, row & 0xFF, row >> 8 & 0xFF, row >> 16};
  for (unsigned k = 2; k < 5; ++k) same[k] *= 0x01010101u;
  api->SM_SetNandAddr(same, false);
  api->CopyData2BRAM(page3.data(), false, static_cast<uint32_t>(page3.size()));
  api->SM_DataCompareBuff8(kUnits, false, true);
  EXPECT_EQ(0x7, api->SM_VerData_GetResult() & 0xF);
  api->SM_ResetSwitchMask();
  ExpectChipsClean();
}

// A program that fails on one DUT shows in the compare-result register.
TEST_F(PageRoundTrip, StateMachineReportsAFailedProgram) {
  NAND_API_PARMS parms{kUnits, 5, 16, 0, true, 0};
  api->SM_InitNandParameters(&parms);
  api->InitPins(PIN_CE, PIN_WE, PIN_OE, PIN_A30, PIN_A29);
  api->PinSet(PIN_CE, PIN_LOW);
  api->SM_Clear();
  api->SM_SetSwitchMask();
  chips[1]->FailProgramAt(2, 0);
  const uint32_t words[5] = {0, 0, 2 * 64, 0, 0};
  const uint32_t slot[5] = {words[0], words[1], words[2] * 0x01010101u, 0, 0};
  api->SM_SetNandAddr(slot, false);
  const std::vector<uint8_t> page = Bytes(data[2]);
  api->CopyData2BRAM(page.data(), false, static_cast<uint32_t>(page.size()));
  api->SM_DataWriteBuff8(kUnits, false);
  EXPECT_EQ(0, api->SM_ProgData_GetResult());
  EXPECT_EQ(0x2, api->SM_VerData_GetResult());
  EXPECT_EQ(page, chips[0]->PageBytes(2, 0));
}

// Double-buffered programs in the engine's order (address and data of a
// page, result of the one before, then its command) into the first and the
// last block of the full-size device: odd pages of the image are erased,
// and the chips store only the even ones.
TEST_F(PageRoundTrip, FullSizeDeviceStoresOnlyPagesWithData) {
  NAND_API_PARMS parms{kUnits, 5, 16, 0, true, 0};
  api->SM_InitNandParameters(&parms);
  api->SM_Clear();
  api->SM_SetSwitchMask();
  *IoPtr<uint16_t>(sim::addr::kCompareMask) = 0;
  const std::vector<uint8_t> erased(2 * kUnits, 0xFF);
  const std::vector<uint8_t> page = Bytes(data[0]);
  bool second = false;
  bool started = false;
  for (const uint32_t block : {0u, 2047u}) {
    for (uint32_t p = 0; p < 64; ++p) {
      const uint32_t row = block * 64 + p;
      uint32_t words[5] = {0, 0, 0, 0, 0};
      for (unsigned k = 0; k < 3; ++k) words[2 + k] = ((row >> (8 * k)) & 0xFF) * 0x01010101u;
      api->SM_SetNandAddr(words, second);
      const std::vector<uint8_t>& bytes = p % 2 == 0 ? page : erased;
      api->CopyData2BRAM(bytes.data(), second, static_cast<uint32_t>(bytes.size()));
      if (started) {
        ASSERT_EQ(0, api->SM_ProgData_GetResult());
      }
      api->SM_DataWriteBuff8(kUnits, second);
      started = true;
      second = !second;
    }
  }
  EXPECT_EQ(0, api->SM_ProgData_GetResult());
  api->SM_ResetSwitchMask();
  for (unsigned n = 0; n < 4; ++n) {
    EXPECT_EQ(64u, chips[n]->StoredPages()) << n;
    EXPECT_EQ((std::vector<uint32_t>{0, 2047}), chips[n]->UsedBlocks()) << n;
    EXPECT_EQ(page, chips[n]->PageBytes(2047, 62)) << n;
    EXPECT_EQ(1u, chips[n]->ProgramCount(2047, 63)) << n;
  }
  ExpectChipsClean();
}

// Without the switch masks the state machine does not own the bus: the
// chips see nothing.
TEST_F(PageRoundTrip, StateMachineNeedsTheBus) {
  NAND_API_PARMS parms{kUnits, 5, 16, 0, true, 0};
  api->SM_InitNandParameters(&parms);
  api->SM_Clear();
  const uint64_t before = chips[0]->Cycles();
  api->SM_DataWriteBuff8(kUnits, false);
  api->SM_ProgData_GetResult();
  EXPECT_EQ(before, chips[0]->Cycles());
}

}  // namespace
}  // namespace drivertest
