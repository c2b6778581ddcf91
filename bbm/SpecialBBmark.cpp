// Evaluation of special bad-block mark records (format in SpecialBBmark.h).
#include "bbm/SpecialBBmark.h"

#include "LM_Phapi.h"
#include "bbm/BadBlockMgr.h"

bool SpecialBBmarkIsTest(uint16_t code) {
  return code >= BBMARK_CODE_WORD_AND && code <= BBMARK_CODE_HIGH_OR;
}

bool SpecialBBmarkIsAnd(uint16_t code) { return (code & 1u) != 0; }

void SpecialBBmarkClear(uint16_t* record, uint32_t entries) {
  for (uint32_t k = 0; k + 1 < entries; ++k) record[k] = BBMARK_CODE_NONE;
  record[entries - 1] = BBMARK_CODE_END;
}

uint16_t SpecialBBmarkCompareMask(uint16_t code) {
  switch (code) {
    case BBMARK_CODE_LOW_AND:
    case BBMARK_CODE_LOW_OR:
      return 0xFF00;
    case BBMARK_CODE_HIGH_AND:
    case BBMARK_CODE_HIGH_OR:
      return 0x00FF;
    default:
      return 0x0000;
  }
}

uint16_t SpecialBBmarkEvaluate(const uint16_t* record, uint32_t maxEntries,
                               SpecialBBmarkProbe& probe, uint16_t laterMask) {
  if (record == nullptr) return 0;
  uint32_t k = 0;
  // Entries before the first test are read and dropped.
  while (k < maxEntries && record[k] != BBMARK_CODE_END && !SpecialBBmarkIsTest(record[k])) {
    probe.Skip(k);
    ++k;
  }
  if (k >= maxEntries || record[k] == BBMARK_CODE_END) return 0;

  uint16_t result = probe.Test(k, record[k]);
  if (SpecialBBmarkIsAnd(record[k]) && result == 0) return 0;
  for (++k; k < maxEntries && record[k] != BBMARK_CODE_END; ++k) {
    const uint16_t code = record[k];
    if (!SpecialBBmarkIsTest(code)) {
      probe.Skip(k);
      continue;
    }
    const uint16_t shown = probe.Test(k, code);
    result = SpecialBBmarkIsAnd(code) ? static_cast<uint16_t>(result & shown)
                                      : static_cast<uint16_t>(result | shown);
    result &= laterMask;
    if (SpecialBBmarkIsAnd(code) && result == 0) break;
  }
  return result;
}

namespace {

// Tests units of four spare areas held in memory.
class SpareProbe : public SpecialBBmarkProbe {
 public:
  SpareProbe(const unsigned char* const spare[4], uint32_t spareBytes, uint32_t wordSize,
             bool useFlag, uint16_t flag)
      : spare_(spare), bytes_(spareBytes), word_(wordSize), useFlag_(useFlag), flag_(flag) {}

  uint16_t Test(uint32_t index, uint16_t code) override {
    const uint16_t ignored = word_ == 1 ? static_cast<uint16_t>(SpecialBBmarkCompareMask(code) | 0xFF00)
                                        : SpecialBBmarkCompareMask(code);
    const uint16_t tested = static_cast<uint16_t>(~ignored);
    uint16_t shown = 0;
    for (uint32_t s = 0; s < 4; ++s) {
      uint16_t unit = 0;
      if (!UnitAt(s, index, &unit)) continue;
      const bool marked = useFlag_ ? ((unit ^ flag_) & tested) == 0 : (unit & tested) != tested;
      if (marked) shown = static_cast<uint16_t>(shown | (1u << s));
    }
    return shown;
  }

 private:
  bool UnitAt(uint32_t socket, uint32_t index, uint16_t* unit) const {
    const unsigned char* p = spare_[socket];
    if (p == nullptr || (word_ != 1 && word_ != 2)) return false;
    const uint64_t at = static_cast<uint64_t>(index) * word_;
    if (at + word_ > bytes_) return false;
    *unit = word_ == 1 ? p[at] : static_cast<uint16_t>((p[at] << 8) | p[at + 1]);
    return true;
  }

  const unsigned char* const* spare_;
  uint32_t bytes_;
  uint32_t word_;
  bool useFlag_;
  uint16_t flag_;
};

}  // namespace

uint16_t SpecialBBmarkTestSpare(const uint16_t* record, uint32_t maxEntries,
                                const unsigned char* const spare[4], uint32_t spareBytes,
                                uint32_t wordSize, bool useFlag, uint16_t flag) {
  SpareProbe probe(spare, spareBytes, wordSize, useFlag, flag);
  return SpecialBBmarkEvaluate(record, maxEntries, probe);
}

