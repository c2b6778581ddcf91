// Scheme "Magellan Navigation large blocks" (ID 150): skip translation on
// an 8-bit bus, with a special bad-block mark record of 64 entries whose
// only test is spare byte 5 (code 3: the block is bad when that byte is
// not 0xFF); entry 63 ends it.
#include "LM_Phapi.h"
#include "bbm/BBMgr_Skip.h"
#include "bbm/SpecialBBmark.h"
#include "bbm/common/word_width.h"
#include "platform/ose.h"

class BBMgr_Magellan_Nav_Skip : public BBMgr_SkipRule {
 public:
  static constexpr uint32_t kEntries = 64;

  using BBMgr_SkipRule::BBMgr_SkipRule;

  void Initialize() override {
    if (m_special_bb_mark == nullptr) {
      m_special_bb_mark = static_cast<uint16_t*>(
          HostAllocOrRaise(kEntries * sizeof(uint16_t), "special bad block mark"));
      SpecialBBmarkClear(m_special_bb_mark, kEntries);
      if (m_dev_word_size != 1) {
        RaiseError(LM_ERR_CONFIG, bbm::kWordWidthText);
      }
      m_special_bb_mark[5] = BBMARK_CODE_LOW_AND;
    }
    BadBlockMgr::Initialize();
  }

  bool HasSpecialBBmark() override { return m_special_bb_mark != nullptr; }
  uint16_t* GetSpecialBBmark() override { return m_special_bb_mark; }

  ~BBMgr_Magellan_Nav_Skip() override {
    dbgprintf("BBMgr_Magellan_Nav_Skip: dtor\n");
    HostFree(m_special_bb_mark);
  }

  uint16_t* m_special_bb_mark = nullptr;
};

namespace {
const int _BBDummy =
    RegisterBBScheme<BBMgr_Magellan_Nav_Skip, 150>("Magellan Navigation large blocks", "BBMgr_Magellan_Nav_Skip");
}  // namespace
