#include "bbm/skip/BBMgr_PAN_No_Map_Config.h"

#include <cstdio>

#include "bbm/common/bad_list.h"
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
  const uint32_t inBootArea =
      m_num_boot_blocks == 0
          ? 0
          : bbm::BadListView::OfSocket(*this, socket).CountInRange(0, m_num_boot_blocks - 1);
  if (inBootArea <= m_allowed_bb_cfg) return false;
  std::snprintf(text, size, "Too many bad blocks in Boot Storage Area of SKT%d (%d bad blks)",
                static_cast<int>(SocketNumChange(socket + 1)), static_cast<int>(inBootArea));
  return true;
}

namespace {
const int _BBDummy =
    RegisterBBScheme<BBMgrPAN_No_Map_Config, 169>("PAN No Map Config style", "BBMgr_PAN_No_Map_Config");
}  // namespace
