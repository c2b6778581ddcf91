// What Skip_MX31 adds to the DPS structure (imx_dps.cpp), 8 pages of 2112
// bytes: the first three pages are twelve sections of 528 bytes (512 data
// bytes, 16 spare bytes), and each section s, s = 0, 528, ..., 5808, gets
// per socket
//
//   offset          size  contents
//   s + 518 .. 520  3     make_ecc_512byte of bytes s .. s + 511, value
//                         bits 0-7, 8-15, 16-23
//   s + 521 .. 522  2     make_ecc_3byte of bytes s + 512 .. s + 514, value
//                         bits 0-7, then bits 8-9 (bits 2-7 zero)
//
// Pages 3 to 7 are the image's apart from the common fields.
#include "bbm/tables/BBMgr_Skip_MX31.h"

#include "LM_Phapi.h"
#include "bbm/common/block_flags.h"
#include "bbm/ecc/imx_hamming.h"
#include "platform/ose.h"

namespace {

constexpr uint32_t kSection = 528;
constexpr uint32_t kSections = 12;  // the first three pages
constexpr uint32_t kSectionData = 512;
constexpr uint32_t kDataCode = 518;
constexpr uint32_t kSpareCode = 521;

void PutSectionCodes(unsigned char* section) {
  const uint32_t data = static_cast<uint32_t>(make_ecc_512byte(section));
  const uint32_t spare = static_cast<uint32_t>(make_ecc_3byte(section + kSectionData));
  section[kDataCode] = static_cast<unsigned char>(data);
  section[kDataCode + 1] = static_cast<unsigned char>(data >> 8);
  section[kDataCode + 2] = static_cast<unsigned char>(data >> 16);
  section[kSpareCode] = static_cast<unsigned char>(spare);
  section[kSpareCode + 1] = static_cast<unsigned char>((spare >> 8) & 0x3u);
}

}  // namespace

BBMgr_Skip_MX31::BBMgr_Skip_MX31(uint32_t dev_blocks, uint32_t image_blocks,
                                 uint32_t pages_per_blk, uint32_t blk_bad_max, uint32_t page_size,
                                 uint32_t spare_size, FlashProgAPI* flashapi_p, uint8_t dev_width,
                                 uint32_t die_avail_start, uint32_t die_image_start,
                                 uint32_t die_avail_end, uint32_t die_image_end,
                                 uint32_t whole_avail_max, uint32_t bb_mark_offset)
    : ImxDpsScheme(dev_blocks, image_blocks, pages_per_blk, blk_bad_max, page_size, spare_size,
                   flashapi_p, dev_width, die_avail_start, die_image_start, die_avail_end,
                   die_image_end, whole_avail_max, bb_mark_offset) {
  m_layout = Layout{"Skip_MX31", __FILE__, 2048, 64, 8, 16, false, false, 5};
  uint32_t value = 0;
  if (m_flashapi_p->SFValueGet("Bad Block Marker Offset", &value) != 0 && value == 1) {
    if (m_page_size != 2048) Fail(LM_ERR_CONFIG, "Invalid setting for \"BB Marker Offset\"");
    m_bb_mark_offset = 48;
  }
}

BBMgr_Skip_MX31::~BBMgr_Skip_MX31() { dbgprintf("BBMgr_Skip_MX31: dtor\n"); }

void BBMgr_Skip_MX31::ProgramFlags() {
  const uint32_t D = m_dev_blocks;
  const uint32_t dataEnd = D - m_blk_bad_max - kCopies;  // first block without data
  BlockFlagsSetRange(m_flashapi_p, 0, dataEnd - 1, 1);
  BlockFlagsSetRange(m_flashapi_p, dataEnd, D - kCopies - 1, 0);
  BlockFlagsSetRange(m_flashapi_p, D - kCopies, D - 1, 1);
}

void BBMgr_Skip_MX31::PatchCopy(uint32_t, unsigned char* copy) {
  for (uint32_t k = 0; k < kSections; ++k) PutSectionCodes(copy + kSection * k);
}

namespace {
const int _BBDummy = RegisterBBScheme<BBMgr_Skip_MX31, 134>("Skip_MX31", "BBMgr_Skip_MX31");
}  // namespace
