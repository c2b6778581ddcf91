#include "bbm/skip/BBMgr_EMP_SDKR2A.h"

#include <cstdio>

#include "LM_Phapi.h"
#include "bbm/SpecialBBmark.h"
#include "platform/ose.h"

namespace {
// The record: spare units 0, 1 and 5 tested with code 3, units 2 to 4 not,
// then the end code; 18 bytes of host memory (9 entries, the last two also
// the end code). The same for 8-bit and 16-bit devices.
const uint16_t kMarkRecord[] = {BBMARK_CODE_LOW_AND, BBMARK_CODE_LOW_AND, BBMARK_CODE_NONE,
                                BBMARK_CODE_NONE,    BBMARK_CODE_NONE,    BBMARK_CODE_LOW_AND,
                                BBMARK_CODE_END,     BBMARK_CODE_END,     BBMARK_CODE_END};
const uint32_t kMarkRecordBytes = 18;
static_assert(sizeof kMarkRecord == kMarkRecordBytes, "record size");

const uint32_t kMbbsBlock = 0;
const uint32_t kIfbsBlock = 1;
}  // namespace

BBMgr_EMP_SDKR2A::~BBMgr_EMP_SDKR2A() {
  dbgprintf("BBMgr_EMP_SDKR2A:\tdtor\n");
  HostFree(m_special_bb_mark);
}

void BBMgr_EMP_SDKR2A::Initialize() {
  BadBlockMgr::Initialize();
  if (m_special_bb_mark != nullptr) return;
  m_special_bb_mark =
      static_cast<uint16_t*>(HostAllocOrRaise(kMarkRecordBytes, "bad block mark record"));
  if (m_dev_word_size != 1 && m_dev_word_size != 2) {
    RaiseError(LM_ERR_CONFIG, "device\tdata width specified niether 16\tnor\t8!?");
  }
  for (uint32_t k = 0; k < kMarkRecordBytes / 2; ++k) m_special_bb_mark[k] = kMarkRecord[k];
}

bool BBMgr_EMP_SDKR2A::BadBlocksReadNotify() {
  if (BadBlockMgr::BadBlocksReadNotify()) return true;
  bool result = false;
  for (uint32_t s = 0; s < kSockets; ++s) {
    for (uint32_t k = 0; k < m_bad_blks_listed[s]; ++k) {
      const uint32_t block = m_bad_blks[s][k].blk;
      const char* format = block == kMbbsBlock   ? "\tMBBS block of DUT%d\tis bad\n"
                           : block == kIfbsBlock ? "\tIFBS block of DUT%d\tis bad\n"
                                                 : nullptr;
      if (format == nullptr) continue;
      char line[48];
      std::snprintf(line, sizeof line, format, static_cast<int>(SocketNumChange(s + 1)));
      EventLog(line);
      if (static_cast<uint8_t>(m_flashapi_p->SocketFail(6, 1u << s, 0, 0)) == 0) result = true;
    }
  }
  return result;
}

bool BBMgr_EMP_SDKR2A::HasSpecialBBmark() { return true; }

uint16_t* BBMgr_EMP_SDKR2A::GetSpecialBBmark() { return m_special_bb_mark; }

namespace {
const int _BBDummy =
    RegisterBBScheme<BBMgr_EMP_SDKR2A, 146>("EMP File System for SDKR2A", "BBMgr_EMP_SDKR2A");
}  // namespace
