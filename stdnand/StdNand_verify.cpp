// Verify: compares every active socket's device with the window of the
// host's image that the scheme maps to it, page by page, with an allowance
// of bit errors per page and DUT ("Error bits allowed in one page").
//
// The processor path reads every page of a block and compares each unit on
// the bus: against one image page for all sockets (the compare port), or
// against each socket's own page (per-socket compare). The state-machine
// path verifies the first pages-per-block / verify-step pages of a block:
// the state machine reads and compares a page from one half of the block
// RAM while the next page is copied into the other half, and counts the
// differing bits per DUT for the allowance.
#include <cstdio>

#include "LM_Phapi.h"
#include "platform/ose.h"
#include "platform/regs.h"
#include "stdnand/StdNand.h"
#include "stdnand/StdNand_internal.h"

namespace {

using stdnand::FoldSmResult;

}  // namespace

// The read command of one page, ready for data output. Large-page devices
// get the address, the confirm, the ready wait and a return to data output;
// with `repeatConfirm` (verify and read) the confirm is sent once more when
// the device asks for it and the external interrupts may be masked for the
// command. 0 done, 2 a ready wait timed out.
int StdNand::ReadPageCommand(uint32_t block, uint32_t* dieBlocks, uint32_t page,
                             bool repeatConfirm) {
  if (!HasReadConfirm()) {
    return BlkAddSet(nandcmd::kRead, true, block, dieBlocks, page, m_read_timeout, false) != 0 ? 2 : 0;
  }
  const bool mask = repeatConfirm && (DevOptions() & dev_options::kLargeReadIntMask) != 0;
  const uint32_t state = mask ? platform::ExtIntDisable() : 0;
  int r = 0;
  if (BlkAddSet(nandcmd::kRead, false, block, dieBlocks, page, m_read_timeout, false) != 0) {
    r = 2;
  } else {
    CommandCycle(nandcmd::kReadConfirm);
    if (BusyWait(static_cast<int>(m_read_timeout), AlgorithmTypes::READ,
                 static_cast<int>(DeviceAddrCompute(block, page)), true) != 0) {
      r = 2;
    } else {
      CommandCycle(nandcmd::kRead);
      if (repeatConfirm && (ApiFlags() & api_flags::kReadConfirmAgain)) CommandCycle(nandcmd::kReadConfirm);
      Spin(10);
    }
  }
  if (mask) platform::ExtIntRestore(state);
  return r;
}

uint32_t StdNand::BitsDiffer(uint16_t a, uint16_t b) const {
  uint32_t x = static_cast<uint32_t>(a ^ b) & (m_DataWidth == 8 ? 0xFFu : 0xFFFFu);
  uint32_t n = 0;
  for (; x != 0; x &= x - 1) ++n;
  return n;
}

// ---------------------------------------------------------------------------
// The host's operation

int StdNand::Verify(ImagePageInfo& info) {
  SwitchToDie(0, nullptr);
  SetChipECC(0);
  int r = UseProcessorPath() ? Verify_Std(info) : Verify_SM(info);
  if (r == 0 && m_pOTPInfo != nullptr) r = VerifyOTP(info);
  if (r == 0 && ResetDevice() != 0) r = 11;
  return r;
}

// End of the window's blocks: cut at the scheme's program count, or at its
// read count when the host runs operation 13.
uint32_t StdNand::VerifyEndBlock(const ImagePageInfo& w) {
  const uint32_t* options = flashApi->HostOptionsGet();
  const bool readRange = options != nullptr && options[0] == 13;
  return WindowEnd(w, readRange ? m_bb_mgr_p->NumBlocksReadGet() : m_bb_mgr_p->NumBlocksProgGet());
}

// Units compared per page: the spare area is left out when the scheme
// expects the device's on-chip ECC to rewrite it.
uint32_t StdNand::VerifyLength(uint32_t block, uint32_t words) {
  if (m_bb_mgr_p->QueryExpOnChipECCState(block) == 0) return words;
  return words < m_PageMainWords ? words : m_PageMainWords;
}

// ---------------------------------------------------------------------------
// Processor path

