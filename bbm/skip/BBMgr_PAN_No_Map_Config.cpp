#include "bbm/skip/BBMgr_PAN_No_Map_Config.h"

#include <cstdio>

#include "platform/ose.h"

void BBMgrPAN_No_Map_Config::Initialize() {
  BadBlockMgr::Initialize();
  uint32_t value = 0;
  if (m_flashapi_p->SFValueGet("# of Allowable Bad Blocks in Boot Area", &value) != 0) {
    m_allowed_bb_cfg = value;
  }
  NoDataFlagsSet();
}

BBMgrPAN_No_Map_Config::~BBMgrPAN_No_Map_Config() {
  dbgprintf("BBMgrPAN_No_Map_Config: dtor\n");
}

bool BBMgrPAN_No_Map_Config::LimitExceeded(uint32_t socket, char* text, size_t size) {
  uint32_t inBootArea = 0;
  for (uint32_t k = 0; k < m_bad_blks_listed[socket]; ++k) {
    if (m_bad_blks[socket][k].blk < m_num_boot_blocks) ++inBootArea;
  }
  if (inBootArea <= m_allowed_bb_cfg) return false;
  std::snprintf(text, size, "Too many bad blocks in Boot Storage Area of SKT%d (%d bad blks)",
                static_cast<int>(SocketNumChange(socket + 1)), static_cast<int>(inBootArea));
  return true;
}

namespace {
const int _BBDummy =
    RegisterBBScheme<BBMgrPAN_No_Map_Config, 169>("PAN No Map Config style", "BBMgr_PAN_No_Map_Config");
}  // namespace
