// Program: the host's main operation. One call writes one window of the
// host's image into every active socket, block by block and page by page,
// at the physical blocks the bad-block scheme gives for each socket.
//
// Two paths carry the pages: the processor path drives every bus cycle
// through the driver; the state-machine path loads each page into one half
// of the FPGA's block RAM and lets the state machine send command, address,
// data and confirm, so the next page is copied into the other half while
// the previous one programs. In both paths the status of a page is taken
// just before the next page starts (unless the device asks for it at once),
// and a failing socket is reported through MisCompare and dropped.

#include "LM_Phapi.h"
#include "platform/ose.h"
#include "platform/regs.h"
#include "stdnand/StdNand.h"
#include "stdnand/StdNand_internal.h"

namespace {

// The scheme whose choice makes the first Program call mark bad blocks.
constexpr uint32_t kMarkingSchemeId = 88;

using stdnand::FoldSmResult;

}  // namespace

// ---------------------------------------------------------------------------
// Path choice

bool StdNand::UseProcessorPath() const {
  if (DevOptions() & dev_options::kProcessorPath) return true;
  if (!m_nandapi_p->SpeedUpInstalled()) return true;
  // A full page must fit one half of the block RAM.
  const uint32_t halfBytes = m_nandapi_p->m_bramSecondStart * (m_DataWidth / 8u);
  return m_PageBytes > halfBytes;
}

// ---------------------------------------------------------------------------
// The host's operation

int StdNand::Program(ImagePageInfo& info) {
  SwitchToDie(0, nullptr);
  const bool firstCall = (m_FirstCallFlags & 0x1u) != 0;
  if (firstCall && m_BlocksToMarkBadState == 0) WriteNewBadBlocks();
  if (ResetDevice() != 0) return 6;
  CE(0);

  if (firstCall) {
    uint32_t fill = 0;
    flashApi->SFValueGet("Fill bad block with zero", &fill);
    if (m_bb_mgr_p->FillBadBlocksWithZeros() == 1) fill = 1;
    if (fill == 1) FillBadBlock();

    if (m_BBHandlingType == kMarkingSchemeId) {
      MarkBadBlock();
    }
    const int r = PreProgVeriBlocks();
    if (r != 0) return r;
  }

  int r = UseProcessorPath() ? Program_Std(info) : Program_SM(info);
  if (r == 0 && m_pOTPInfo != nullptr) r = ProgramOTP(info);
  if (r == 0 && ResetDevice() != 0) r = 6;
  m_FirstCallFlags = static_cast<uint8_t>(m_FirstCallFlags & ~0x1u);
  return r;
}

// ---------------------------------------------------------------------------
// Processor path

int StdNand::Program_Std(ImagePageInfo& info) {
  const uint32_t first = info.startBlock;
  dbgprintf("StdNand::Program() blk %d to %d\n", static_cast<int>(first),
            static_cast<int>(first + info.numBlocks - 1));
  const uint32_t end = WindowEnd(info, m_bb_mgr_p->NumBlocksProgGet());

  int r = ResetDevice() != 0 ? 6 : 0;
  CE(0);
  m_bStdProgramDone = false;
  m_bStdPathActive = true;
  if (r == 0) {
    r = ForEachBlockDie(first, end, 1, static_cast<uint32_t>(m_BlockOffset), 6,
                        [&](uint32_t b, uint32_t* dieBlocks, uint32_t*) {
                          return ProgramBlock_Std(info, b, dieBlocks);
                        });
  }
  if (r == 0) r = ProgStatusCheck();
  m_bStdPathActive = false;
  if (ResetDevice() != 0) r = 6;
  if (r == 0) m_bStdProgramDone = true;
  return r;
}

int StdNand::ProgramBlock_Std(ImagePageInfo& info, uint32_t b, uint32_t* dieBlocks) {
  SetChipECC(static_cast<uint8_t>(m_bb_mgr_p->QueryExpOnChipECCState(b)));
  CheckBlockFreePages(info, b);
  int r = 0;
  for (uint32_t p = 0; p < m_PagesPerBlock && r == 0; ++p) {
    PageJob job;
    if (!ProgramPageBegin(info, b, p, job)) continue;
    r = GetProgResult(b, dieBlocks, p);
    if (r != 0) return r;
    if (!PageProgramCycles(b, dieBlocks, p, job)) return 2;
    if (ApiFlags() & api_flags::kProgStatusEveryPage) {
      r = GetProgResult(b, dieBlocks, p);
      if (r != 0) return r;
    }
    PageJobEnd(job);
  }
  return r;
}

bool StdNand::ProgramPageBegin(ImagePageInfo& info, uint32_t b, uint32_t p, PageJob& job) {
  if (SkipPageAsFree(b, p) || !PageJobBegin(info, b, p, job)) return false;
  ProgramMarkCheck(b, p, job.words, job.data, job.mode);
  return true;
}