int StdNand::Verify_Std(ImagePageInfo& info) {
  const uint32_t first = info.startBlock;
  dbgprintf("StdNand::Verify() blk %d to %d\n", static_cast<int>(first),
            static_cast<int>(first + info.numBlocks - 1));
  const uint32_t end = VerifyEndBlock(info);
  CE(0);
  int r = ForEachBlockDie(first, end, 1, static_cast<uint32_t>(m_BlockOffset), 11,
                          [&](uint32_t b, uint32_t* dieBlocks, uint32_t*) {
                            return VerifyBlock_Std(info, b, dieBlocks);
                          });
  if (ResetDevice() != 0) r = 11;
  return r;
}

int StdNand::VerifyBlock_Std(ImagePageInfo& info, uint32_t b, uint32_t* dieBlocks) {
  int r = 0;
  for (uint32_t p = 0; p < m_PagesPerBlock && r == 0; ++p) {
    PageJob job;
    if (!PageJobBegin(info, b, p, job)) continue;

    if (ReadPageCommand(b, dieBlocks, p, true) != 0) {
      r = 2;
    } else {
      const uint32_t length = VerifyLength(b, job.words);
      if (job.mode == BadBlockMgr::DATA_MODE_IMAGE) {
        r = PageVerifyGang(b, p, job.data[0], length);
      } else if (job.mode == BadBlockMgr::DATA_MODE_SCHEME) {
        r = PageVerifySet(b, p, job.data, length);
      }
    }
    PageJobEnd(job);
  }
  if ((AlgFlags() & alg_flags::kResetDieAfterVerify) && ResetDie() != 0) r = 11;
  return r;
}

// One image page against every active socket.
int StdNand::PageVerifyGang(uint32_t b, uint32_t p, const uint8_t* data, uint32_t words) {
  CompareMaskSet(m_DefaultBBMarkMask);
  uint32_t results[4] = {0, 0, 0, 0};
  const int allowed = static_cast<int>(m_ErrorBitsAllowed);
  uint16_t flags = 0;
  if (m_DataWidth == 8) {
    flags = allowed != 0 ? m_nandapi_p->DataCompareBuff8(data, words, allowed, results)
                         : m_nandapi_p->DataCompareBuff8(data, words);
  } else {
    const uint16_t* units = PageUnits(data, words);
    flags = allowed != 0 ? m_nandapi_p->DataCompareBuff16(units, words, allowed, results)
                         : m_nandapi_p->DataCompareBuff16(units, words);
  }
  if (flags == 0) return 0;

  const uint16_t value = *ComparePort();
  const bool goOn = MisCompare(AlgorithmTypes::VERIFY, static_cast<uint8_t>(flags & 0xFFu),
                               static_cast<uint32_t>(DeviceAddrCompute(b, p)), value);
  if (allowed != 0) {
    for (int i = 0; i < 4; ++i) {
      if (!(flags & (1u << i))) continue;
      char line[128];
      std::snprintf(line, sizeof line,
                    "Dut#%d found ErrorBits#%d till byte#%d (in one page), block=#%d, page=#%d\n", i,
                    static_cast<int>(results[i] >> 24), static_cast<int>(results[i] & 0xFFFFFFu),
                    static_cast<int>(b), static_cast<int>(p));
      Post2EvtLog(line);
    }
  }
  return goOn ? 0 : 11;
}

