// The one-time-programmable area of devices that have one (an engine built
// with a NAND_OTP_Info record). The area is reached by the record's entry
// command sequence and addressed like the array, sector by sector; the
// sectors are numbered as the host numbers them, their lengths come from
// the device's sector table. All four operations run on the bus and share
// one access sequence: reset, entry commands, read or program command with
// the sector's column and row, the confirm the record asks for, the host's
// wait; they differ in the data phase. A reset leaves the OTP mode.
#include "LM_Phapi.h"
#include "platform/ose.h"
#include "platform/regs.h"
#include "stdnand/StdNand.h"
#include "stdnand/StdNand_internal.h"

namespace {

constexpr uint32_t kMaxEntryCommands = 14;

}  // namespace

int StdNand::BlankCheckOTP() { return OtpRun(OtpOp::BlankCheck, nullptr); }
int StdNand::ProgramOTP(ImagePageInfo& info) { return OtpRun(OtpOp::Program, &info); }
int StdNand::VerifyOTP(ImagePageInfo& info) { return OtpRun(OtpOp::Verify, &info); }
int StdNand::ReadOTP(ImagePageInfo& info) { return OtpRun(OtpOp::Read, &info); }

// First address and length in bus units of a host sector: from the
// sector table, or from the groups of the 64-bit description.
bool StdNand::OtpSectorSpan(uint32_t sector, uint32_t& first, uint32_t& units) {
  if (devSectors != nullptr) {
    if (sector >= GetNumSectors()) return false;
    first = devSectors[sector].m_first;
    units = devSectors[sector].m_last - first + 1;
    return true;
  }
  uint64_t start = 0;
  for (const DEVSECTORGROUPS* g = devSectorGroups; g != nullptr && g->m_numSectors != 0; ++g) {
    if (sector >= g->m_firstSector && sector < g->m_firstSector + g->m_numSectors) {
      first = static_cast<uint32_t>(start + (sector - g->m_firstSector) * g->m_sectorSize);
      units = static_cast<uint32_t>(g->m_sectorSize);
      return true;
    }
    start += static_cast<uint64_t>(g->m_numSectors) * g->m_sectorSize;
  }
  return false;
}

// The image bytes of a sector inside the window; error 40 when the window
// does not hold all of them.
const uint8_t* StdNand::OtpSectorData(const ImagePageInfo& w, uint32_t sector, uint32_t units) {
  uint32_t windowFirst = 0;
  uint32_t windowUnits = 0;
  uint32_t first = 0;
  uint32_t length = 0;
  if (!OtpSectorSpan(w.startBlock, windowFirst, windowUnits) ||
      !OtpSectorSpan(sector, first, length) || first < windowFirst) {
    Raise(LM_ERR_OUT_OF_RANGE, "OTP sector outside the image window");
  }
  const uint32_t unitBytes = m_DataWidth / 8u;
  const uint64_t offset = static_cast<uint64_t>(first - windowFirst) * unitBytes;
  const uint64_t bytes = static_cast<uint64_t>(units) * unitBytes;
  const uint64_t windowBytes =
      w.pBufferLast >= w.pBuffer ? static_cast<uint64_t>(w.pBufferLast - w.pBuffer) + 1 : 0;
  if (offset + bytes > windowBytes) Raise(LM_ERR_OUT_OF_RANGE, "OTP sector outside the image window");
  return reinterpret_cast<const uint8_t*>(w.pBuffer) + offset;
}

// Entry sequence, command, address, confirm and the host's wait of one
// sector; the program form also sends the sector's data.
int StdNand::OtpAccess(const NandOtpSector& s, const uint32_t* dieBlocks, bool program,
                       const uint8_t* data, uint32_t units) {
  const NAND_OTP_Info& otp = *m_pOTPInfo;
  for (uint32_t k = 0; k < otp.entryLength; ++k) CommandCycle(otp.entryCommands[k]);

  CommandCycle(program ? nandcmd::kProgram : nandcmd::kRead);
  if (ApiFlags() & api_flags::kCePulseAfterCommand) {
    CE(1);
    CE(0);
  }
  uint16_t cycles[6][4];
  AddressCycleTable(dieBlocks, s.page, s.column, cycles);
  const uint32_t count = stdnand::AddressCycles(m_AleStyle);
  for (uint32_t k = 0; k < count; ++k) AddressCycleWrite(cycles[k]);

  if (!program) {
    if (otp.flags & NAND_OTP_Info::kSendReadConfirm) CommandCycle(otp.readConfirm);
  } else {
    CE(0);
    PageProgramGang(data, units);
    if (otp.flags & NAND_OTP_Info::kSendProgConfirm) CommandCycle(otp.progConfirm);
  }
  CE(0);
  flashApi->HostSlot12(5, 0);
  return 0;
}

