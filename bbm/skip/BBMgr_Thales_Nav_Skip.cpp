// Scheme "Thales Navigation Skip" (ID 23): plain skip translation from
// block 0 with the base checks; no special bad-block mark.
#include "LM_Phapi.h"
#include "bbm/BadBlockMgr.h"
#include "platform/ose.h"

class BBMgr_Thales_Nav_Skip : public BadBlockMgr {
 public:
  using BadBlockMgr::BadBlockMgr;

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
const int _BBDummy =
    RegisterBBScheme<BBMgr_Thales_Nav_Skip, 23>("Thales Navigation Skip", "BBMgr_Thales_Nav_Skip");
}  // namespace

