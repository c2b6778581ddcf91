// Read: the pages of the host's read socket back into the host's image
// buffer, at the places the scheme gives (PageDataGetRead), through the
// single-socket data port. Units are stored as the bus delivers them: on a
// 16-bit bus unit n becomes bytes 2n (upper 8 bits) and 2n + 1.
#include "LM_Phapi.h"
#include "platform/ose.h"
#include "stdnand/StdNand.h"
#include "stdnand/StdNand_internal.h"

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
  const uint32_t end = WindowEnd(info, m_bb_mgr_p->NumBlocksReadGet());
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
    // Only the die that holds the read socket's block delivers data.
    r = ForEachDie(
        b, 12,
        [&](uint32_t* dieBlocks, uint32_t*) {
          for (uint32_t p = 0; p < m_PagesPerBlock; ++p) {
            const uint32_t n = m_bb_mgr_p->NumWordsReadPerPageGet(b, p);
            unsigned char* buffer = nullptr;
            m_bb_mgr_p->PageDataGetRead(b, p, buffer, info);
            if (buffer == nullptr) continue;
            if (ReadPageCommand(b, dieBlocks, p, true) != 0) return 12;
            for (uint32_t u = 0; u < n; ++u) StoreUnit(buffer, u, *m_nandapi_p->m_SINGLE_DATA_REG);
          }
          return 0;
        },
        static_cast<int>(readSocket));
  }
  if (r == 0 && m_pOTPInfo != nullptr) r = ReadOTP(info);
  if (ResetDevice() != 0) r = 12;
  if (r == 0) m_bb_mgr_p->NewImageDataNotify();
  return r;
}