int StdNand::OtpRun(OtpOp op, ImagePageInfo* w) {
  if (m_pOTPInfo == nullptr) return 0;
  const NAND_OTP_Info& otp = *m_pOTPInfo;
  if (otp.entryLength > kMaxEntryCommands) Raise(LM_ERR_CONFIG, "OTP entry sequence too long");
  if (op == OtpOp::Read) flashApi->HostSlot11(50000);

  const int resetFailure = op == OtpOp::BlankCheck ? 12
                           : op == OtpOp::Program  ? 6
                           : op == OtpOp::Verify   ? 11
                                                   : 12;
  int r = 0;
  for (uint32_t s = 0; s < otp.sectorCount && r == 0; ++s) {
    const NandOtpSector& sector = otp.sectors[s];
    const bool inRange = flashApi->BlockInUserRange(1, sector.hostSector) != 0;
    if (op == OtpOp::BlankCheck) {
      if (!inRange && !m_bForceOTPBlankCheck) continue;
    } else {
      const bool inWindow = sector.hostSector >= w->startBlock &&
                            sector.hostSector - w->startBlock < w->numBlocks;
      if (!inWindow || !inRange) continue;
      const char* text = op == OtpOp::Program ? "StdNand::ProgramOTP() sector #%d\n"
                         : op == OtpOp::Verify ? "StdNand_MT29FOTP::VerifyOTP() sector #%d\n"
                                               : "StdNand::ReadOTP() sector #%d\n";
      dbgprintf(text, static_cast<int>(s));
    }
    uint32_t first = 0;
    uint32_t units = 0;
    if (!OtpSectorSpan(sector.hostSector, first, units)) {
      Raise(LM_ERR_OUT_OF_RANGE, "OTP sector not in the sector table");
    }
    uint8_t* data = nullptr;
    if (op != OtpOp::BlankCheck) {
      data = const_cast<uint8_t*>(OtpSectorData(*w, sector.hostSector, units));
    }
    const uint32_t errorAddress = static_cast<uint32_t>(DeviceAddrCompute(sector.block, sector.page)) +
                                  sector.column;

    uint32_t dieBlocks[4];
    uint32_t dieIndex[4];
    BlockNumTranslate(sector.block, nullptr, dieBlocks, dieIndex);
    for (uint32_t d = 0; d < NumDies() && r == 0; ++d) {
      if (!CheckDieExist(d, dieIndex) || !SwitchToDie(d, dieIndex)) continue;
      CE(0);
      if (ResetDie() != 0) {
        r = resetFailure;
        break;
      }
      CE(0);
      OtpAccess(sector, dieBlocks, op == OtpOp::Program, data, units);
      r = OtpDataPhase(op, data, units, errorAddress);
    }
  }
  if (op == OtpOp::BlankCheck) dbgprintf("StdNand::BlankCheck()  BlankCheck OTP pages finished\n");
  return r;
}

// The data phase of one sector: 0, or 3 (blank check) / 11 (verify) when
// no socket is left.
int StdNand::OtpDataPhase(OtpOp op, uint8_t* data, uint32_t units, uint32_t errorAddress) {
  switch (op) {
    case OtpOp::BlankCheck:
      CompareSet(0xFFFF, m_DefaultBBMarkMask);
      for (uint32_t u = 0; u < units; ++u) {
        const uint16_t flags = GangRead();
        if (flags != 0 && !MisCompare(AlgorithmTypes::BLANKCHECK, static_cast<uint8_t>(flags & 0xFFu),
                                      errorAddress + u, 0xFFFF)) {
          return 3;
        }
      }
      return 0;
    case OtpOp::Verify:
      CompareMaskSet(m_DefaultBBMarkMask);
      for (uint32_t u = 0; u < units; ++u) {
        const uint16_t expected = PageUnit(data, u);
        *ComparePort() = expected;
        const uint16_t flags = GangRead();
        if (flags != 0 && !MisCompare(AlgorithmTypes::VERIFY, static_cast<uint8_t>(flags & 0xFFu),
                                      errorAddress + u, expected)) {
          return 11;
        }
      }
      return 0;
    case OtpOp::Read:
      for (uint32_t u = 0; u < units; ++u) StoreUnit(data, u, *m_nandapi_p->m_SINGLE_DATA_REG);
      return 0;
    case OtpOp::Program:
      return 0;
  }
  return 0;
}