// Each socket against its own page, one per-socket compare cycle per unit.
// A DUT is reported once per page, when its count first exceeds the
// allowance.
int StdNand::PageVerifySet(uint32_t b, uint32_t p, uint8_t** data, uint32_t words) {
  NANDHardwareAPI& api = *m_nandapi_p;
  CompareMaskSet(m_DefaultBBMarkMask);
  uint32_t counts[4] = {0, 0, 0, 0};
  uint8_t reported = 0;
  const uint16_t control = *api.m_LEGACY_CTRL_REG;
  for (uint32_t j = 0; j < words; ++j) {
    uint16_t expected[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4; ++i) {
      if (data[i] != nullptr) expected[i] = PageUnit(data[i], j);
      *api.m_DUT_DATA_REG[i] = expected[i];
    }
    *api.m_LEGACY_CTRL_REG = static_cast<uint16_t>(control | 0x0008u);
    const uint16_t flags = *api.m_GANG_DATA_REG;
    *api.m_LEGACY_CTRL_REG = control;
    for (int i = 0; i < 4; ++i) *api.m_DUT_DATA_REG[i] = 0;
    if (flags == 0) continue;

    uint8_t over = 0;
    for (int i = 0; i < 4; ++i) {
      if (!(flags & (1u << i)) || (reported & (1u << i))) continue;
      if (counts[i] <= m_ErrorBitsAllowed) {
        counts[i] += BitsDiffer(*api.m_DUT_READ_REG[i], expected[i]);
      }
      if (counts[i] > m_ErrorBitsAllowed) over = static_cast<uint8_t>(over | 1u << i);
    }
    if (over == 0) continue;
    if (m_ErrorBitsAllowed != 0) {
      for (int i = 0; i < 4; ++i) {
        if (!(over & (1u << i))) continue;
        char line[128];
        std::snprintf(line, sizeof line,
                      "Dut#%d found ErrorBits#%d till byte#%d (in one page), block=#%d, page =#%d\n",
                      i, static_cast<int>(counts[i]), static_cast<int>(j), static_cast<int>(b),
                      static_cast<int>(p));
        Post2EvtLog(line);
      }
    }
    reported = static_cast<uint8_t>(reported | over);
    if (!MisCompare(AlgorithmTypes::VERIFY, over,
                    static_cast<uint32_t>(DeviceAddrCompute(b, p)) + j, 0)) {
      return 11;
    }
  }
  return 0;
}

// ---------------------------------------------------------------------------
// State-machine path

int StdNand::Verify_SM(ImagePageInfo& info) {
  const uint32_t pages = m_PagesPerBlock / m_VerifyInterval;
  const uint32_t first = info.startBlock;
  const uint32_t end = VerifyEndBlock(info);
  dbgprintf("StdNand::Verify_SM() blk %d to %d\n", static_cast<int>(first),
            static_cast<int>(end - 1));
  if (pages != m_PagesPerBlock) {
    dbgprintf("StdNand::Verify_SM() - Verifying %d device pages per device block\n",
              static_cast<int>(pages));
  }
  if (end <= first) return 0;
  const uint32_t* options = flashApi->HostOptionsGet();
  if (m_bVerifyAfterProgram && options != nullptr && options[0] == 10) {
    dbgprintf("%s - Skip separate Verify\n", "Verify After Programming");
    return 0;
  }

  int r = ResetDevice() != 0 ? 6 : 0;
  if (flashApi->AbortRequested() && r == 0) r = 1;
  GangRead();
  CE(0);
  m_nandapi_p->SM_Clear();
  m_nandapi_p->SM_SetSwitchMask();
  CompareMaskSet(m_DefaultBBMarkMask);

  if (r == 0) {
    r = ForEachBlockDie(first, end, 1, 0, 11, [&](uint32_t b, uint32_t* dieBlocks, uint32_t*) {
      return VerifyBlock_SM(info, b, dieBlocks);
    });
  }
  m_nandapi_p->SM_ResetSwitchMask();
  if (ResetDevice() != 0) r = 11;
  return r;
}

// Collects the state machine's compare of the previous page and reports
// the DUTs beyond the allowance; false when no socket is left.
//
// The state machine counts at most 15 differing bits per DUT. With a
// larger allowance it cannot tell a page within the allowance from one
// beyond it, so a page it failed is read and counted again on the
// processor path, whose verdict then stands: both paths judge a page alike.
bool StdNand::CollectVerifyResult(uint32_t block, uint32_t* dieBlocks, const SmComparedPage& compared,
                                  uint32_t pageShown, uint32_t reportPage) {
  const uint8_t res = m_nandapi_p->SM_VerData_GetResult();
  if (res == 0) return true;
  const uint16_t failed = ProcessVerifyBitFail(block, pageShown, res);
  const uint8_t mask = static_cast<uint8_t>(FoldSmResult(failed) & ActiveDUTMaskGet());
  if (mask == 0) return true;
  if (m_ErrorBitsAllowed > kSmBitErrorCountMax) return VerifyRecount(block, dieBlocks, compared);
  dbgprintf("Verify fail, blk %d, page %d\n", static_cast<int>(block), static_cast<int>(pageShown));
  const uint16_t value = *ComparePort();
  return MisCompare(AlgorithmTypes::VERIFY, mask,
                    static_cast<uint32_t>(DeviceAddrCompute(block, reportPage)), value);
}

