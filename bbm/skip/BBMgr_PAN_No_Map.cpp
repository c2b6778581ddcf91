#include "bbm/skip/BBMgr_PAN_No_Map.h"

#include <cstdio>

#include "platform/ose.h"

BadBlockMgr* BBMgrPAN_No_Map::Construct(BB_SCHEME_PARAMS* p) {
  return ConstructScheme<BBMgrPAN_No_Map>(p);
}

BBMgrPAN_No_Map::~BBMgrPAN_No_Map() { dbgprintf("BBMgrPAN_No_Map: dtor\n"); }

bool BBMgrPAN_No_Map::LimitExceeded(uint32_t socket, char* text, size_t size) {
  const uint32_t listed = m_bad_blks_listed[socket];
  if (listed <= m_num_allowed_bb) return false;
  std::snprintf(text, size, "Too many bad blocks in SKT%d (%d bad blks)",
                static_cast<int>(SocketNumChange(socket + 1)), static_cast<int>(listed));
  return true;
}

namespace {
const char* _BBSchemeName = "PAN No Map style";
const char* _BBFileName = "BBMgr_PAN_No_Map";
const uint32_t _BBUniqueID = 127;
BadBlockMgr::BBSchemeCtr _fpBBSchemeCtr = BBMgrPAN_No_Map::Construct;
bool QueryBBScheme(BadBlockMgr::BB_SUPPORT_QUERY_E q, void** out) {
  return BBSchemeQueryAnswer(q, out, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}
const int _BBDummy = BadBlockMgr::AddBBScheme(QueryBBScheme);
}  // namespace
