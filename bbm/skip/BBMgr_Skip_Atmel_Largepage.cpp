// Scheme "Skip with Atmel BBM Largepage" (ID 181): the skip scheme under a
// name and ID of its own; it has no class of its own.
#include "bbm/BBMgr_Skip.h"

namespace {
const int _BBDummy =
    RegisterBBScheme<BBMgr_Skip, 181>("Skip with Atmel BBM Largepage", "BBMgr_Skip_Atmel_Largepage");
}  // namespace
