// Bad-block detection at power-up (and again at power-down).
//
// The result is one byte per device block, bit i set when the block is bad
// on DUT i. The default style reads the factory mark on the mark pages of
// every block; the page-check and table styles let the scheme name the
// pages to read and judge them. Before each block (or table page) a read of
// the device ID makes sure that a dead or empty socket is failed instead of
// being taken for a device full of good blocks.
#include <cstdio>
#include <cstring>

#include "LM_Phapi.h"
#include "platform/ose.h"
#include "platform/regs.h"
#include "stdnand/StdNand.h"
#include "stdnand/StdNand_internal.h"

int g_StdNandBBMarkPageCount = -1;

namespace {

const char kFile[] = "StdNand_badblock.cpp";

enum { kScanDone = 0, kScanReadFailed = 1, kScanAborted = 2 };

}  // namespace

// ---------------------------------------------------------------------------
// Mark pages

int StdNand::GetBBMarkPages(int) {
  const uint32_t bits = (DevOptions() & dev_options::kMarkPages) >> dev_options::kMarkPagesShift;
  if (bits == 0) return 2;
  if (g_StdNandBBMarkPageCount < 0) {
    g_StdNandBBMarkPageCount = static_cast<int>(((bits >> 2) & 1u) + ((bits >> 1) & 1u) + (bits & 1u));
  }
  return g_StdNandBBMarkPageCount;
}

int StdNand::GetRealBBMarkPage(int block, int k) {
  const uint32_t options = DevOptions();
  if ((options & dev_options::kMarkPages) == 0) return k;
  if (k == 0 && (options & dev_options::kMarkPageFirst)) return 0;
  if ((options & dev_options::kMarkPageLast) && k == GetBBMarkPages(block) - 1) {
    return static_cast<int>(m_PagesPerBlock) - 1;
  }
  if (options & dev_options::kMarkPageSecondLast) return static_cast<int>(m_PagesPerBlock) - 2;
  return k;
}

bool StdNand::IsBlockBad(uint32_t dut, uint32_t block) {
  if (block >= m_DevBlocks) {
    ExcErrorMsg(LM_ERR_ASSERT, __LINE__, kFile, "assert failed: nBlockNum<m_DevBlocks");
    return false;
  }
  return (m_PrimaryBadBlockInfo_p[block] >> dut) & 1u;
}

// The scheme's lists are bounded by the device: a block beyond it is not
// entered.
void StdNand::AddNewBadBlocksToTable(uint8_t* info) {
  const uint32_t active = ActiveDUTMaskGet();
  for (uint32_t i = 0; i < 4; ++i) {
    if (!(active & (1u << i)) || m_pMarkPage[i] == nullptr) continue;
    for (int j = 0; j < m_pMarkBlk[i]; ++j) {
      const uint32_t block = m_pMarkPage[i][j];
      if (block < m_DevBlocks) info[block] |= static_cast<uint8_t>(1u << i);
    }
  }
}

// ---------------------------------------------------------------------------
// Programming one DUT alone (zero fill of bad blocks)

int StdNand::DisableAllDutsExcept(int dut, bool* disabled) {
  int answer = 0;
  for (int i = 0; i < 4; ++i) {
    const uint32_t socket = BadBlockMgr::SocketNumChange(static_cast<uint32_t>(i) + 1);
    answer = flashApi->HostSlot38(socket);
    disabled[i] = false;
    if (i != dut && answer == 1) {
      flashApi->DutStateSet(4, GetSocketEnumFromWord(static_cast<uint16_t>(socket)));
      disabled[i] = true;
    }
  }
  return answer;
}

int StdNand::PageProgramDut(int dut, uint32_t block, uint32_t* dieBlocks, int page, uint8_t* data,
                            uint32_t words) {
  bool disabled[4];
  CE(1);
  DisableAllDutsExcept(dut, disabled);
  CE(1);
  CE(0);
  int result = 2;
  const uint32_t p = static_cast<uint32_t>(page);
  if (BlkAddSet(nandcmd::kProgram, false, block, dieBlocks, p, ProgTimeout(), false) == 0) {
    result = 1;
    if (flashApi->AbortRequested() == 0) {
      PageProgramGang(data, words);
      CommandCycle(nandcmd::kProgramConfirm);
      Spin(10);
      BusyWait(static_cast<int>(ProgTimeout()), AlgorithmTypes::PROGRAM,
               static_cast<int>(DeviceAddrCompute(block, p)), false);
      result = 0;
    }
  }
  for (int i = 0; i < 4; ++i) {
    const uint32_t socket = BadBlockMgr::SocketNumChange(static_cast<uint32_t>(i) + 1);
    flashApi->HostSlot38(socket);
    if (i != dut && disabled[i]) {
      flashApi->DutStateSet(1, GetSocketEnumFromWord(static_cast<uint16_t>(socket)));
    }
  }
  CE(1);
  CE(0);
  return result;
}

