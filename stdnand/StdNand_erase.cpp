// Erase and blank check.
//
// Erase runs over every physical block of every die (full-device erase:
// bad blocks are left alone unless the None scheme is chosen, and blocks
// from the scheme's program count upwards are always erased), or, when the
// device options ask for it, over the scheme's logical blocks at each
// socket's physical block. Blank check reads every page of the scheme's
// program range and compares every unit with 0xFF on all sockets, on the
// bus or with the state machine.
//
// Results: erase 0, 1 stopped, 10 failed; blank check 0, 1 stopped, 3 not
// blank or failed. A failing socket is reported through MisCompare and the
// operation goes on with the others.
#include <cstring>

#include "LM_Phapi.h"
#include "platform/ose.h"
#include "stdnand/StdNand.h"
#include "stdnand/StdNand_internal.h"

namespace {

using stdnand::FoldSmResult;

}  // namespace

// ---------------------------------------------------------------------------
// Erase

int StdNand::Erase() {
  SwitchToDie(0, nullptr);
  return (DevOptions() & dev_options::kEraseThroughScheme) ? EraseUsingBBM() : EraseFullDevice();
}

int StdNand::EraseBlock(uint32_t logBlock, uint32_t* dieBlocks, uint32_t*) {
  const uint32_t polls = EraseTimeout();
  CE(1);
  CE(0);
  if (BlkAddSet(nandcmd::kEraseSetup, false, logBlock, dieBlocks, 0, m_read_timeout, true) != 0) {
    return 10;
  }
  CommandCycle(nandcmd::kEraseConfirm);
  Spin(10);
  CommandCycle(nandcmd::kReadStatus);
  ProgramStatusCompareSet();
  const uint16_t value = StatusExpected();
  uint16_t flags = 0xFFFF;
  for (uint32_t i = 0; i < polls; ++i) {
    flags = GangRead();
    if (flags == 0) break;
    Spin(100);
  }
  if (flags != 0) {
    dbgprintf("StdNand::EraseBlock(): Erase fail on logblock = #%d, die blocks num: DUT1=#%d, "
              "DUT2=#%d, DUT3=#%d, DUT4=#%d\n",
              static_cast<int>(logBlock), static_cast<int>(dieBlocks[0]),
              static_cast<int>(dieBlocks[1]), static_cast<int>(dieBlocks[2]),
              static_cast<int>(dieBlocks[3]));
    if (!MisCompare(AlgorithmTypes::ERASE, static_cast<uint8_t>(flags & 0xFFu), logBlock << 12,
                    value)) {
      return 10;
    }
  }
  if (!(AlgFlags() & alg_flags::kResetDeviceAfterErase) && ResetDie() != 0) return 10;
  return 0;
}

int StdNand::EraseFullDevice() {
  dbgprintf("StdNand::EraseFullDevice()\n");
  const uint32_t progBlocks = m_bb_mgr_p->NumBlocksProgGet();
  const uint32_t offset = static_cast<uint32_t>(m_BlockOffset);
  CE(1);
  int r = 0;
  for (uint32_t d = 0; d < NumDies() && r == 0; ++d) {
    SwitchToDie(d, nullptr);
    const NandDieInfo& die = m_pDieInfo[d];
    for (uint32_t b = die.startBlock; b <= die.endBlock && r == 0; ++b) {
      if (b < progBlocks && !flashApi->BlockInUserRange(0, b + offset)) continue;
      if (flashApi->AbortRequested()) {
        r = 1;
        break;
      }
      // Bad blocks are erased only under the None scheme.
      bool switchedOff[4] = {false, false, false, false};
      bool anyOff = false;
      if (m_BBHandlingType != 0) {
        for (uint32_t n = 0; n < 4; ++n) {
          const uint32_t socket = 4 - n;
          if (IsBlockBad(n, b) && flashApi->HostSlot38(socket) == 1) {
            flashApi->DutStateSet(4, GetSocketEnumFromWord(static_cast<uint16_t>(socket)));
            switchedOff[n] = true;
            anyOff = true;
          }
        }
      }
      uint32_t dieBlocks[4];
      BlockNumTranslate(b, nullptr, dieBlocks, nullptr);
      uint32_t phys[4] = {b, b, b, b};
      if (EraseBlock(b, dieBlocks, phys) != 0 && !anyOff) r = 10;
      for (uint32_t n = 0; n < 4; ++n) {
        if (switchedOff[n]) {
          flashApi->DutStateSet(1, GetSocketEnumFromWord(static_cast<uint16_t>(4 - n)));
        }
      }
    }
  }
  if ((AlgFlags() & alg_flags::kResetDeviceAfterErase) && ResetDevice() != 0) r = 10;
  SwitchToDie(0, nullptr);
  return r;
}

int StdNand::EraseUsingBBM() {
  dbgprintf("StdNand::EraseUsingBBM()\n");
  const uint32_t count = m_bb_mgr_p->NumBlocksProgGet();
  const uint32_t offset = static_cast<uint32_t>(m_BlockOffset);
  CE(0);
  int r = ForEachBlockDie(0, count, 0, offset, 10, [&](uint32_t l, uint32_t* dieBlocks, uint32_t* phys) {
    return EraseBlock(l, dieBlocks, phys);
  });
  if ((AlgFlags() & alg_flags::kResetDeviceAfterErase) && ResetDevice() != 0) r = 10;
  SwitchToDie(0, nullptr);
  return r;
}

// ---------------------------------------------------------------------------
// Blank check

