// Power-up, power-down and device identification.
//
// Power-up switches the supplies on, resets and identifies the devices,
// reads their bad blocks into the primary information and reports them to
// the scheme. Power-down reads the bad blocks again into the secondary
// information and fails every socket whose picture changed in between.
#include <cstdio>
#include <cstring>
#include <new>

#include "LM_Phapi.h"
#include "platform/ose.h"
#include "stdnand/StdNand.h"
#include "stdnand/StdNand_internal.h"

namespace {

constexpr uint32_t kNoPin179Device = 531;
constexpr uint32_t kPinPower = 12;
constexpr uint32_t kPin179 = 179;

}  // namespace

void StdNand::PowerUp() {
  dbgprintf("StdNand::PowerUp\n");
  SetUpPrePowerUp();
  if (DevOptions() & dev_options::kSupply3First) {
    flashApi->Supply3Set(VccLevel(3), 0);
    flashApi->Supply1Set(VccLevel(1), 0);
  } else {
    flashApi->Supply1Set(VccLevel(1), 0);
    flashApi->Supply3Set(VccLevel(3), 0);
  }
  flashApi->Supply2Set(VccLevel(2), 1);
  SetUpPostPowerUp();
}

void StdNand::SetUpPrePowerUp() {
  dbgprintf("StdNand::SetUpPrePowerUp\n");
  m_FirstCallFlags = 0xFF;
  m_DutState = 0;
  m_OutOfDeviceDuts = 0;
  m_ChipECC = 0xF0;
  std::memset(m_PrimaryBadBlockInfo_p, 0, m_DevBlocks);
  std::memset(m_SecondaryBadBlockInfo_p, 0, m_DevBlocks);

  DriverSetUp();

  if (flashApi->HostSlot33(m_pinSE) != 0) flashApi->HostSlot06(m_pinSE, 0, 0, 0);
  flashApi->HostSlot06(kPinPower, 0, 0, 0);
  if (AlgoNumber() != kNoPin179Device) flashApi->HostSlot06(kPin179, 0, 0, 0);
  CE(1);
}

void StdNand::SetUpPostPowerUp() {
  dbgprintf("StdNand::SetUpPostPowerUp\n");
  Spin(10000);
  SwitchToDie(0, nullptr);

  flashApi->HostSlot06(kPinPower, 1, 0, 0);
  if (AlgoNumber() != kNoPin179Device) flashApi->HostSlot06(kPin179, 0, 0, 0);
  CE(1);
  flashApi->HostSlot60(1);
  delay(10);

  if (ResetDevice() != 0) Raise(LM_ERR_CONFIG, "Unknown error calling ResetDie");
  if (!m_bSafetyIDCheckOff) IDCheckLoop(256);
  if (BadBlockMemUpdate(m_PrimaryBadBlockInfo_p) != 0) {
    Raise(LM_ERR_CONFIG, "Unknown error calling BadBlockMemUpdate");
  }

  m_BlocksToMarkBadState =
      m_bb_mgr_p->GetBlocksToMarkBad(m_pMarkBlk, m_pMarkPage, m_pMarkData, &m_MarkCount);
  // At most one block's pages are written for a mark.
  if (m_MarkCount < 0) m_MarkCount = 0;
  if (static_cast<uint32_t>(m_MarkCount) > m_PagesPerBlock) {
    m_MarkCount = static_cast<int>(m_PagesPerBlock);
  }
  if (m_BlocksToMarkBadState != 2) {
    if (m_pPendingBadBlockInfo != nullptr) Raise(LM_ERR_CONFIG, "Memory Leak Detected");
    m_pPendingBadBlockInfo = new (std::nothrow) uint8_t[m_DevBlocks];
    if (m_pPendingBadBlockInfo == nullptr) {
      Raise(LM_ERR_CONFIG, "No enough memory m_pPendingBadBlockInfo");
    }
    std::memcpy(m_pPendingBadBlockInfo, m_PrimaryBadBlockInfo_p, m_DevBlocks);
    AddNewBadBlocksToTable(m_PrimaryBadBlockInfo_p);
  }

  m_bb_mgr_p->NewDevicesNotify();
  for (uint32_t block = 0; block < m_DevBlocks; ++block) {
    const uint8_t mask = m_PrimaryBadBlockInfo_p[block];
    if (mask != 0 && m_bb_mgr_p->ReportBadBlock(mask, block) != 0) {
      Raise(LM_ERR_CONFIG, "Unknown error calling ReportBadBlock");
    }
  }
  m_bb_mgr_p->ReportBackBadBlock(m_PrimaryBadBlockInfo_p);
  m_bb_mgr_p->PostBadBlockInfo();
  if (m_bb_mgr_p->BadBlocksReadNotify()) {
    Raise(LM_ERR_CONFIG, "unexpected number or position of bad blocks see eventlog");
  }

  if (ResetDevice() != 0) Raise(LM_ERR_CONFIG, "Unknown error calling ResetDie");
  PreProgVeriBlocksFlagRestore();
}