// ---------------------------------------------------------------------------
// Detection

// Reads the device ID of every DUT; a socket that answers wrongly is failed.
// False: no socket is left.
bool StdNand::SafetyIdCheck(uint32_t block, int& badFindings) {
  if (m_bSafetyIDCheckOff) return true;
  const bool twice = (DevOptions() & dev_options::kRepeatIdAndStatus) != 0;
  if (twice && badFindings > 0) {
    badFindings = 0;
    return true;
  }
  if (twice) {
    ReadIdCycle();
    *ComparePort() = MakerId();
  }
  ReadIdCycle();
  uint16_t value = MakerId();
  CompareSet(value, m_DefaultBBMarkMask);
  uint16_t flags = GangRead();
  if (flags == 0) {
    value = m_ExpectedDeviceId;
    *ComparePort() = value;
    flags = GangRead();
  }
  if (flags == 0) return true;
  char text[128];
  std::snprintf(text, sizeof text,
                "StdNand::BadBlockMemUpdate(): ID read failed at blk=%d on socket(s): ",
                static_cast<int>(block));
  stdnand::AppendSocketList(text, sizeof text, flags);
  Post2EvtLog(text);
  return MisCompare(AlgorithmTypes::IDCHECK, static_cast<uint8_t>(flags & 0xFFu), 0, value);
}

// Read command with column and row of each slot, for a mark page.
void StdNand::MarkPageRead(const uint32_t* dieBlocks, uint32_t page, uint32_t column) {
  const bool large = HasReadConfirm();
  CommandCycle(large ? nandcmd::kRead : nandcmd::kReadSpare);
  if (ApiFlags() & api_flags::kCePulseAfterCommand) {
    CE(1);
    CE(0);
  }
  const uint32_t count = stdnand::AddressCycles(m_AleStyle);
  const uint32_t cols = stdnand::ColumnCycles(m_AleStyle);
  for (uint32_t k = 0; k < count; ++k) {
    uint16_t values[4];
    for (uint32_t n = 0; n < 4; ++n) {
      const uint32_t row = dieBlocks[n] * m_PagesPerBlock + page;
      const uint32_t byte = k < cols ? (column >> (8 * k)) : (row >> (8 * (k - cols)));
      values[n] = static_cast<uint16_t>(byte & 0xFFu);
    }
    AddressCycleWrite(values);
  }
  if (large) CommandCycle(nandcmd::kReadConfirm);
}

// Read set-up of a whole page for the scheme-driven styles: 0 when the
// device is outputting the page, else 1 (the debug line is written).
int StdNand::PageReadSetup(uint32_t block, const uint32_t* dieBlocks, uint32_t page) {
  if (!HasReadConfirm()) {
    if (BlkAddSet(nandcmd::kRead, true, block, dieBlocks, page, m_read_timeout, false) != 0) {
      dbgprintf("BlkAddSet(READ_MAIN_ARRAY, true, usBlkCnt, dieblocks, checkpageindex, "
                "m_read_timeout) != 0\n");
      return 1;
    }
    return 0;
  }
  if (BlkAddSet(nandcmd::kRead, false, block, dieBlocks, page, m_read_timeout, false) != 0) {
    dbgprintf("BBMARK_TABLE BlkAddSet(READ_MAIN_ARRAY, false, usBlkCnt, dieblocks, "
              "checkpageindex, m_read_timeout) != 0\n");
    return 1;
  }
  CommandCycle(nandcmd::kReadConfirm);
  if (BusyWait(static_cast<int>(m_read_timeout), AlgorithmTypes::READ,
               static_cast<int>(DeviceAddrCompute(block, page)), true) != 0) {
    dbgprintf("BusyWait(m_read_timeout, READ, addr) != 0\n");
    return 1;
  }
  CommandCycle(nandcmd::kRead);
  Spin(10);
  return 0;
}

void StdNand::DetectRestore() {
  CompareMaskSet(m_DefaultBBMarkMask);
  flashApi->HostSlot59(1);
}

