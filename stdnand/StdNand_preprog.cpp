// Pre-programmed blocks: blocks that the scheme wants written (and
// verified) before the host's own program run, at physical blocks the
// scheme chooses per socket. An image block written here is flagged to the
// host as having no data, so that the host's run leaves it alone; power-up
// gives the flags back.
#include <cstring>

#include "LM_Phapi.h"
#include "platform/ose.h"
#include "stdnand/StdNand.h"

int StdNand::PreProgVeriBlocks() {
  if (m_bb_mgr_p->GetNumBlocksPreProg() <= 0) return 0;
  dbgprintf("STDNAND::PreProgVeriBlocks()\n");
  SwitchToDie(0, nullptr);

  const uint32_t blockBytes = m_PageBytes * m_PagesPerBlock;
  uint8_t* buffer = static_cast<uint8_t*>(HostAllocOrRaise(blockBytes, "No Enough Memory!"));
  ImagePageInfo window{};
  window.pBuffer = reinterpret_cast<uintptr_t>(buffer);
  window.pBufferLast = window.pBuffer + blockBytes - 1;
  window.numBlocks = 1;

  int r = 0;
  for (uint32_t i = 0; r == 0 && static_cast<int>(i) < m_bb_mgr_p->GetNumBlocksPreProg(); ++i) {
    uint32_t phys[4] = {0, 0, 0, 0};
    uint32_t blk = static_cast<uint32_t>(m_bb_mgr_p->GetPreProgBlock(i, phys));
    if (blk < m_ImageBlocks) {
      if (!flashApi->BlockInUserRange(1, blk)) continue;
      // The block's start in the image follows from the geometry.
      void* target = buffer;
      const uint32_t got = flashApi->ImageRead(blk * blockBytes, &target, blockBytes);
      if (got < blockBytes) {
        HostFree(buffer);
        Raise(LM_ERR_HARDWARE, "ImageBufGet Failed");
      }
      if (target != buffer) std::memmove(buffer, target, blockBytes);
      flashApi->BlockFlagSet(1, blk, 0);
      if (m_pPreProgBlocks != nullptr && i < m_PreProgFlagCount) m_pPreProgBlocks[i] = 1;
    } else {
      blk = m_DevBlocks - 1;
      std::memset(buffer, 0xFF, blockBytes);
    }
    if (flashApi->AbortRequested()) {
      r = 1;
      break;
    }
    window.startBlock = blk;
    window.imageOffset = blockBytes * blk;

    uint32_t dieBlocks[4];
    uint32_t dieIndex[4];
    BlockNumTranslate(0xFFFFFFFFu, phys, dieBlocks, dieIndex);
    for (uint32_t d = 0; d < NumDies() && r == 0; ++d) {
      if (!CheckDieExist(d, dieIndex) || !SwitchToDie(d, dieIndex)) continue;
      // Programmed on the bus; the last page's status is in before the
      // block is read back.
      m_bStdPathActive = true;
      int programmed = ProgramBlock_Std(window, blk, dieBlocks);
      if (programmed == 0) programmed = GetProgResult(blk, dieBlocks, m_PagesPerBlock);
      m_bStdPathActive = false;
      if (programmed != 0) {
        r = 6;
      } else if (VerifyBlock_Std(window, blk, dieBlocks) != 0) {
        r = 11;
      }
    }
  }
  HostFree(buffer);
  if (r != 0) return r;

  m_bStdPathActive = true;
  r = ProgStatusCheck();
  m_bStdPathActive = false;
  if (r != 0) return r;
  SwitchToDie(0, nullptr);
  if (ResetDevice() != 0) return 6;
  CE(0);
  return 0;
}

void StdNand::PreProgVeriBlocksFlagRestore() {
  if (m_pPreProgBlocks == nullptr) return;
  for (uint32_t i = 0; static_cast<int>(i) < m_bb_mgr_p->GetNumBlocksPreProg(); ++i) {
    if (i >= m_PreProgFlagCount) break;
    uint32_t phys[4] = {0, 0, 0, 0};
    const uint32_t blk = static_cast<uint32_t>(m_bb_mgr_p->GetPreProgBlock(i, phys));
    if (blk < m_ImageBlocks && m_pPreProgBlocks[i] != 0) {
      flashApi->BlockFlagSet(1, blk, 1);
      m_pPreProgBlocks[i] = 0;
    }
  }
}
