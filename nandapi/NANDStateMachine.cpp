// FPGA NAND controller driver: the accelerated FPGA's page state machine.
//
// Configuration word (SM_COUNT_REG): bits 0-2 address cycles, bit 4 two-byte
// read command, bit 5 interleaved verify, bits 8-10 bus width code (3: 8
// bits, 4: 16 bits), bits 12-14 wait states. Length word (SM_START_ADDR_REG):
// bits 0-15 transfer length in bus units; for the second page buffer also
// bit 29 and the buffer's start (in bus units) from bit 16.
#include <cstdio>

#include "nandapi/NANDHardwareAPI.h"
#include "nandapi/NANDHardwareAPI_internal.h"
#include "platform/ose.h"

using nandapi::kErrFile;

namespace {

constexpr uint32_t kCmdProgram = 0x100;
constexpr uint32_t kCmdCompareFirst = 0x200;
constexpr uint32_t kCmdCompareNext = 0x400;
constexpr uint32_t kCmdReset = 0x10000;
constexpr uint32_t kInterleavedVerify = 0x20;
constexpr uint32_t kSecondBuffer = 0x20000000;

// The controller's free-running 16-bit timer.
constexpr uintptr_t kTimerAddr = 0xFA20099C;
// A timer that never ticks must not hang the clear for ever.
constexpr uint32_t kTimerSpinLimit = 1000000;

}  // namespace

void NANDHardwareAPI::SM_InitNandParameters(const NAND_API_PARMS* parms) {
  m_switchMask[0] = 0;
  uint32_t word = parms->NumAddrBytes & 7u;
  if (parms->TwoByteReadCmd) word |= 0x10;
  const bool rev4 = HasSecondBram();
  if (parms->DataWidth == 8) {
    m_switchMask[0] = 0xFF;
    word |= 0x300;
    m_bramSecondStart = rev4 ? 0x4000 : 0x1000;
  } else if (parms->DataWidth == 16) {
    m_switchMask[0] = 0xFFFF;
    word |= 0x400;
    m_bramSecondStart = rev4 ? 0x1000 : 0x800;
  } else {
    ExceptionThrow(32, __LINE__, kErrFile, "unsupported data width");
  }
  word |= (parms->WaitStates << 12) & 0x7000u;

  *m_SM_COUNT_REG = word;
  m_BRAM_A[0] = 0;  // drives other values onto the bus before the read back
  const uint32_t count = *m_SM_COUNT_REG;
  if (count != word) ExceptionThrow(32, __LINE__, kErrFile, "SM_COUNT_REG verify fail");

  const uint32_t lengthWord = parms->PageSize & 0xFFFFu;
  *m_SM_START_ADDR_REG = lengthWord;
  m_BRAM_A[0] = 0;
  const uint32_t start = *m_SM_START_ADDR_REG;
  if (start != lengthWord) ExceptionThrow(32, __LINE__, kErrFile, "m_SM_START_ADDR_REG verify fail");

  dbgprintf("NandAPI params: PageSize=%d\tNumAddrBytes=%d\tTwoByteReadCmd=%d\tWaitStates=%d\n",
            static_cast<int>(start & 0xFFFF), static_cast<int>(count & 7),
            static_cast<int>((count >> 4) & 1), static_cast<int>((count >> 12) & 7));

  if (m_speedUp && (m_fpgaVersion == 0xF110 || m_fpgaVersion == 0xF111) && m_fpgaRevision >= 6) {
    *m_SM_BUSYWAIT_REG = parms->uSdelayBusyPoll * 48u;
    dbgprintf("*m_SM_BUSYWAIT_REG = #%d(clks at 48Mhz)\n", static_cast<int>(*m_SM_BUSYWAIT_REG));
  } else if (parms->uSdelayBusyPoll != 0) {
    dbgprintf("*WARNNING, Delay before busy poll NOT supportted while uSdelayBusyPoll = #%d!!!!!\n",
              static_cast<int>(parms->uSdelayBusyPoll));
  }
}