int StdNand::BlankCheck() {
  SwitchToDie(0, nullptr);
  int r = UseProcessorPath() ? BlankCheck_Std() : BlankCheck_SM();
  if (r == 0 && m_pOTPInfo != nullptr) r = BlankCheckOTP();
  if (ResetDevice() != 0) r = 3;
  return r;
}

// The DUTs that take part in the blank check of a block: all, unless the
// scheme disturbs the blank check and gives page data for some only.
uint8_t StdNand::BlankCheckDutMask(uint8_t* buffer, uint32_t block) {
  if (buffer == nullptr) return 0xFF;
  ImagePageInfo window{};
  window.pBuffer = reinterpret_cast<uintptr_t>(buffer);
  window.pBufferLast = window.pBuffer + 2 * m_PageBytes - 1;
  window.imageOffset = block * m_PagesPerBlock * m_PageBytes;
  window.startBlock = block;
  window.numBlocks = 1;
  BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_IMAGE;
  unsigned char* data[4] = {nullptr, nullptr, nullptr, nullptr};
  m_bb_mgr_p->PageDataGet(block, 0, mode, data, window);
  return CheckDutlife(mode, data);
}

// Switches off the DUTs outside the mask for the block; false when the
// block is to be skipped (no DUT left).
bool StdNand::BlankCheckRestrict(uint8_t mask, bool& restricted) {
  restricted = false;
  const uint8_t m = mask & 0x0Fu;
  if (m == 0) return false;
  if (m == 0x0F) return true;
  restricted = true;
  if (!SetDutsState(m)) {
    SetDutsState(0xFF);
    restricted = false;
    return false;
  }
  return true;
}

uint8_t* StdNand::BlankCheckBuffer() {
  if (!m_bb_mgr_p->BBMDisturbBlankCheck()) return nullptr;
  return static_cast<uint8_t*>(HostAllocOrRaise(2 * m_PageBytes, "No Enough Memory!"));
}

int StdNand::BlankCheck_Std() {
  dbgprintf("StdNand::BlankCheck_Std()\n");
  uint8_t* buffer = BlankCheckBuffer();
  const uint32_t count = m_bb_mgr_p->NumBlocksProgGet();
  const uint32_t offset = static_cast<uint32_t>(m_BlockOffset);
  SwitchToDie(0, nullptr);
  CE(0);
  const int r = BlankCheckBlocks(buffer, count, offset, [&](uint32_t i, uint32_t* dieBlocks) {
    for (uint32_t k = 0; k < m_PagesPerBlock; ++k) {
      if (ReadPageCommand(i, dieBlocks, k, false) != 0) return 3;
      CompareSet(0xFFFF, m_DefaultBBMarkMask);
      const uint32_t address = static_cast<uint32_t>(DeviceAddrCompute(i, k));
      for (uint32_t l = 0; l < m_PageWords; ++l) {
        const uint16_t flags = GangRead();
        if (flags != 0 &&
            !MisCompare(AlgorithmTypes::BLANKCHECK, static_cast<uint8_t>(flags & 0xFFu),
                        address + l, 0xFFFF)) {
          return 3;
        }
      }
    }
    return 0;
  });
  HostFree(buffer);
  return r;
}

int StdNand::BlankCheck_SM() {
  dbgprintf("StdNand::BlankCheck_SM()\n");
  uint8_t* buffer = BlankCheckBuffer();
  const uint32_t count = m_bb_mgr_p->NumBlocksProgGet();
  const uint32_t pages = m_PagesPerBlock;
  int r = ResetDevice() != 0 ? 3 : 0;
  if (r == 0 && flashApi->AbortRequested()) r = 1;
  if (r != 0) {
    HostFree(buffer);
    return r;
  }

  GangRead();
  CE(0);
  m_nandapi_p->SM_Clear();
  m_nandapi_p->SM_SetSwitchMask();
  CompareMaskSet(m_DefaultBBMarkMask);

  // The erased page the state machine compares against.
  const uint32_t pageBytes = (m_DataWidth / 8u) * m_PageWords;
  uint8_t* erased = static_cast<uint8_t*>(HostAllocOrRaise(pageBytes + 10, "No Enough Memory!"));
  std::memset(erased, 0xFF, pageBytes + 10);
  m_nandapi_p->CopyData2BRAM(erased, false, pageBytes);
  HostFree(erased);

  r = BlankCheckBlocks(buffer, count, 0, [&](uint32_t i, uint32_t* dieBlocks) {
    bool first = true;
    for (uint32_t k = 0; k < pages; ++k) {
      SmPageAddrSet(dieBlocks, k, false);
      m_nandapi_p->SM_DataCompareBuff8(m_PageWords, false, first);
      if (m_bFollowingPageCompare) first = false;
      const uint8_t res = m_nandapi_p->SM_VerData_GetResult();
      const uint8_t mask = static_cast<uint8_t>(FoldSmResult(res) & ActiveDUTMaskGet());
      if (mask == 0) continue;
      dbgprintf("BlankCheck fail, blk %d, page %d\n", static_cast<int>(i), static_cast<int>(k));
      if (!MisCompare(AlgorithmTypes::BLANKCHECK, mask,
                      static_cast<uint32_t>(DeviceAddrCompute(i, k)), 0xFFFF)) {
        return 3;
      }
    }
    return 0;
  });
  m_nandapi_p->SM_ResetSwitchMask();
  if (ResetDevice() != 0) r = 3;
  HostFree(buffer);
  return r;
}
