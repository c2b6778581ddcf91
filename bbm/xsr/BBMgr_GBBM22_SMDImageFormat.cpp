// "GBBM v2.2 for SMD Image Format": the GBBM v2.2 partition-control layout
// (bbm/xsr/gbbm22.cpp) as it stands.
#include "bbm/xsr/gbbm22.h"
#include "platform/ose.h"

class BBMgr_GBBM22_SMDImageFormat : public Gbbm22Scheme {
 public:
  BBMgr_GBBM22_SMDImageFormat(uint32_t dev_blocks, uint32_t image_blocks, uint32_t pages_per_blk,
                              uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_size,
                              FlashProgAPI* flashapi_p, uint8_t dev_width,
                              uint32_t die_avail_start, uint32_t die_image_start,
                              uint32_t die_avail_end, uint32_t die_image_end,
                              uint32_t whole_avail_max, uint32_t bb_mark_offset)
      : Gbbm22Scheme(dev_blocks, image_blocks, pages_per_blk, blk_bad_max, page_size, spare_size,
                     flashapi_p, dev_width, die_avail_start, die_image_start, die_avail_end,
                     die_image_end, whole_avail_max, bb_mark_offset) {
    m_layout.file = "BBMgr_GBBM22_SMDImageFormat";
    dbgprintf("BBMgr_GBBM22_SMDImageFormat::ctor\n");
  }
  ~BBMgr_GBBM22_SMDImageFormat() override { dbgprintf("BBMgr_GBBM22_SMDImageFormat: dtor\n"); }
};

namespace {
const int _BBDummy = RegisterBBScheme<BBMgr_GBBM22_SMDImageFormat, 0x5F>(
    "GBBM v2.2 for SMD Image Format", "BBMgr_GBBM22_SMDImageFormat");
}  // namespace
