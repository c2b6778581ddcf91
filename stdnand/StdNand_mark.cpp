// Writing into bad blocks before the first program run after power-up:
// the scheme's new bad blocks get its mark page (WriteNewBadBlocks), the
// first pages of every bad block may be filled with zeros (FillBadBlock),
// and under the Skip_Inventec scheme every page of a bad block gets that
// scheme's mark page (MarkBadBlock). Each page is programmed in one DUT at
// a time, the other DUTs switched off through the host; the status of
// these programs is not read back.
//
// Skip_Inventec mark page: a full page of 0xFF with 0x00 at the bytes 5,
// 21, 37 and 53 after the main area, so that the marks lie in the spare
// area whatever the bus width (bytes 4101, 4117, 4133 and 4149 of a
// 16-bit page of 2048 main words).
#include <cstring>

#include "LM_Phapi.h"
#include "platform/ose.h"
#include "platform/regs.h"
#include "stdnand/StdNand.h"

namespace {

constexpr uint32_t kInventecMarkBytes[] = {5, 21, 37, 53};

// Blocks that SetBadBlockMarks marks in every device; none in this engine.
constexpr uint32_t kFixedMarkCapacity = 10;
constexpr uint32_t kFixedMarkCount = 0;
const uint32_t kFixedMarkBlocks[kFixedMarkCapacity] = {};

}  // namespace

void StdNand::WriteNewBadBlocks() {
  dbgprintf("StdNand::WriteNewBadBlocks(): Marking New Bad Blocks:");
  if (ResetDevice() != 0) Raise(LM_ERR_CONFIG, "Unknown error calling ResetDie");

  const uint32_t active = ActiveDUTMaskGet();
  for (uint32_t i = 0; i < 4; ++i) {
    if (!(active & (1u << i)) || m_pMarkPage[i] == nullptr) continue;
    for (int j = 0; j < m_pMarkBlk[i]; ++j) {
      const uint32_t block = m_pMarkPage[i][j];
      if (block >= m_DevBlocks) continue;
      if (m_pPendingBadBlockInfo != nullptr && (m_pPendingBadBlockInfo[block] & (1u << i))) continue;
      dbgprintf("DUT%d-%d, ", static_cast<int>(i), static_cast<int>(block));
      uint32_t dieBlocks[4];
      uint32_t dieIndex[4];
      BlockNumTranslate(block, nullptr, dieBlocks, dieIndex);
      for (uint32_t d = 0; d < NumDies(); ++d) {
        if (!CheckDieExist(d, dieIndex) || !SwitchToDie(d, dieIndex)) continue;
        for (int l = 0; l < m_MarkCount; ++l) {
          const uint32_t page = static_cast<uint32_t>(l);
          bool disabled[4];
          CE(1);
          DisableAllDutsExcept(static_cast<int>(i), disabled);
          CE(0);
          if (BlkAddSet(nandcmd::kProgram, false, block, dieBlocks, page, ProgTimeout(), false) == 0) {
            PageProgramGang(m_pMarkData, m_PageWords);
            CommandCycle(nandcmd::kProgramConfirm);
            Spin(10);
            BusyWait(static_cast<int>(ProgTimeout()), AlgorithmTypes::PROGRAM,
                     static_cast<int>(DeviceAddrCompute(block, page)), true);
          }
          CE(1);
          for (uint32_t k = 0; k < 4; ++k) {
            if (k != i && disabled[k]) {
              flashApi->DutStateSet(1, GetSocketEnumFromWord(static_cast<uint16_t>(4 - k)));
            }
          }
          CE(0);
        }
      }
    }
  }
  dbgprintf("\n");
  if (ResetDevice() != 0) Raise(LM_ERR_CONFIG, "Unknown error calling ResetDie");
}

template <typename PerBlock>
void StdNand::ForEachBadBlock(PerBlock perBlock) {
  for (uint32_t d = 0; d < NumDies(); ++d) {
    SwitchToDie(d, nullptr);
    const NandDieInfo& die = m_pDieInfo[d];
    for (uint32_t b = die.startBlock; b <= die.endBlock && b < m_DevBlocks; ++b) {
      if (m_PrimaryBadBlockInfo_p[b] == 0) continue;
      uint32_t dieBlocks[4];
      BlockNumTranslate(b, nullptr, dieBlocks, nullptr);
      perBlock(b, dieBlocks);
    }
  }
}