void StdNand::PowerDown() {
  dbgprintf("StdNand::PowerDown()\n");
  SwitchToDie(0, nullptr);
  ResetDevice();

  uint32_t changed = 0;
  if (m_bCheckBBMarkInDataFile && flashApi->AbortRequested() == 0 &&
      BadBlockMemUpdate(m_SecondaryBadBlockInfo_p) == 0) {
    if (m_BlocksToMarkBadState == 1 || (m_BlocksToMarkBadState != 2 && m_bDeviceRead)) {
      AddNewBadBlocksToTable(m_SecondaryBadBlockInfo_p);
    }
    const uint32_t active = ActiveDUTMaskGet();
    for (uint32_t block = 0; block < m_DevBlocks; ++block) {
      const uint8_t was = m_PrimaryBadBlockInfo_p[block];
      const uint8_t now = m_SecondaryBadBlockInfo_p[block];
      const uint32_t diff = static_cast<uint32_t>(was ^ now) & active;
      if (diff == 0) continue;
      changed |= diff;
      char text[128];
      std::snprintf(text, sizeof text,
                    "Inconsistent Bad Block Info: Block %d was 0x%X, now it's 0x%X\n",
                    static_cast<int>(block), was, now);
      Post2EvtLog(text);
    }
  }
  m_bDeviceRead = false;
  if (changed != 0) MisCompare(AlgorithmTypes::READ, static_cast<uint8_t>(changed), 0, 0);

  std::memset(m_PrimaryBadBlockInfo_p, 0, m_DevBlocks);
  std::memset(m_SecondaryBadBlockInfo_p, 0, m_DevBlocks);
  delete[] m_pPendingBadBlockInfo;
  m_pPendingBadBlockInfo = nullptr;
  std::memset(m_pMarkData, 0xFF, m_PageBytes);
  m_bb_mgr_p->CleanUpGetBlocksToMarkBad(m_pMarkBlk, m_pMarkPage);

  CE(1);
  flashApi->HostSlot06(kPinPower, 0, 0, 0);
  Spin(1000);
  flashApi->HostSlot60(0);
  flashApi->Supply1Set(0, 0);
  flashApi->Supply2Set(0, 0);
  flashApi->Supply3Set(0, 1);
}

// ---------------------------------------------------------------------------
// Identification

void StdNand::ReadIdCycle() {
  static const uint16_t kZeroAddress[4] = {0, 0, 0, 0};
  CommandCycle(nandcmd::kReadId);
  m_nandapi_p->AddrWriteSet(kZeroAddress);
}

int StdNand::IDCheck() {
  dbgprintf("StdNand::IDCheck()\n");
  bool result = true;
  for (uint32_t die = 0; die < NumDies() && result; ++die) {
    SwitchToDie(die, nullptr);
    CE(0);
    ReadIdCycle();
    if (DevOptions() & dev_options::kRepeatIdAndStatus) ReadIdCycle();
    CompareSet(MakerId(), m_DefaultBBMarkMask);
    const uint16_t makerFlags = GangRead();
    if (makerFlags != 0 &&
        !MisCompare(AlgorithmTypes::IDCHECK, static_cast<uint8_t>(makerFlags), 0, MakerId())) {
      result = false;
      break;
    }
    // Sockets failed on the maker ID are off now; the others give their
    // device ID in the next read cycle.
    CompareSet(m_ExpectedDeviceId, m_DefaultBBMarkMask);
    const uint16_t deviceFlags = GangRead();
    if (deviceFlags != 0 && !MisCompare(AlgorithmTypes::IDCHECK, static_cast<uint8_t>(deviceFlags),
                                        0, m_ExpectedDeviceId)) {
      return 0;
    }
  }
  if (ResetDevice() != 0) result = false;
  return result ? 1 : 0;
}

bool StdNand::IDCheckLoop(int count) {
  char text[128];
  std::snprintf(text, sizeof text, "StdNand::IDCheckLoop: count = %d", count);
  Post2EvtLog(text);

  bool result = true;
  for (uint32_t die = 0; die < NumDies() && result; ++die) {
    SwitchToDie(die, nullptr);
    for (int pass = 0; pass < count && result; ++pass) {
      CE(0);
      m_nandapi_p->SetDataPins(pass % 2 == 0 ? 0xFFFF : 0, true);
      ReadIdCycle();
      if (DevOptions() & dev_options::kRepeatIdAndStatus) ReadIdCycle();
      uint16_t expected = MakerId();
      CompareSet(expected, m_DefaultBBMarkMask);
      uint16_t bits = GangRead();
      if (bits == 0) {
        expected = m_ExpectedDeviceId;
        CompareSet(expected, m_DefaultBBMarkMask);
        bits = GangRead();
      }
      if (bits != 0) {
        if (!MisCompare(AlgorithmTypes::IDCHECK, static_cast<uint8_t>(bits), 0, expected)) {
          result = false;
        }
        std::snprintf(text, sizeof text, "StdNand::IDCheckLoop(): failed on socket(s): ");
        stdnand::AppendSocketList(text, sizeof text, bits);
        Post2EvtLog(text);
      }
      if ((AlgFlags() & alg_flags::kResetDieInIdLoop) && ResetDie() != 0) result = false;
      CE(1);
    }
  }
  CE(1);
  if (ResetDevice() != 0) result = false;
  return result;
}
