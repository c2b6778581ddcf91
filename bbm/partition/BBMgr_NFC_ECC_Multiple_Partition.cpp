// Scheme "NFC MPF" (ID 129): the generic multiple-partition scheme
// (BBMgr_GenericMPF.h) for targets whose NAND flash controller keeps its own
// spare-area layout. The engine always gets this scheme's own special
// bad-block mark record (64 entries from the heap, built at construction)
// and is asked to fill bad blocks with zeros:
//
//   entry   8-bit bus   16-bit bus
//   0       3           1
//   5       0           1
//   6       0           15 (end)
//   53      3
//   54      15 (end)
//   others  0           0
#include <cstring>
#include <new>

#include "LM_Phapi.h"
#include "bbm/SpecialBBmark.h"
#include "bbm/partition/BBMgr_GenericMPF.h"

class BBMgr_NFC_ECC_Multiple_Parition : public BBMgr_GenericMPF {
 public:
  static constexpr uint32_t kEntries = 64;

  BBMgr_NFC_ECC_Multiple_Parition(uint32_t dev_blocks, uint32_t image_blocks,
                                  uint32_t pages_per_blk, uint32_t blk_bad_max, uint32_t page_size,
                                  uint32_t spare_size, FlashProgAPI* flashapi_p, uint8_t dev_width,
                                  uint32_t die_avail_start, uint32_t die_image_start,
                                  uint32_t die_avail_end, uint32_t die_image_end,
                                  uint32_t whole_avail_max, uint32_t bb_mark_offset)
      : BBMgr_GenericMPF(dev_blocks, image_blocks, pages_per_blk, blk_bad_max, page_size,
                         spare_size, flashapi_p, dev_width, die_avail_start, die_image_start,
                         die_avail_end, die_image_end, whole_avail_max, bb_mark_offset),
        m_nfc_bb_mark(nullptr) {
    // The width is refused before the record is taken: a constructor that
    // raises runs no destructor of its own.
    if (m_dev_word_size != 1 && m_dev_word_size != 2) {
      RaiseError(LM_ERR_CONFIG, kSpecialBBmarkWidthError);
    }
    m_nfc_bb_mark = new (std::nothrow) uint16_t[kEntries];
    if (m_nfc_bb_mark == nullptr) {
      RaiseError(LM_ERR_CONFIG, "No enough memory for special bad block mark");
    }
    std::memset(m_nfc_bb_mark, 0, kEntries * sizeof(uint16_t));
    SpecialBBmarkSetNfc(*this, m_nfc_bb_mark);
  }

  using BBMgr_GenericMPF::BlockNumTranslate;
  int FillBadBlocksWithZeros() override { return 1; }
  bool HasSpecialBBmark() override { return true; }
  uint16_t* GetSpecialBBmark() override { return m_nfc_bb_mark; }
  ~BBMgr_NFC_ECC_Multiple_Parition() override { delete[] m_nfc_bb_mark; }

  uint16_t* m_nfc_bb_mark;  // heap, kEntries entries
};

namespace {
const int _BBDummy = RegisterBBScheme<BBMgr_NFC_ECC_Multiple_Parition, 129>(
    "NFC MPF", "BBMgr_NFC_ECC_Multiple_Partition");
}  // namespace
