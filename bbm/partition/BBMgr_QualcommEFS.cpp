#include "bbm/partition/BBMgr_QualcommEFS.h"

#include "platform/ose.h"

bool BBMgr_QualcommEFS::BadBlocksReadNotify() {
  return NotifyAndMap(EFS_CHECK_DEV_START_GOOD | EFS_CHECK_BELOW_START, false);
}

BBMgr_QualcommEFS::~BBMgr_QualcommEFS() { dbgprintf("BBMgr_QualcommEFS: dtor\n"); }

namespace {
const int _BBDummy = RegisterBBScheme<BBMgr_QualcommEFS, 9>("Qualcomm MSM6100 EFS style",
                                                            "BBMgr_QualcommEFS");
}  // namespace
