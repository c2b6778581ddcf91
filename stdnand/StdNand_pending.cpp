// Weak placeholders for the engine operations that live in the erase,
// program, verify, read, OTP and marking files, so that the engine links
// while those are being written. A file that defines an operation replaces
// its placeholder; this file goes once all of them exist.
#include "LM_Phapi.h"
#include "stdnand/StdNand.h"

#define STDNAND_PENDING __attribute__((weak))

namespace {
int Unsupported(FlashProgAPI* api, unsigned line) {
  if (api != nullptr) api->ErrorRaise(LM_ERR_NOT_SUPPORTED, line, "StdNand_pending.cpp", nullptr);
  return 2;
}
}  // namespace

STDNAND_PENDING int StdNand::Erase() { return Unsupported(flashApi, __LINE__); }
STDNAND_PENDING int StdNand::BlankCheck() { return Unsupported(flashApi, __LINE__); }
STDNAND_PENDING int StdNand::Program(ImagePageInfo&) { return Unsupported(flashApi, __LINE__); }
STDNAND_PENDING int StdNand::Verify(ImagePageInfo&) { return Unsupported(flashApi, __LINE__); }
STDNAND_PENDING int StdNand::Read(ImagePageInfo&) { return Unsupported(flashApi, __LINE__); }
STDNAND_PENDING int StdNand::Program_Std(ImagePageInfo&) { return Unsupported(flashApi, __LINE__); }
STDNAND_PENDING int StdNand::Verify_Std(ImagePageInfo&) { return Unsupported(flashApi, __LINE__); }
STDNAND_PENDING int StdNand::BlankCheck_Std() { return Unsupported(flashApi, __LINE__); }
STDNAND_PENDING int StdNand::Program_SM(ImagePageInfo&) { return Unsupported(flashApi, __LINE__); }
STDNAND_PENDING int StdNand::Verify_SM(ImagePageInfo&) { return Unsupported(flashApi, __LINE__); }
STDNAND_PENDING int StdNand::BlankCheck_SM() { return Unsupported(flashApi, __LINE__); }
STDNAND_PENDING int StdNand::ProgStatusCheck() { return Unsupported(flashApi, __LINE__); }
STDNAND_PENDING int StdNand::GetProgResult(uint32_t, uint32_t*, uint32_t) {
  return Unsupported(flashApi, __LINE__);
}
STDNAND_PENDING int StdNand::EraseBlock(uint32_t, uint32_t*, uint32_t*) {
  return Unsupported(flashApi, __LINE__);
}
STDNAND_PENDING int StdNand::ProgramBlock_Std(ImagePageInfo&, uint32_t, uint32_t*) {
  return Unsupported(flashApi, __LINE__);
}
STDNAND_PENDING int StdNand::ProgramBlock_SM(ImagePageInfo&, uint32_t, uint32_t*) {
  return Unsupported(flashApi, __LINE__);
}
STDNAND_PENDING int StdNand::VerifyBlock_Std(ImagePageInfo&, uint32_t, uint32_t*) {
  return Unsupported(flashApi, __LINE__);
}
STDNAND_PENDING int StdNand::VerifyBlock_SM(ImagePageInfo&, uint32_t, uint32_t*) {
  return Unsupported(flashApi, __LINE__);
}
STDNAND_PENDING int StdNand::PreProgVeriBlocks() { return Unsupported(flashApi, __LINE__); }
// Power-up calls this; with no pre-programmed blocks there is nothing to do.
STDNAND_PENDING void StdNand::PreProgVeriBlocksFlagRestore() {}
STDNAND_PENDING int StdNand::BlankCheckOTP() { return Unsupported(flashApi, __LINE__); }
STDNAND_PENDING int StdNand::ProgramOTP(ImagePageInfo&) { return Unsupported(flashApi, __LINE__); }
STDNAND_PENDING int StdNand::VerifyOTP(ImagePageInfo&) { return Unsupported(flashApi, __LINE__); }
STDNAND_PENDING int StdNand::ReadOTP(ImagePageInfo&) { return Unsupported(flashApi, __LINE__); }
STDNAND_PENDING int StdNand::EraseFullDevice() { return Unsupported(flashApi, __LINE__); }
STDNAND_PENDING int StdNand::EraseUsingBBM() { return Unsupported(flashApi, __LINE__); }
STDNAND_PENDING void StdNand::WriteNewBadBlocks() { Unsupported(flashApi, __LINE__); }
STDNAND_PENDING void StdNand::FillBadBlock() { Unsupported(flashApi, __LINE__); }
STDNAND_PENDING void StdNand::MarkBadBlock() { Unsupported(flashApi, __LINE__); }
STDNAND_PENDING void StdNand::SetBadBlockMarks() { Unsupported(flashApi, __LINE__); }
// The data phase of a page program, as detection's zero fill needs it:
// bytes 2n and 2n + 1 make bus word n on a 16-bit bus.
STDNAND_PENDING void StdNand::PageProgramGang(const uint8_t* data, uint32_t words) {
  if (m_DataWidth == 8) {
    m_nandapi_p->DataWriteBuff8(data, words);
    return;
  }
  for (uint32_t n = 0; n < words; ++n) {
    const uint16_t word = static_cast<uint16_t>(data[2 * n] << 8 | data[2 * n + 1]);
    m_nandapi_p->DataWriteBuff16(&word, 1);
  }
}
STDNAND_PENDING void StdNand::PageProgramSet(uint8_t**, uint32_t) { Unsupported(flashApi, __LINE__); }
STDNAND_PENDING int StdNand::CheckBlockFreePages(ImagePageInfo&, uint32_t) {
  return Unsupported(flashApi, __LINE__);
}
STDNAND_PENDING bool StdNand::SkipPageAsFree(uint32_t, uint32_t) { return false; }
STDNAND_PENDING bool StdNand::CheckPageFree(const uint8_t*, uint32_t, uint32_t, uint16_t) {
  return false;
}
STDNAND_PENDING void StdNand::SetChipECC(uint8_t state) { m_ChipECC = state; }
STDNAND_PENDING int StdNand::PageVerifyGang(uint32_t, uint32_t, const uint8_t*, uint32_t) {
  return Unsupported(flashApi, __LINE__);
}
STDNAND_PENDING int StdNand::PageVerifySet(uint32_t, uint32_t, uint8_t**, uint32_t) {
  return Unsupported(flashApi, __LINE__);
}
STDNAND_PENDING uint16_t StdNand::ProcessVerifyBitFail(uint32_t, uint32_t, uint16_t flags) {
  return flags;
}
