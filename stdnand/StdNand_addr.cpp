// Addressing, dies, reset and busy wait: logical blocks to each socket's die
// and die block, NAND address cycles, die selection, switching single DUTs
// off for the block in hand, and the ready poll on all DUTs at once.
#include <cstring>

#include "LM_Phapi.h"
#include "platform/regs.h"
#include "stdnand/StdNand.h"
#include "stdnand/StdNand_internal.h"

namespace {


}  // namespace

namespace stdnand {

uint32_t AddressCycles(uint32_t style) {
  switch (style) {
    case 0:
      return 3;
    case 1:
    case 2:
    case 4:
      return 4;
    case 3:
    case 5:
    case 6:
    case 7:
      return 5;
    default:
      return 0;
  }
}

void AppendSocketList(char* text, size_t size, uint32_t bits) {
  static const char* const kNames[4] = {"1, ", "2, ", "3, ", "4, "};
  for (int bit = 3; bit >= 0; --bit) {
    if (bits & (1u << bit)) std::strncat(text, kNames[3 - bit], size - std::strlen(text) - 1);
  }
}

}  // namespace stdnand

using stdnand::AddressCycles;
using stdnand::ColumnCycles;

// ---------------------------------------------------------------------------
// Translation

int StdNand::BlockNumTranslate(uint32_t logBlock, uint32_t* phys, uint32_t* dieBlocks,
                               uint32_t* dieIndex) {
  RestoreOutOfDeviceDuts();

  const bool inRange =
      logBlock < m_bb_mgr_p->NumBlocksProgGet() || logBlock < m_bb_mgr_p->NumBlocksReadGet();
  uint32_t working[4];
  for (int n = 0; n < 4; ++n) {
    working[n] = (phys != nullptr && !inRange) ? phys[n] : logBlock;
    dieBlocks[n] = working[n];
    if (phys != nullptr) phys[n] = working[n];
    if (dieIndex != nullptr) dieIndex[n] = 0;
  }
  if (phys != nullptr && inRange) m_bb_mgr_p->BlockNumTranslate(logBlock, working);

  const uint32_t dies = NumDies();
  uint32_t outside = 0;
  for (uint32_t n = 0; n < 4; ++n) {
    if (phys != nullptr) phys[n] = working[n];
    bool found = false;
    for (uint32_t d = 0; d < dies; ++d) {
      const NandDieInfo& die = m_pDieInfo[d];
      if (die.startBlock <= working[n] && die.endBlock >= working[n]) {
        if (dieIndex != nullptr) dieIndex[n] = d;
        dieBlocks[n] = (DevOptions() & dev_options::kSubtractStartBlock) ? working[n] - die.startBlock
                                                            : working[n];
        found = true;
        break;
      }
    }
    if (!found || working[n] >= m_DevBlocks) outside |= 1u << n;
  }

  // A socket whose block lies outside the device takes no part in it: it is
  // switched off for this block and its address cycles carry block 0.
  outside &= ActiveDUTMaskGet();
  if (outside != 0) {
    for (uint32_t n = 0; n < 4; ++n) {
      if (outside & (1u << n)) dieBlocks[n] = 0;
    }
    const uint32_t before = m_DutState;
    SetDutsState(0xFFu & ~outside & ~m_DutState);
    m_OutOfDeviceDuts = m_DutState & ~before;
  }
  return 1;
}

void StdNand::RestoreOutOfDeviceDuts() {
  if (m_OutOfDeviceDuts == 0) return;
  for (uint32_t n = 0; n < 4; ++n) {
    const uint32_t bit = 1u << n;
    if ((m_OutOfDeviceDuts & bit) && (m_DutState & bit)) {
      flashApi->DutStateSet(1, GetSocketEnumFromWord(static_cast<uint16_t>(4 - n)));
      m_DutState &= ~bit;
    }
  }
  m_OutOfDeviceDuts = 0;
}

// ---------------------------------------------------------------------------
// Dies and DUT states

bool StdNand::CheckDieExist(uint32_t die, uint32_t* dieIndex) {
  if (NumDies() < 2 || dieIndex == nullptr) return true;
  for (int n = 0; n < 4; ++n) {
    if (dieIndex[n] == die) return true;
  }
  return false;
}

