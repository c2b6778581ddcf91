// Scheme "Thales Navigation Skip" (ID 23): plain skip translation from
// block 0 with the base checks; no special bad-block mark.
#include "LM_Phapi.h"
#include "bbm/BadBlockMgr.h"
#include "platform/ose.h"

class BBMgr_Thales_Nav_Skip : public BadBlockMgr {
 public:
  using BadBlockMgr::BadBlockMgr;

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) {
    return ConstructScheme<BBMgr_Thales_Nav_Skip>(p);
  }

  void Initialize() override { BadBlockMgr::Initialize(); }

  void BlockNumTranslate(uint32_t logBlock, uint32_t phys[4]) override {
    SkipTranslateAll(logBlock, phys, 0);
  }
  uint32_t NumBlocksProgGet() override {
    return SkipBlockCount();
  }
  uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }
  void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, unsigned char* data[4],
                   ImagePageInfo& info) override {
    mode = DATA_MODE_IMAGE;
    BadBlockMgr::PageDataGet(block, page, mode, data, info);
  }

  ~BBMgr_Thales_Nav_Skip() override { dbgprintf("BBMgr_Thales_Nav_Skip: dtor\n"); }
};

namespace {
const char* _BBSchemeName = "Thales Navigation Skip";
const char* _BBFileName = "BBMgr_Thales_Nav_Skip";
const uint32_t _BBUniqueID = 23;
BadBlockMgr::BBSchemeCtr _fpBBSchemeCtr = BBMgr_Thales_Nav_Skip::Construct;
bool QueryBBScheme(BadBlockMgr::BB_SUPPORT_QUERY_E q, void** out) {
  return BBSchemeQueryAnswer(q, out, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}
const int _BBDummy = BadBlockMgr::AddBBScheme(QueryBBScheme);
}  // namespace

