// Scheme "Skip with Specail Bad Block Mark" (ID 60): skip translation, and a
// special bad-block mark record built from the user's mark offset and mask.
//
// The record has 32 entries (entry 31 ends it). Units 0, 5 and the unit
// "Bad Block Marker Offset" names all carry the mark: on an 8-bit bus each
// is tested as a byte (code 3); on a 16-bit bus "Bad Block Mark Masks"
// chooses the whole word (0, code 1), its low byte (1, code 3) or its high
// byte (2, code 5). All tests combine by AND.
#include <cstdio>

#include "LM_Phapi.h"
#include "bbm/BBMgr_Skip.h"
#include "bbm/SpecialBBmark.h"
#include "bbm/common/word_width.h"
#include "platform/ose.h"

class BBMgr_Skip_BBMark : public BBMgr_SkipRule {
 public:
  static constexpr uint32_t kEntries = 32;
  static constexpr uint32_t kMaxMarkOffset = kEntries - 2;

  using BBMgr_SkipRule::BBMgr_SkipRule;

  void Initialize() override {
    BadBlockMgr::Initialize();
    // A second Initialize keeps the first record as it is.
    if (m_special_bb_mark != nullptr) return;
    m_special_bb_mark = static_cast<uint16_t*>(
        HostAllocOrRaise(kEntries * sizeof(uint16_t), "special bad block mark"));
    SpecialBBmarkClear(m_special_bb_mark, kEntries);

    uint32_t offset = 0;
    uint32_t masks = 0;
    SFValueGetPrivate("Bad Block Marker Offset", &offset, __LINE__, __FILE__);
    SFValueGetOptional("Bad Block Mark Masks", &masks);

    uint16_t code = 0;
    if (m_dev_word_size == 1) {
      code = BBMARK_CODE_LOW_AND;
    } else if (m_dev_word_size == 2) {
      if (masks > 2) RaiseError(LM_ERR_CONFIG, "Invalid setting for \"Bad Block Mark Masks\"");
      static const uint16_t kCodeByMask[3] = {BBMARK_CODE_WORD_AND, BBMARK_CODE_LOW_AND,
                                              BBMARK_CODE_HIGH_AND};
      code = kCodeByMask[masks];
    } else {
      RaiseError(LM_ERR_CONFIG, bbm::kWordWidthText);
    }
    // The offset must leave the end entry in place.
    if (offset > kMaxMarkOffset) {
      RaiseError(LM_ERR_CONFIG, "Invalid setting for \"Bad Block Marker Offset\"");
    }
    m_special_bb_mark[0] = code;
    for (uint32_t k = 1; k <= 4; ++k) m_special_bb_mark[k] = BBMARK_CODE_NONE;
    m_special_bb_mark[5] = code;
    m_special_bb_mark[offset] = code;  // last, so an offset of 1 to 4 stays marked
    m_special_bb_mark[kEntries - 1] = BBMARK_CODE_END;
  }

  bool HasSpecialBBmark() override { return m_special_bb_mark != nullptr; }
  uint16_t* GetSpecialBBmark() override { return m_special_bb_mark; }

  ~BBMgr_Skip_BBMark() override {
    dbgprintf("BBMgr_Skip_BBMark: dtor\n");
    HostFree(m_special_bb_mark);
  }

  uint16_t* m_special_bb_mark = nullptr;
};

namespace {
const int _BBDummy =
    RegisterBBScheme<BBMgr_Skip_BBMark, 60>("Skip with Specail Bad Block Mark", "BBMgr_Skip_BBMark");
}  // namespace