// ---- building a scheme's record ------------------------------------------

const char* const kSpecialBBmarkWidthError = "device data width specified niether 16 nor 8!?";

uint16_t* SpecialBBmarkAlloc(BadBlockMgr& scheme, uint32_t entries) {
  if (entries == 0 || entries > 0x7FFFFFFFu) {
    scheme.RaiseError(LM_ERR_CONFIG, "No enough memory for special bad block mark");
  }
  uint16_t* record = static_cast<uint16_t*>(
      scheme.HostAllocOrRaise(entries * sizeof(uint16_t), "special bad block mark"));
  SpecialBBmarkClear(record, entries);
  return record;
}

void SpecialBBmarkSetFixed(BadBlockMgr& scheme, uint16_t* record, const SpecialBBmarkEntry* byBus8,
                           const SpecialBBmarkEntry* byBus16) {
  const SpecialBBmarkEntry* codes = nullptr;
  if (scheme.m_dev_word_size == 1) {
    codes = byBus8;
  } else if (scheme.m_dev_word_size == 2) {
    codes = byBus16;
  } else {
    scheme.RaiseError(LM_ERR_CONFIG, kSpecialBBmarkWidthError);
  }
  for (; codes->index != 0xFFFF; ++codes) record[codes->index] = codes->code;
}

const char* const kSpecialBBmarkWidthText = "device data width specified neither 16 nor 8!?";
const char* const kSpecialBBmarkTableWidthText = "device data width specified nither 16 nor 8!?";

namespace {

void SetUserCodes(BadBlockMgr& scheme, uint16_t* record, uint32_t entries, bool readMasks,
                  const char* widthError, bool small8Alone = false) {
  uint32_t valid = 0;
  uint32_t offset = 0;
  uint32_t masks = 0;
  scheme.SFValueGetOptional("Special BB Mark Valid", &valid);
  scheme.SFValueGetOptional("Bad Block Marker Offset", &offset);
  if (readMasks) scheme.SFValueGetOptional("Bad Block Mark Masks", &masks);
  if (valid != 0 && (offset + 1 >= entries || offset >= scheme.m_spare_size)) {
    scheme.RaiseError(LM_ERR_CONFIG, "Bad Block Marker Offset is out of range.");
  }
  if (scheme.m_dev_word_size == 1) {
    const bool smallPage = scheme.m_page_size == 512;
    if (!smallPage || !small8Alone) record[0] = BBMARK_CODE_LOW_AND;
    if (smallPage) record[5] = BBMARK_CODE_LOW_AND;
    if (valid != 0) record[offset] = BBMARK_CODE_LOW_AND;
  } else if (scheme.m_dev_word_size == 2) {
    const bool smallPage = scheme.m_page_size == 256;
    record[0] = BBMARK_CODE_WORD_AND;
    if (smallPage) record[5] = BBMARK_CODE_WORD_AND;
    if (valid == 0) return;
    record[offset] = BBMARK_CODE_WORD_AND;
    const uint16_t code = masks == 1   ? BBMARK_CODE_LOW_AND
                          : masks == 2 ? BBMARK_CODE_HIGH_AND
                                       : BBMARK_CODE_WORD_AND;
    record[offset] = code;
    record[0] = code;
    if (smallPage) record[5] = code;
  } else {
    scheme.RaiseError(LM_ERR_CONFIG, widthError);
  }
}

}  // namespace

void SpecialBBmarkSetUserCodes(BadBlockMgr& scheme, uint16_t* record, uint32_t entries) {
  SetUserCodes(scheme, record, entries, true, kSpecialBBmarkWidthError);
}

void SpecialBBmarkSetUserCodesNoMasks(BadBlockMgr& scheme, uint16_t* record, uint32_t entries) {
  SetUserCodes(scheme, record, entries, false, kSpecialBBmarkWidthText);
}

void SpecialBBmarkSetTableUserCodes(BadBlockMgr& scheme, uint16_t* record, uint32_t entries) {
  SetUserCodes(scheme, record, entries, true, kSpecialBBmarkTableWidthText, true);
}

void SpecialBBmarkSetNfc(BadBlockMgr& scheme, uint16_t* record) {
  static const SpecialBBmarkEntry kBus8[] = {
      {0, BBMARK_CODE_LOW_AND}, {53, BBMARK_CODE_LOW_AND}, {54, BBMARK_CODE_END}, {0xFFFF, 0}};
  static const SpecialBBmarkEntry kBus16[] = {
      {0, BBMARK_CODE_WORD_AND}, {5, BBMARK_CODE_WORD_AND}, {6, BBMARK_CODE_END}, {0xFFFF, 0}};
  SpecialBBmarkSetFixed(scheme, record, kBus8, kBus16);
}