// The processor path's read and count of one image page, with the state
// machine's switch mask lifted meanwhile; false when no socket is left.
bool StdNand::VerifyRecount(uint32_t block, uint32_t* dieBlocks, const SmComparedPage& compared) {
  m_nandapi_p->SM_ResetSwitchMask();
  int r = ReadPageCommand(block, dieBlocks, compared.page, true);
  if (r == 0) r = PageVerifyGang(block, compared.page, compared.data, compared.words);
  m_nandapi_p->SM_SetSwitchMask();
  return r == 0;
}

int StdNand::VerifyBlock_SM(ImagePageInfo& info, uint32_t b, uint32_t* dieBlocks) {
  const uint32_t pages = m_PagesPerBlock / m_VerifyInterval;
  bool toggle = false;
  bool pending = false;  // a state-machine compare waits to be collected
  SmComparedPage compared;
  int r = 0;
  uint32_t p = 0;
  for (; p < pages && r == 0; ++p) {
    PageJob job;
    if (!PageJobBegin(info, b, p, job)) continue;

    SmPageAddrSet(dieBlocks, p, toggle);
    if (job.mode == BadBlockMgr::DATA_MODE_IMAGE) CopyPageToBram(job.data[0], toggle, job.words);
    if (pending && !CollectVerifyResult(b, dieBlocks, compared, p, p)) r = 11;
    pending = false;

    const uint32_t length = VerifyLength(b, job.words);
    if (job.mode == BadBlockMgr::DATA_MODE_IMAGE) {
      m_nandapi_p->SM_DataCompareBuff8(length, toggle, true);
      compared = SmComparedPage{p, job.data[0], length};
      pending = true;
    } else if (job.mode == BadBlockMgr::DATA_MODE_SCHEME) {
      m_nandapi_p->SM_ResetSwitchMask();
      const int read = ReadPageCommand(b, dieBlocks, p, true);
      if (read != 0) {
        r = read;
      } else {
        const int result = PageVerifySet(b, p, job.data, length);
        if (r == 0) r = result;
      }
      m_nandapi_p->SM_SetSwitchMask();
    }
    toggle = !toggle;
    PageJobEnd(job);
  }
  // The last page's compare, when one is still to be collected.
  if (pending && !CollectVerifyResult(b, dieBlocks, compared, p, p - 1)) r = 11;
  return r;
}

uint16_t StdNand::ProcessVerifyBitFail(uint32_t b, uint32_t p, uint16_t flags) {
  const uint32_t e = *m_nandapi_p->m_SM_BITERR_REG;
  if (e == 0 || m_ErrorBitsAllowed == 0) return flags;
  for (uint32_t i = 0; i < 4; ++i) {
    if (!(flags & (1u << i)) || (flags & (1u << (i + 4)))) continue;
    const uint32_t count = (e >> (4 * i)) & 0xFu;
    if (count <= m_ErrorBitsAllowed) {
      flags = static_cast<uint16_t>(flags & ~(1u << i));
      dbgprintf("Verify blk %d page %d - pass Skt%d (%d bit-errors)", static_cast<int>(b),
                static_cast<int>(p), static_cast<int>(4 - i), static_cast<int>(count));
    } else {
      char line[96];
      std::snprintf(line, sizeof line, "Verify blk %d page %d - fail Skt%d (%d bit-errors)",
                    static_cast<int>(b), static_cast<int>(p), static_cast<int>(4 - i),
                    static_cast<int>(count));
      Post2EvtLog(line);
    }
  }
  return flags;
}
