// Scheme "Thales Navigation Skip" (ID 23): plain skip translation from
// block 0 with the base checks; no special bad-block mark.
#include "LM_Phapi.h"
#include "bbm/BadBlockMgr.h"
#include "platform/ose.h"

class BBMgr_Thales_Nav_Skip : public BadBlockMgr {
 public:
  BBMgr_Thales_Nav_Skip(uint32_t dev_blocks, uint32_t image_blocks, uint32_t pages_per_blk,
                        uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_size,
                        FlashProgAPI* flashapi_p, uint8_t dev_width, uint32_t die_avail_start,
                        uint32_t die_image_start, uint32_t die_avail_end,
                        uint32_t die_image_end, uint32_t whole_avail_max,
                        uint32_t bb_mark_offset)
      : BadBlockMgr(dev_blocks, image_blocks, pages_per_blk, blk_bad_max, page_size,
                    spare_size, flashapi_p, dev_width, die_avail_start, die_image_start,
                    die_avail_end, die_image_end, whole_avail_max, bb_mark_offset) {}

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) {
    return new (ALIGNED_BUF) BBMgr_Thales_Nav_Skip(
        p->dev_blocks, p->image_blocks, p->pages_per_blk, p->blk_bad_max, p->page_size,
        p->spare_size, p->flashapi_p, p->dev_width, p->die_avail_start, p->die_image_start,
        p->die_avail_end, p->die_image_end, p->whole_avail_max, 0);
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