bool StdNand::SwitchToDie(uint32_t die, uint32_t* dieIndex) {
  if (NumDies() < 2) return true;
  CE(1);
  uint32_t mask = 0xFF;
  if (dieIndex != nullptr) {
    mask = 0;
    for (uint32_t n = 0; n < 4; ++n) {
      if (dieIndex[n] == die) mask |= 1u << n;
    }
  }
  if (!SetDutsState(mask)) return false;
  m_Pins[0] = m_pDieInfo[die].pinCE;
  CE(0);
  m_ExpectedDeviceId = m_pDieInfo[die].deviceId;
  return true;
}

bool StdNand::SetDutsState(uint32_t mask) {
  if (AlgFlags() & alg_flags::kGangFFBeforeDutSwitch) *m_nandapi_p->m_GANG_DATA_REG = 0xFF;
  const uint32_t active = ActiveDUTMaskGet();
  int count = 0;
  for (uint32_t n = 0; n < 4; ++n) {
    if (active & (1u << n)) ++count;
  }
  for (uint32_t n = 0; n < 4; ++n) {
    const uint32_t bit = 1u << n;
    const uint32_t code = GetSocketEnumFromWord(static_cast<uint16_t>(4 - n));
    if (!(mask & bit) && (active & bit)) {
      flashApi->DutStateSet(4, code);
      m_DutState |= bit;
      --count;
    } else if ((mask & bit) && !(active & bit) && (m_DutState & bit) &&
               !(m_OutOfDeviceDuts & bit)) {
      // A slot whose block lies outside its device stays off for the block.
      flashApi->DutStateSet(1, code);
      m_DutState &= ~bit;
      ++count;
    }
  }
  return count > 0;
}

uint32_t StdNand::GetSocketEnumFromWord(uint16_t socket) { return socket <= 4 ? socket : 0; }

// ---------------------------------------------------------------------------
// Addresses

uint64_t StdNand::DeviceAddrCompute(uint32_t block, uint32_t page) {
  return static_cast<uint32_t>(block << 12) | page;
}

void StdNand::GenerateDevAddr(const uint32_t* dieBlocks, uint32_t page, uint32_t* out) {
  uint32_t w[3] = {0, 0, 0};
  for (uint32_t n = 0; n < 4; ++n) {
    const uint32_t row = dieBlocks[n] * m_PagesPerBlock + page;
    for (uint32_t s = 0; s < 3; ++s) w[s] |= ((row >> (8 * s)) & 0xFFu) << (8 * n);
  }
  if (m_AleStyle <= 1) {
    out[0] = 0;
    out[1] = w[0];
    out[2] = w[1];
    out[3] = w[2];
    out[4] = 0;
  } else if (m_AleStyle <= 7) {
    out[0] = 0;
    out[1] = 0;
    out[2] = w[0];
    out[3] = w[1];
    out[4] = w[2];
  }
}

void StdNand::SmPageAddrSet(const uint32_t* dieBlocks, uint32_t page, bool second) {
  uint32_t address[5] = {0, 0, 0, 0, 0};
  GenerateDevAddr(dieBlocks, page, address);
  m_nandapi_p->SM_SetNandAddr(address, second);
}

void StdNand::AddressCycleTable(const uint32_t* dieBlocks, uint32_t page, uint32_t column,
                                uint16_t cycles[6][4]) const {
  const uint32_t cols = ColumnCycles(m_AleStyle);
  for (uint32_t n = 0; n < 4; ++n) {
    const uint32_t row = dieBlocks[n] * m_PagesPerBlock + (page & 0xFFFFu);
    cycles[0][n] = static_cast<uint16_t>(column & 0xFFu);
    cycles[1][n] = cols == 2 ? static_cast<uint16_t>((column >> 8) & 0xFFu) : 0;
    for (uint32_t k = 0; k + cols < 6; ++k) {
      cycles[cols + k][n] = k < 4 ? static_cast<uint16_t>((row >> (8 * k)) & 0xFFu) : 0;
    }
  }
}

