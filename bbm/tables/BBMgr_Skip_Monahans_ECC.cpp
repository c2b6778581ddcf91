#include "bbm/tables/BBMgr_Skip_Monahans_ECC.h"

#include "platform/ose.h"

BBMgr_Skip_Monahans_ECC::~BBMgr_Skip_Monahans_ECC() {
  dbgprintf("BBMgr_Skip_Monahans_ECC: dtor\n");
}

namespace {
const int _BBDummy = RegisterBBScheme<BBMgr_Skip_Monahans_ECC, 192>("Skip With Monahans ECC",
                                                                    "BBMgr_Skip_Monahans_ECC");
}  // namespace
