// Scheme "Qualcomm MSM6100 style" (ID 6): plain skip, and the base of the
// multi-partition schemes.
#include "bbm/BBMgr_Qualcomm.h"

#include "platform/ose.h"

void BBMgr_Qualcomm::NewImageDataNotify() {}

BBMgr_Qualcomm::~BBMgr_Qualcomm() { dbgprintf("BBMgr_Qualcomm: dtor\n"); }

namespace {
const int _BBDummy =
    RegisterBBScheme<BBMgr_Qualcomm, 6>("Qualcomm MSM6100 style", "BBMgr_Qualcomm");
}  // namespace