void StdNand::AddressCycleWrite(const uint16_t* cycle) {
  if (ApiFlags() & api_flags::kAddressIntMask) {
    const uint32_t state = platform::ExtIntDisable();
    m_nandapi_p->AddrWriteSet(cycle);
    platform::ExtIntRestore(state);
  } else {
    m_nandapi_p->AddrWriteSet(cycle);
  }
}

int StdNand::BlkAddSet(uint8_t command, bool waitAndRepeat, uint32_t block, uint32_t page,
                       uint32_t timeout, bool rowOnly) {
  uint32_t dieBlocks[4];
  BlockNumTranslate(block, nullptr, dieBlocks, nullptr);
  return BlkAddSet(command, waitAndRepeat, block, dieBlocks, page, timeout, rowOnly);
}

int StdNand::BlkAddSet(uint8_t command, bool waitAndRepeat, uint32_t block,
                       const uint32_t* dieBlocks, uint32_t page, uint32_t timeout, bool rowOnly) {
  const int address = static_cast<int>(DeviceAddrCompute(block, page));
  if (BusyWait(static_cast<int>(timeout), AlgorithmTypes::READ, address, true) != 0) return 1;

  if ((m_bResetBeforeProgram && command == nandcmd::kProgram) ||
      (m_bResetBeforeRead && (command == nandcmd::kRead || command == nandcmd::kReadConfirm))) {
    CE(1);
    CE(0);
    CommandCycle(nandcmd::kReset);
    if (BusyWait(static_cast<int>(m_reset_timeout), AlgorithmTypes::READ, 0, true) != 0) return 1;
  }

  // Cycle lists per slot: column bytes (0), then the row bytes.
  const uint32_t cols = ColumnCycles(m_AleStyle);
  uint16_t cycles[6][4];
  AddressCycleTable(dieBlocks, page, 0, cycles);
  const uint32_t count = AddressCycles(m_AleStyle);
  if (count != 0) {
    CommandCycle(command);
    if (ApiFlags() & api_flags::kCePulseAfterCommand) {
      CE(1);
      CE(0);
    }
    for (uint32_t k = rowOnly ? cols : 0; k < count; ++k) AddressCycleWrite(cycles[k]);
  }

  if (waitAndRepeat) {
    if (BusyWait(static_cast<int>(timeout), AlgorithmTypes::READ, address, true) != 0) return 1;
    CommandCycle(command);
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Ready wait and reset

int StdNand::BusyWait(int timeout, AlgorithmTypes::DEV_OP_E op, int address, bool report) {
  CompareSet(m_ReadyBitMask, static_cast<uint16_t>(~m_ReadyBitMask));
  CommandCycle(nandcmd::kReadStatus);
  if (timeout <= 0) return 0;
  uint16_t flags = 0;
  for (int i = 0; i < timeout; ++i) {
    flags = GangRead();
    if (flags == 0) return 0;
    if (DevOptions() & dev_options::kRepeatIdAndStatus) CommandCycle(nandcmd::kReadStatus);
    Spin(10);
  }
  if (flags != 0 && report) {
    if (!MisCompare(op, static_cast<uint8_t>(flags & 0xFFu), static_cast<uint32_t>(address), 0)) {
      return 1;
    }
  }
  return 0;
}

int StdNand::ResetDie() {
  CE(1);
  CE(0);
  CommandCycle(nandcmd::kReset);
  if (BusyWait(static_cast<int>(m_reset_timeout), AlgorithmTypes::READ, 0, true) != 0) return 1;
  const uint32_t zeros[4] = {0, 0, 0, 0};
  const int failed = BlkAddSet(nandcmd::kRead, true, 0, zeros, 0, m_read_timeout, false);
  CE(1);
  return failed != 0 ? 1 : 0;
}

int StdNand::ResetDevice() {
  RestoreOutOfDeviceDuts();
  int failed = 0;
  for (uint32_t die = 0; die < NumDies() && failed == 0; ++die) {
    SwitchToDie(die, nullptr);
    failed = ResetDie();
  }
  SwitchToDie(0, nullptr);
  CE(1);
  return failed;
}