// Table style: the scheme names its table pages and decodes them from the
// words each DUT returned.
void StdNand::DetectTable() {
  const uint32_t bytes = m_PageWords * 2;
  uint16_t* pages[4];
  for (uint16_t*& p : pages) {
    p = static_cast<uint16_t*>(HostAllocOrRaise(bytes, "No enough memory allocated\n"));
  }
  int badFindings = 0;
  const int numPages = m_bb_mgr_p->BB_TableGetNumPages();
  for (int i = 0; i < numPages && static_cast<uint32_t>(i) < m_PagesPerBlock * m_DevBlocks; ++i) {
    int block = 0;
    int page = 0;
    m_bb_mgr_p->BB_TableQueryPage(i, block, page);
    const uint32_t b = static_cast<uint32_t>(block);
    const uint32_t pg = static_cast<uint32_t>(page);
    uint32_t dieBlocks[4];
    uint32_t dieIndex[4];
    BlockNumTranslate(b, nullptr, dieBlocks, dieIndex);
    SwitchToDie(dieIndex[0], dieIndex);
    if (!SafetyIdCheck(b, badFindings)) break;
    SwitchToDie(dieIndex[0], dieIndex);
    if (PageReadSetup(b, dieBlocks, pg) != 0) break;
    // One read cycle per word latches each DUT's word in its read-data
    // register.
    for (uint32_t w = 0; w < m_PageWords; ++w) {
      m_nandapi_p->SetDataPins(0xFFFF, true);
      GangRead();
      for (uint32_t s = 0; s < 4; ++s) pages[s][w] = *IoPtr<uint16_t>(m_FpgaReg[s]);
    }
    if (!m_bb_mgr_p->BB_TableAnalyzeResult(i, pages)) break;
  }
  for (uint16_t*& p : pages) HostFree(p);
}

// Page-check style: the scheme names the pages of each block with the
// expected data and masks, and judges the per-word mismatch flags.
void StdNand::DetectPageCheck() {
  const uint32_t bytes = m_PageWords * 2;
  uint16_t* expected = static_cast<uint16_t*>(HostAllocOrRaise(bytes, "NO enough memory for pcompdata\n"));
  uint16_t* masks = static_cast<uint16_t*>(HostAllocOrRaise(bytes, "NO enough memory for pcompmask\n"));
  uint16_t* results = static_cast<uint16_t*>(HostAllocOrRaise(bytes, "NO enough memory for pcompresult\n"));
  int badFindings = 0;
  bool stop = false;
  for (uint32_t d = 0; d < NumDies() && !stop; ++d) {
    SwitchToDie(d, nullptr);
    for (uint32_t b = m_pDieInfo[d].startBlock; b <= m_pDieInfo[d].endBlock && !stop; ++b) {
      if (!SafetyIdCheck(b, badFindings)) {
        stop = true;
        break;
      }
      uint32_t dieBlocks[4];
      BlockNumTranslate(b, nullptr, dieBlocks, nullptr);
      const int block = static_cast<int>(b);
      for (int p = 0; p < m_bb_mgr_p->BB_MarkGetNumPages(block) &&
                      static_cast<uint32_t>(p) < m_PagesPerBlock;
           ++p) {
        int page = 0;
        m_bb_mgr_p->BB_MarkQueryPage(p, block, page, expected, masks);
        if (PageReadSetup(b, dieBlocks, static_cast<uint32_t>(page)) != 0) break;
        for (uint32_t w = 0; w < m_PageWords; ++w) {
          CompareSet(expected[w], masks[w]);
          m_nandapi_p->SetDataPins(0xFFFF, true);
          results[w] = GangRead();
        }
        const uint16_t r = m_bb_mgr_p->BB_MarkAnalyzePageResult(p, block, results);
        if (r & 0xFFu) ++badFindings;
        if ((r >> 8) & ActiveDUTMaskGet()) {
          stop = true;
          break;
        }
      }
    }
  }
  HostFree(results);
  HostFree(masks);
  HostFree(expected);
}

