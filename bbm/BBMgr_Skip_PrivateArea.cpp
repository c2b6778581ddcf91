#include "bbm/BBMgr_Skip_PrivateArea.h"

#include "LM_Phapi.h"
#include "platform/ose.h"

namespace {
const char* const kPrivateBlocksFeature = "Blocks of Private Area";
const uint32_t kPrivateBlocksPreset = 33;
}  // namespace

BBMgr_Skip_PRA::BBMgr_Skip_PRA(uint32_t dev_blocks, uint32_t image_blocks,
                               uint32_t pages_per_blk, uint32_t blk_bad_max, uint32_t page_size,
                               uint32_t spare_size, FlashProgAPI* flashapi_p, uint8_t dev_width,
                               uint32_t die_avail_start, uint32_t die_image_start,
                               uint32_t die_avail_end, uint32_t die_image_end,
                               uint32_t whole_avail_max, uint32_t bb_mark_offset)
    : BBMgr_SkipRule(dev_blocks, image_blocks, pages_per_blk, blk_bad_max, page_size, spare_size,
                     flashapi_p, dev_width, die_avail_start, die_image_start, die_avail_end,
                     die_image_end, whole_avail_max, bb_mark_offset),
      m_private_blocks(kPrivateBlocksPreset) {}

BadBlockMgr* BBMgr_Skip_PRA::Construct(BB_SCHEME_PARAMS* p) {
  return ConstructScheme<BBMgr_Skip_PRA>(p);
}

void BBMgr_Skip_PRA::Initialize() {
  dbgprintf("BBMgr_Skip_PRA::Initialize ()\n");
  BadBlockMgr::Initialize();
  LargePageOnly();
  m_private_blocks = kPrivateBlocksPreset;
  RequiredFeatureGet(kPrivateBlocksFeature, &m_private_blocks);
  if (m_private_blocks > m_dev_blocks - m_blk_bad_max) {
    RaiseError(LM_ERR_CONFIG, "the value of 'Blocks of Private Area' is over range!");
  }
  dbgprintf("Blocks of Private Area=#%d\n", static_cast<int>(m_private_blocks));
}

uint32_t BBMgr_Skip_PRA::NumBlocksProgGet() {
  return m_image_blocks < m_private_blocks ? m_image_blocks : m_private_blocks;
}

BBMgr_Skip_PRA::~BBMgr_Skip_PRA() { dbgprintf("BBMgr_Skip_PRA: dtor\n"); }

namespace {
const char* _BBSchemeName = "Skip Bad Blocks within PrivateArea";
const char* _BBFileName = "BBMgr_Skip_PrivateArea";
const uint32_t _BBUniqueID = 107;
BadBlockMgr::BBSchemeCtr _fpBBSchemeCtr = BBMgr_Skip_PRA::Construct;
bool QueryBBScheme(BadBlockMgr::BB_SUPPORT_QUERY_E q, void** out) {
  return BBSchemeQueryAnswer(q, out, _BBSchemeName, _BBUniqueID, _BBFileName, _fpBBSchemeCtr);
}
const int _BBDummy = BadBlockMgr::AddBBScheme(QueryBBScheme);
}  // namespace
