// Scheme "FlashFX Pro 3.0 with MarvelECC" (ID 142): the FlashFX Pro 3.0
// layout (bbm/fs/ffx_bmp.h, RBA of D x 24 / 1024 blocks) with its own map
// rule and the target controller's six-byte code in the BMP pages:
//   - from the top of the device down: a bad top block costs one entry
//     0x7FFFFFFE, a good block above a bad one is given up with it (two
//     entries 0x7FFFFFFE), the first two good neighbours hold the BMP
//     copies (copy 0 in the lower);
//   - the listed blocks at or below D - N, in list order, take the next
//     good blocks downward from below those; a replacement of a block below
//     D - N gets the entry 0x80000000 + the block, a bad block of the RBA
//     passed over 0x7FFFFFFE;
//   - a socket whose walk would leave the RBA fails (the map and its
//     entries never pass the RBA);
//   - flash spare bytes 40 + 6k .. 45 + 6k: the six-byte code of main-area
//     chunk k of the finished page (bbm/ecc/monahans_ecc.h), pair-exchanged
//     in the buffer of a 16-bit device like every other field.
#include <cstdio>
#include <new>

#include "LM_Phapi.h"
#include "bbm/ecc/monahans_ecc.h"
#include "bbm/fs/ffx_bmp.h"
#include "platform/ose.h"

namespace {

constexpr uint32_t kEccOffset = 40;

// Listed blocks at or below D - N take a block from the top; the RBA's
// other bad blocks stand for themselves.
class BelowRbaRule : public bbm::ReplacementRule {
 public:
  explicit BelowRbaRule(uint32_t rbaStart) : m_rbaStart(rbaStart) {}
  bbm::ReplaceEnd EndOf(uint32_t block) const override {
    return block <= m_rbaStart ? bbm::ReplaceEnd::kTop : bbm::ReplaceEnd::kKeep;
  }

 private:
  uint32_t m_rbaStart;
};

uint32_t ReplacesEntry(const FfxBmpScheme&, uint32_t block) { return kFfxReplaces + block; }

}  // namespace

class BBMgrDatalight_v3MVECC : public FfxBmpScheme {
 public:
  using FfxBmpScheme::FfxBmpScheme;

  void Initialize() override {
    InitializeReserved(__FILE__);
    if (kEccOffset + 6 * (MainBytes() / 512) > m_spare_size * m_dev_word_size) {
      RaiseError(LM_ERR_CONFIG, "Spare area too small for the six-byte ECC of the BMP page");
    }
  }
  bool BadBlocksReadNotify() override {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    return BMPBufferGenerate();
  }
  bool HasSpecialBBmark() override { return m_dev_word_size == 2; }
  uint16_t* GetSpecialBBmark() override { return m_special_bb_mark; }
  ~BBMgrDatalight_v3MVECC() override { dbgprintf("BBMgrDatalight_v3MVECC: dtor\n"); }

  bool BMPBufferGenerate() override {
    uint32_t* map = new (std::nothrow) uint32_t[MapEntries()];
    if (map == nullptr) RaiseError(LM_ERR_CONFIG, "No enough memory for the BMP map");
    bool noSocketLeft = false;
    m_planner.Forget();
    const BmpHeader header = {m_dwRBAStartBlock, BlockSizeCode(),
                              static_cast<uint16_t>(m_dwRBABlocks)};
    const BelowRbaRule rule(m_dwRBAStartBlock);
    for (uint32_t s = 0; s < kSockets; ++s) {
      MapFromTop(s, rule, &ReplacesEntry, m_dwRBABlocks, map, &noSocketLeft);
      for (uint32_t copy = 0; copy < 2; ++copy) {
        WriteBmpPage(s, copy, header, map);
        MonahansSpareEccPut(m_BMPBuf[s][copy], MainBytes(), kEccOffset, MonahansEccKind::kSixByte,
                            static_cast<unsigned char>(m_dev_word_size), m_dev_word_size == 2);
      }
    }
    delete[] map;
    return noSocketLeft;
  }
};

namespace {
const int _BBDummy = RegisterBBScheme<BBMgrDatalight_v3MVECC, 142>(
    "FlashFX Pro 3.0 with MarvelECC", "BBMgr_Datalight_v3_MVECC");
}  // namespace
