// Scheme "Qualcomm MSM6280 EFS style" (ID 56): the scheme of ID 9
// (BBMgr_QualcommEFS.h) whose sockets fail when their bad blocks, wherever
// they lie, outnumber the padding ("Reserved block array too small, need:%d
// blocks on DUT%d"), or when more of them lie at or below D than the
// padding holds; block D itself may be bad.
#include "bbm/partition/BBMgr_QualcommEFS.h"
#include "platform/ose.h"

class BBMgr_Qualcomm6280EFS : public BBMgr_QualcommEFS {
 public:
  using BBMgr_QualcommEFS::BBMgr_QualcommEFS;

  using BBMgr_QualcommEFS::BlockNumTranslate;
  bool BadBlocksReadNotify() override {
    return NotifyAndMap(EFS_CHECK_ALL_IN_PADDING | EFS_CHECK_BELOW_START, false);
  }
  ~BBMgr_Qualcomm6280EFS() override { dbgprintf("BBMgr_Qualcomm6280EFS: dtor\n"); }
};

namespace {
const int _BBDummy = RegisterBBScheme<BBMgr_Qualcomm6280EFS, 56>("Qualcomm MSM6280 EFS style",
                                                                 "BBMgr_Qualcomm6280EFS");
}  // namespace