bool StdNand::PageProgramCycles(uint32_t b, uint32_t* dieBlocks, uint32_t p, PageJob& job) {
  if (BlkAddSet(nandcmd::kProgram, false, b, dieBlocks, p, ProgTimeout(), false) != 0) return false;
  if (job.mode == BadBlockMgr::DATA_MODE_IMAGE) {
    PageProgramGang(job.data[0], job.words);
  } else if (job.mode == BadBlockMgr::DATA_MODE_SCHEME) {
    PageProgramSet(job.data, job.words);
  }
  CommandCycle(nandcmd::kProgramConfirm);
  Spin(10);
  return true;
}

// ---------------------------------------------------------------------------
// State-machine path

int StdNand::Program_SM(ImagePageInfo& info) {
  const uint32_t first = info.startBlock;
  const uint32_t end = WindowEnd(info, m_bb_mgr_p->NumBlocksProgGet());
  dbgprintf("StdNand::Program_SM() blk %d to %d\n", static_cast<int>(first),
            static_cast<int>(end - 1));
  if (end <= first) return 0;

  int r = ResetDevice() != 0 ? 6 : 0;
  CE(0);
  if (flashApi->AbortRequested() && r == 0) r = 1;
  GangRead();
  m_nandapi_p->SM_Clear();
  m_nandapi_p->SM_SetInterleavedVerify(m_bVerifyAfterProgram);
  m_nandapi_p->SM_SetSwitchMask();
  CompareMaskSet(m_DefaultBBMarkMask);

  if (r == 0) {
    r = ForEachBlockDie(first, end, 1, 0, 6, [&](uint32_t b, uint32_t* dieBlocks, uint32_t*) {
      return ProgramBlock_SM(info, b, dieBlocks);
    });
  }
  m_nandapi_p->SM_ResetSwitchMask();
  if (r == 0) r = ProgStatusCheck();
  if (ResetDevice() != 0) r = 6;
  return r;
}

int StdNand::ProgramBlock_SM(ImagePageInfo& info, uint32_t b, uint32_t* dieBlocks) {
  m_nandapi_p->SM_ResetSwitchMask();
  SetChipECC(static_cast<uint8_t>(m_bb_mgr_p->QueryExpOnChipECCState(b)));
  m_nandapi_p->SM_SetSwitchMask();
  CheckBlockFreePages(info, b);
  if (m_PagesPerBlock == 0) return GetProgResult(b, dieBlocks, 0);

  bool toggle = false;
  int r = 0;
  for (uint32_t p = 0; p < m_PagesPerBlock && r == 0; ++p) {
    PageJob job;
    if (!ProgramPageBegin(info, b, p, job)) continue;
    SmPageAddrSet(dieBlocks, p, toggle);
    if (job.mode == BadBlockMgr::DATA_MODE_IMAGE) CopyPageToBram(job.data[0], toggle, job.words);

    // The previous page's outcome; this page is started in any case.
    r = GetProgResult(b, dieBlocks, p);
    if (job.mode == BadBlockMgr::DATA_MODE_IMAGE) {
      m_nandapi_p->SM_DataWriteBuff8(job.words, toggle);
    } else if (job.mode == BadBlockMgr::DATA_MODE_SCHEME) {
      // Per-socket data goes over the processor's bus cycles; its status is
      // read on the bus as well, since the state machine never saw it.
      m_nandapi_p->SM_ResetSwitchMask();
      if (PageProgramCycles(b, dieBlocks, p, job)) {
        m_bStdPathActive = true;
        const int status = GetProgResult(b, dieBlocks, p);
        m_bStdPathActive = false;
        if (r == 0) r = status;
      }
      m_nandapi_p->SM_SetSwitchMask();
      CompareMaskSet(m_DefaultBBMarkMask);
    }
    toggle = !toggle;
    PageJobEnd(job);
  }
  if (r == 0) r = GetProgResult(b, dieBlocks, m_PagesPerBlock);
  return r;
}

// ---------------------------------------------------------------------------
// Program status

uint16_t StdNand::PollProgramStatus(uint32_t polls) {
  uint16_t flags = 0;
  for (uint32_t i = 0; i < polls; ++i) {
    flags = GangRead();
    if (flags == 0) return 0;
    if (DevOptions() & dev_options::kRepeatIdAndStatus) CommandCycle(nandcmd::kReadStatus);
    Spin(10);
  }
  return flags;
}

// Status compare: a DUT matches when it is ready, not write-protected and
// its last program passed.
void StdNand::ProgramStatusCompareSet() {
  CompareSet(StatusExpected(),
             static_cast<uint16_t>(~(StatusExpected() | nandcmd::kStatusFail)));
}