void NANDHardwareAPI::SM_Clear() {
  *m_SM_CTRL_REG = kCmdReset;
  const uint16_t first = platform::RegRead16(kTimerAddr);
  for (uint32_t spin = 0; spin < kTimerSpinLimit; ++spin)
    if (platform::RegRead16(kTimerAddr) != first) break;
  *m_SM_CTRL_REG = 0;

  const uint32_t ctrl = *m_SM_CTRL_REG;
  if (ctrl & 1u) ExceptionThrow(32, __LINE__, kErrFile, "Clear: SM busy fail");
  if (ctrl != 0) ExceptionThrow(32, __LINE__, kErrFile, "Clear: SM reset failed");
  if (*m_SM_COMP_Q_REG != 0)
    ExceptionThrow(32, __LINE__, kErrFile, "Clear: Compare result reset failed");
  if (*m_SM_BITERR_REG != 0)
    ExceptionThrow(32, __LINE__, kErrFile, "Clear: BitError result reset failed");
}

void NANDHardwareAPI::SM_SetSwitchMask() {
  for (unsigned i = 0; i < 3; ++i) *m_SM_SWITCH_REG[i] = m_switchMask[i];
}

void NANDHardwareAPI::SM_ResetSwitchMask() {
  for (unsigned i = 0; i < 3; ++i) *m_SM_SWITCH_REG[i] = 0;
}

void NANDHardwareAPI::SM_SetInterleavedVerify(bool on) {
  uint32_t word = *m_SM_COUNT_REG;
  if (on)
    word |= kInterleavedVerify;
  else
    word &= ~kInterleavedVerify;
  *m_SM_COUNT_REG = word;
}

void NANDHardwareAPI::SM_SetNandAddr(const uint32_t* words, bool second) {
  const IoPtr<uint32_t> slot = m_BRAM_ADDR + (second ? 8 : 0);
  for (unsigned i = 0; i < 5; ++i) slot[i] = words[i];
}

uint32_t NANDHardwareAPI::SecondBufferWord(uint32_t length, bool second) const {
  uint32_t word = length & 0xFFFFu;
  if (second) word |= kSecondBuffer | (m_bramSecondStart << 16);
  return word;
}

void NANDHardwareAPI::SM_DataWriteBuff8(uint32_t length, bool second) {
  *m_SM_START_ADDR_REG = SecondBufferWord(length, second);
  *m_SM_CTRL_REG = kCmdProgram;
}

int NANDHardwareAPI::SM_DataCompareBuff8(uint32_t length, bool second, bool first) {
  *m_SM_START_ADDR_REG = SecondBufferWord(length, second);
  *m_SM_CTRL_REG = first ? kCmdCompareFirst : kCmdCompareNext;
  return 0;
}

void NANDHardwareAPI::SM_Reset() {
  *m_SM_CTRL_REG = kCmdReset;
  *m_SM_CTRL_REG = 0;
}

uint8_t NANDHardwareAPI::TimeoutResult(uint32_t status, const char* who) {
  if (status & 1u) {
    dbgprintf("%s: SM timeout\n", who);
    return 0xFF;
  }
  if (status & 0xF0u) {
    const uint32_t mask = (status >> 4) & 0xFu;
    dbgprintf("%s: DUT timeout, mask 0x%X\n", who, static_cast<unsigned>(mask));
    return static_cast<uint8_t>(mask | (mask << 4));
  }
  dbgprintf("%s: unexpected failure \n", who);
  return 0xFF;
}

uint8_t NANDHardwareAPI::SM_ProgData_GetResult() {
  uint32_t status = 0;
  for (uint32_t poll = 0; poll < kProgResultPolls; ++poll) {
    status = *m_SM_CTRL_REG & 0xFFu;
    if (status == 0) return 0;
  }
  const uint8_t result = TimeoutResult(status, "ProgData_GetResult");
  SM_Reset();
  return result;
}

uint8_t NANDHardwareAPI::SM_VerData_GetResult() {
  uint32_t status = 0;
  uint32_t result = 0;
  bool idle = false;
  for (uint32_t poll = 0; poll < kVerResultPolls && !idle; ++poll) {
    status = *m_SM_CTRL_REG & 0xFFu;
    idle = status == 0;
  }
  if (!idle) {
    result = TimeoutResult(status, "VerData_GetResult");
    result |= *m_SM_COMP_Q_REG;
    SM_Reset();
  }
  result |= *m_SM_COMP_Q_REG;
  if (result > 0xFF) {
    dbgprintf("VerData_GetResult: SM_COMP_Q_REG return 0x%X\n", static_cast<unsigned>(result));
    ExceptionThrow(32, __LINE__, kErrFile, "VerData_GetResult: invalid SM_COMP_Q_REG");
  }
  return static_cast<uint8_t>(result);
}
