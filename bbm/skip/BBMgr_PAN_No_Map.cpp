#include "bbm/skip/BBMgr_PAN_No_Map.h"

#include <cstdio>

#include "platform/ose.h"

BBMgrPAN_No_Map::~BBMgrPAN_No_Map() { dbgprintf("BBMgrPAN_No_Map: dtor\n"); }

bool BBMgrPAN_No_Map::LimitExceeded(uint32_t socket, char* text, size_t size) {
  const uint32_t listed = m_bad_blks_listed[socket];
  if (listed <= m_num_allowed_bb) return false;
  std::snprintf(text, size, "Too many bad blocks in SKT%d (%d bad blks)",
                static_cast<int>(SocketNumChange(socket + 1)), static_cast<int>(listed));
  return true;
}

namespace {
const int _BBDummy =
    RegisterBBScheme<BBMgrPAN_No_Map, 127>("PAN No Map style", "BBMgr_PAN_No_Map");
}  // namespace