void StdNand::FillBadBlock() {
  uint8_t* zeros = static_cast<uint8_t*>(HostAllocOrRaise(m_PageBytes, "No Enough Memory!"));
  std::memset(zeros, 0x00, m_PageBytes);
  ForEachBadBlock([&](uint32_t b, uint32_t* dieBlocks) {
    if (m_bb_mgr_p->EraseBadBlockBeforeFillWithZeros() == 1) {
      // Only the DUTs whose block is bad are erased.
      const bool some = SetDutsState(m_PrimaryBadBlockInfo_p[b]);
      if (some) {
        BlkAddSet(nandcmd::kEraseSetup, false, b, dieBlocks, 0, m_read_timeout, true);
        CommandCycle(nandcmd::kEraseConfirm);
        Spin(100);
      }
      SetDutsState(0xFF);
    }
    for (uint32_t j = 0; j < 4; ++j) {
      if (!IsBlockBad(j, b)) continue;
      for (int page = 0; page < 2; ++page) {
        PageProgramDut(static_cast<int>(j), b, dieBlocks, page, zeros, m_PageWords);
        CE(1);
        CE(0);
      }
    }
  });
  HostFree(zeros);
}

void StdNand::MarkBadBlock() {
  if (m_PageMainWords != 2048) {
    Raise(LM_ERR_HARDWARE, "MarkBadBlock() can only run with large page device!");
  }
  uint8_t* mark = static_cast<uint8_t*>(HostAllocOrRaise(m_PageBytes, "No Enough Memory!"));
  std::memset(mark, 0xFF, m_PageBytes);
  const uint32_t mainBytes = m_PageMainWords * (m_DataWidth / 8u);
  for (uint32_t offset : kInventecMarkBytes) {
    if (mainBytes + offset < m_PageBytes) mark[mainBytes + offset] = 0x00;
  }
  ForEachBadBlock([&](uint32_t b, uint32_t* dieBlocks) {
    for (uint32_t j = 0; j < 4; ++j) {
      if (!IsBlockBad(j, b)) continue;
      for (uint32_t page = 0; page < m_PagesPerBlock; ++page) {
        PageProgramDut(static_cast<int>(j), b, dieBlocks, static_cast<int>(page), mark,
                       m_PageWords);
      }
      CE(0);
    }
  });
  HostFree(mark);
  ResetDevice();
  CE(0);
}

void StdNand::SetBadBlockMarks() {
  uint8_t* marks = static_cast<uint8_t*>(HostAllocOrRaise(m_PageBytes, "No Enough Memory!"));
  std::memset(marks, 0x01, m_PageBytes);

  m_bb_mgr_p->NewDevicesNotify();
  BadBlockMemUpdate(m_PrimaryBadBlockInfo_p);
  for (uint32_t b = 0; b < m_DevBlocks; ++b) {
    const uint8_t info = m_PrimaryBadBlockInfo_p[b];
    if (info != 0 && m_bb_mgr_p->ReportBadBlock(info, b) != 0) {
      HostFree(marks);
      Raise(LM_ERR_CONFIG, "Unknown error calling ReportBadBlock");
    }
  }
  for (uint32_t k = 0; k < kFixedMarkCount; ++k) {
    if (m_bb_mgr_p->ReportBadBlock(0x0F, kFixedMarkBlocks[k]) != 0) {
      HostFree(marks);
      Raise(LM_ERR_CONFIG, "Unknown error calling ReportBadBlock");
    }
  }
  m_bb_mgr_p->PostBadBlockInfo();
  if (m_bb_mgr_p->BadBlocksReadNotify()) {
    HostFree(marks);
    Raise(LM_ERR_CONFIG, "unexpected number or position of bad blocks see eventlog");
  }

  Erase();
  CE(0);

  if (kFixedMarkCount > kFixedMarkCapacity) {
    HostFree(marks);
    Raise(LM_ERR_ASSERT, "assert failed: num_bad_blocks <= sizeof(badblocks)/sizeof(badblocks[0])");
  }
  const uint32_t active = ActiveDUTMaskGet();
  for (uint32_t k = 0; k < kFixedMarkCount; ++k) {
    const uint32_t block = kFixedMarkBlocks[k];
    uint32_t dieBlocks[4];
    uint32_t dieIndex[4];
    BlockNumTranslate(block, nullptr, dieBlocks, dieIndex);
    for (uint32_t d = 0; d < NumDies(); ++d) {
      if (!CheckDieExist(d, dieIndex) || !SwitchToDie(d, dieIndex)) continue;
      for (int m = 0; m < GetBBMarkPages(static_cast<int>(block)); ++m) {
        const int page = GetRealBBMarkPage(static_cast<int>(block), m);
        for (uint32_t j = 0; j < 4; ++j) {
          if (active & (1u << j)) {
            PageProgramDut(static_cast<int>(j), block, dieBlocks, page, marks, m_PageWords);
          }
        }
      }
    }
  }
  HostFree(marks);
  if (ResetDevice() != 0) Raise(LM_ERR_CONFIG, "Unknown error calling ResetDie");
}
