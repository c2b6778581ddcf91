// Scheme "Skip with Atmel BBM Largepage" (ID 181): the skip scheme under a
// name and ID of its own; it has no class of its own.
#include "bbm/BBMgr_Skip.h"

namespace {
const char* _BBSchemeName = "Skip with Atmel BBM Largepage";
const char* _BBFileName = "BBMgr_Skip_Atmel_Largepage";
const uint32_t _BBUniqueID = 181;
BadBlockMgr::BBSchemeCtr _fpBBSchemeCtr = BBMgr_Skip::Construct;
bool QueryBBScheme(BadBlockMgr::BB_SUPPORT_QUERY_E q, void** out) {
  return BBSchemeQueryAnswer(q, out, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}
const int _BBDummy = BadBlockMgr::AddBBScheme(QueryBBScheme);
}  // namespace
