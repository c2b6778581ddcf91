// Read: the pages of the host's read socket back into the host's image
// buffer, at the places the scheme gives (PageDataGetRead), through the
// single-socket data port. Units are stored as the bus delivers them: on a
// 16-bit bus unit n becomes bytes 2n (upper 8 bits) and 2n + 1.
#include "LM_Phapi.h"
#include "platform/ose.h"
#include "stdnand/StdNand.h"

namespace {

// The socket index whose device the single-socket port reads.
uint32_t ReadSocketIndex() {
  ActiveDUTMaskGet();  // makes sure the wrapper is set up
  unsigned short dut = 1;
  theLM_Phapi.ActiveReadDUTGet(&dut);
  return dut >= 1 && dut <= 4 ? dut - 1u : 0u;
}

}  // namespace

int StdNand::Read(ImagePageInfo& info) {
  m_bDeviceRead = true;
  const uint32_t first = info.startBlock;
  uint32_t end = first + info.numBlocks;
  const uint32_t readBlocks = m_bb_mgr_p->NumBlocksReadGet();
  if (end > readBlocks) end = readBlocks;
  dbgprintf("StdNand::Read()  blk %d to %d\n", static_cast<int>(first), static_cast<int>(end - 1));
  SwitchToDie(0, nullptr);
  CE(0);

  const uint32_t readSocket = ReadSocketIndex();
  int r = 0;
  for (uint32_t b = first; b < end && r == 0; ++b) {
    if (flashApi->AbortRequested()) {
      r = 1;
      break;
    }
    uint32_t phys[4] = {b, b, b, b};
    uint32_t dieBlocks[4];
    uint32_t dieIndex[4];
    BlockNumTranslate(b, phys, dieBlocks, dieIndex);
    for (uint32_t d = 0; d < NumDies() && r == 0; ++d) {
      // Only the die that holds the read socket's block delivers data.
      if (NumDies() > 1 && dieIndex[readSocket] != d) continue;
      if (!CheckDieExist(d, dieIndex) || !SwitchToDie(d, dieIndex)) continue;
      for (uint32_t p = 0; p < m_PagesPerBlock && r == 0; ++p) {
        const uint32_t n = m_bb_mgr_p->NumWordsReadPerPageGet(b, p);
        unsigned char* buffer = nullptr;
        m_bb_mgr_p->PageDataGetRead(b, p, buffer, info);
        if (buffer == nullptr) continue;
        if (ReadPageCommand(b, dieBlocks, p, true) != 0) {
          r = 12;
          break;
        }
        for (uint32_t u = 0; u < n; ++u) {
          const uint16_t v = *m_nandapi_p->m_SINGLE_DATA_REG;
          if (m_DataWidth == 8) {
            buffer[u] = static_cast<uint8_t>(v & 0xFFu);
          } else {
            buffer[2 * u] = static_cast<uint8_t>(v >> 8);
            buffer[2 * u + 1] = static_cast<uint8_t>(v & 0xFFu);
          }
        }
      }
    }
  }
  if (r == 0 && m_pOTPInfo != nullptr) r = ReadOTP(info);
  if (ResetDevice() != 0) r = 12;
  if (r == 0) m_bb_mgr_p->NewImageDataNotify();
  return r;
}
