// Scheme "Multiple Parition Skip for MLC" (ID 153): the Qualcomm
// multiple-partition placement and flags (BBMgr_QualcommMPF.h) with a fixed
// 64-entry special bad-block mark record, the "on DUT" form of the
// not-enough line, and, in host operating mode 3, pages whose image data
// (main and spare area) are all 0xFF left unprogrammed in every socket.
#include "LM_Phapi.h"
#include "bbm/common/blank_page.h"
#include "bbm/partition/qmp_family.h"
#include "platform/ose.h"

class BBMgr_SkipMPF_MLC : public BBMgr_QmpFamily {
 public:
  using BBMgr_QmpFamily::BBMgr_QmpFamily;

  void Initialize() override {
    InitializeGapWalk(bbm::PARTITION_KEYS_QMP, kUserCodes64);
  }
  using BBMgr_QmpFamily::BlockNumTranslate;
  void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, unsigned char* data[4],
                   ImagePageInfo& info) override {
    BadBlockMgr::PageDataGet(block, page, mode, data, info);
    bbm::BlankPageSkip(*this, m_blank_page, block, page, data);
  }
  bool BadBlocksReadNotify() override { return NotifyAndMap(bbm::kNotEnoughOnDut); }
  ~BBMgr_SkipMPF_MLC() override {
    dbgprintf("BBMgr_SkipMPF_MLC: dtor\n");
    delete[] m_blank_page;
  }

  unsigned char* m_blank_page = bbm::BlankPageNew(*this);  // heap, m_page_sz_bytes bytes of 0xFF
};

namespace {
const int _BBDummy = RegisterBBScheme<BBMgr_SkipMPF_MLC, 153>("Multiple Parition Skip for MLC",
                                                              "BBMgr_SkipMPF_MLC");
}  // namespace