// Default style. kScanDone, or kScanReadFailed when a mark read timed out
// (the scan goes on with the next block), or kScanAborted when detection
// ends at once.
int StdNand::DetectDefault(uint8_t* info) {
  int result = kScanDone;
  int badFindings = 0;
  CE(0);
  const bool special = m_bb_mgr_p->HasSpecialBBmark();
  const uint16_t* record = nullptr;
  if (special) {
    record = m_bb_mgr_p->GetSpecialBBmark();
  } else if (m_DataWidth == 16 && m_PageMainWords < 1024) {
    record = default_BBmark_16bitsmallpage;
  }
  const bool large = HasReadConfirm();
  // A record names its units from the first spare unit on (the built-in
  // one included: "BB: mark position" puts its code at the position), so
  // the read starts there; without one it starts at the mark.
  const uint32_t column = (record != nullptr ? 0u : static_cast<uint32_t>(m_BadBlkmarkOffset)) +
                          (large ? m_PageMainWords : 0u);
  uint16_t markMask = m_BBMarkCompMask;
  if (m_DataWidth == 16 && m_bUse8BitBadBlockMarking) markMask = m_bByteLaneSwap ? 0xFF00 : 0x00FF;

  for (uint32_t d = 0; d < NumDies(); ++d) {
    SwitchToDie(d, nullptr);
    for (uint32_t b = m_pDieInfo[d].startBlock; b <= m_pDieInfo[d].endBlock; ++b) {
      if (!SafetyIdCheck(b, badFindings)) {
        DetectRestore();
        return kScanAborted;
      }
      uint32_t dieBlocks[4];
      BlockNumTranslate(b, nullptr, dieBlocks, nullptr);
      uint16_t bits = 0;
      const int markPages = GetBBMarkPages(static_cast<int>(b));
      for (int k = 0; k < markPages; ++k) {
        const uint32_t page = static_cast<uint32_t>(GetRealBBMarkPage(static_cast<int>(b), k));
        if (AlgFlags() & alg_flags::kResetBeforeMarkRead) {
          CE(1);
          CE(0);
          CommandCycle(nandcmd::kReset);
          if (BusyWait(static_cast<int>(m_reset_timeout), AlgorithmTypes::READ, 0, true) != 0) {
            return kScanAborted;
          }
        }
        MarkPageRead(dieBlocks, page, column);
        if (BusyWait(static_cast<int>(m_read_timeout), AlgorithmTypes::READ,
                     static_cast<int>(DeviceAddrCompute(b, page)), true) != 0) {
          result = kScanReadFailed;
          break;
        }
        Spin(10);
        // Back to data output after the status reads of the wait.
        if (!large) {
          CommandCycle(nandcmd::kReadSpare);
        } else {
          CommandCycle(nandcmd::kRead);
          if (ApiFlags() & api_flags::kReadConfirmAgain) CommandCycle(nandcmd::kReadConfirm);
        }
        CompareSet(0xFFFF, markMask);
        m_nandapi_p->SetDataPins(0xFFFF, true);
        const uint16_t m = record != nullptr ? SpecialBBmarkCompare(record) : GangRead();
        bits |= m;
        CompareMaskSet(m_DefaultBBMarkMask);
        if (m == 0) continue;
        ++badFindings;
        for (uint32_t s = 0; s < 4; ++s) {
          if (!(m & (1u << s))) continue;
          uint16_t v = *IoPtr<uint16_t>(m_FpgaReg[s]);
          if (m_DataWidth == 8) v &= 0xFFu;
          if (v != 0) {
            dbgprintf("StdNand::BadBlockMemUpdate(): read 0x%X on blk %d, page %d on DUT%d\n", v,
                      static_cast<int>(b), static_cast<int>(page), static_cast<int>(s + 1));
          }
        }
      }
      if (m_bFill00InitialBB && bits != 0) {
        uint8_t* zeros = static_cast<uint8_t*>(HostAllocOrRaise(m_PageBytes, "No enough memory allocated\n"));
        std::memset(zeros, 0, m_PageBytes);
        for (int s = 0; s < 4; ++s) {
          if (!(bits & (1u << s))) continue;
          for (int k = 0; k < markPages; ++k) {
            PageProgramDut(s, b, dieBlocks, GetRealBBMarkPage(static_cast<int>(b), k), zeros,
                           m_PageWords);
          }
        }
        HostFree(zeros);
      }
      info[b] = static_cast<uint8_t>(bits & 0xFFu);
    }
    SetDutsState(0xFF);
  }
  return result;
}

int StdNand::BadBlockMemUpdate(uint8_t* info) {
  m_bByteLaneSwap = flashApi->WordByteOrderGet() != 0;
  flashApi->HostSlot59(0);
  Spin(5000);
  if (ResetDevice() != 0) return 1;
  m_bb_mgr_p->BB_InitialHandleBBMark();

  bool runDefault = true;
  if (m_BBDetection != 0) {
    CE(0);
    if (m_BBMarkStyle == BBMARK_TABLE || m_BBMarkStyle == BBMARK_PAGECHECK) {
      if (m_BBMarkStyle == BBMARK_TABLE) {
        DetectTable();
      } else {
        DetectPageCheck();
      }
      const uint16_t active = ActiveDUTMaskGet();
      if (active == 0) {
        dbgprintf("No active sockets left!\n");
        DetectRestore();
        return 1;
      }
      if (m_bb_mgr_p->BB_GetBadBlockInfo(info)) {
        dbgprintf("m_bb_mgr_p->BB_GetBadBlockInfo(BadBlockInfo_p) return TRUE\n");
        runDefault = false;
      } else if (m_BBDetection == 1) {
        Post2EvtLog("BB mark style As error met\n");
        MisCompare(AlgorithmTypes::BADBLOCK_STYLE, static_cast<uint8_t>(active), 0, 0);
        DetectRestore();
        return 1;
      } else {
        Post2EvtLog("Use BBMARK_DEFAULT BB mark style As error met\n");
        if (ResetDevice() != 0) {
          DetectRestore();
          return 1;
        }
      }
    }
  }

  int result = 0;
  if (runDefault) {
    const int scan = DetectDefault(info);
    if (scan == kScanAborted) return 1;
    result = scan == kScanReadFailed ? 1 : 0;
  }
  if (ResetDevice() != 0) result = 1;
  DetectRestore();
  return result;
}