int StdNand::GetProgResult(uint32_t b, uint32_t*, uint32_t p) {
  uint16_t reading = 0;
  if (m_bStdPathActive || UseProcessorPath()) {
    ProgramStatusCompareSet();
    if (m_uSdelayBusyPoll != 0) Spin(m_uSdelayBusyPoll * 10);
    CommandCycle(nandcmd::kReadStatus);
    const int polls = static_cast<int>(ProgTimeout());
    if (polls <= 0) return 0;
    reading = PollProgramStatus(static_cast<uint32_t>(polls));
  } else {
    // The state machine's own status, then the compare result of the
    // program (a failed status or an interleaved-verify mismatch). Only
    // sockets still in the job count: a result stays latched until the
    // next command starts. Only the compare value is loaded: the state
    // machine's read-back compares under the resting compare mask.
    *ComparePort() = StatusExpected();
    uint32_t raw = m_nandapi_p->SM_ProgData_GetResult();
    raw |= *m_nandapi_p->m_SM_COMP_Q_REG;
    reading = static_cast<uint16_t>(FoldSmResult(raw) & ActiveDUTMaskGet());
  }
  if (reading == 0) return 0;
  dbgprintf("Program fail, log_blk %d, page %d\n", static_cast<int>(b), static_cast<int>(p));
  const uint16_t value = *ComparePort();
  return MisCompare(AlgorithmTypes::PROGRAM, static_cast<uint8_t>(reading & 0xFFu),
                    static_cast<uint32_t>(DeviceAddrCompute(b, p)), value)
             ? 0
             : 6;
}

// The last page of a run: every die's status before the closing reset.
int StdNand::ProgStatusCheck() {
  int r = 0;
  for (uint32_t d = 0; d < NumDies() && r == 0; ++d) {
    if (!SwitchToDie(d, nullptr)) continue;
    CE(0);
    CommandCycle(nandcmd::kReadStatus);
    ProgramStatusCompareSet();
    const int polls = static_cast<int>(ProgTimeout());
    if (polls <= 0) continue;
    const uint16_t reading = PollProgramStatus(static_cast<uint32_t>(polls));
    if (reading != 0) {
      const uint16_t value = *ComparePort();
      if (!MisCompare(AlgorithmTypes::PROGRAM, static_cast<uint8_t>(reading & 0xFFu), 0, value)) {
        r = 6;
      }
    }
  }
  SwitchToDie(0, nullptr);
  return r;
}

// ---------------------------------------------------------------------------
// Data phase

const uint16_t* StdNand::PageUnits(const uint8_t* data, uint32_t words) {
  if (m_UnitBufferWords < words) {
    delete[] m_pUnitBuffer;
    m_pUnitBuffer = new uint16_t[words];
    m_UnitBufferWords = words;
  }
  for (uint32_t n = 0; n < words; ++n) {
    m_pUnitBuffer[n] = static_cast<uint16_t>(data[2 * n] << 8 | data[2 * n + 1]);
  }
  return m_pUnitBuffer;
}

void StdNand::PageProgramGang(const uint8_t* data, uint32_t words) {
  if (m_DataWidth == 8) {
    if (ApiFlags() & api_flags::kReadConfirmAgain) {
      const uint32_t state = platform::ExtIntDisable();
      m_nandapi_p->DataWriteBuff8(data, words);
      platform::ExtIntRestore(state);
    } else {
      m_nandapi_p->DataWriteBuff8(data, words);
    }
    return;
  }
  m_nandapi_p->DataWriteBuff16(PageUnits(data, words), words);
}

// One data cycle per unit that carries each DUT's own unit. A DUT without
// data is switched off for the page; its register stays 0.
void StdNand::PageProgramSet(uint8_t** data, uint32_t words) {
  NANDHardwareAPI& api = *m_nandapi_p;
  for (uint32_t j = 0; j < words; ++j) {
    for (int i = 0; i < 4; ++i) *api.m_DUT_DATA_REG[i] = data[i] != nullptr ? PageUnit(data[i], j) : 0;
    const uint16_t enable = *api.m_DUT_DATA_EN_REG;
    *api.m_DUT_DATA_EN_REG = 0xFFFF;
    *api.m_GANG_DATA_REG = 0;
    *api.m_DUT_DATA_EN_REG = enable;
    for (int i = 0; i < 4; ++i) *api.m_DUT_DATA_REG[i] = 0;
  }
}

// ---------------------------------------------------------------------------
// Image mark check and chip ECC

void StdNand::ProgramMarkCheck(uint32_t b, uint32_t p, uint32_t words, unsigned char** data,
                               BadBlockMgr::DATA_MODE_E mode) {
  if (!m_bCheckBBMarkInDataFile || m_bStdProgramDone) return;
  const int pages = GetBBMarkPages(static_cast<int>(b));
  bool markPage = false;
  for (int k = 0; k < pages && !markPage; ++k) {
    markPage = static_cast<uint32_t>(GetRealBBMarkPage(static_cast<int>(b), k)) == p;
  }
  if (!markPage) return;
  const uint16_t* record = nullptr;
  if (m_bb_mgr_p->HasSpecialBBmark()) {
    record = m_bb_mgr_p->GetSpecialBBmark();
  } else if (m_DataWidth == 16 && words < 1024) {
    record = default_BBmark_16bitsmallpage;
  }
  CheckImageBadBlkmark(words, data, mode, b, p, record);
}

void StdNand::SetChipECC(uint8_t state) { m_ChipECC = state; }
