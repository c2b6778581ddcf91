// Bad-block mark tests on the device and on the image.
//
// A mark record (one code per spare unit, ended by 15) says where and how a
// bad-block mark sits. SpecialBBmarkCompare walks it against the spare area
// every DUT is outputting; CheckImageBadBlkmark refuses image data that
// would write a mark into a good block.
#include <cstdio>
#include <cstring>

#include "LM_Phapi.h"
#include "bbm/SpecialBBmark.h"
#include "stdnand/StdNand.h"

namespace {

// Load-time content of the built-in record: code 2 at position 0, the end
// code at position 6.
void DefaultRecordFill(uint16_t* record) {
  for (int i = 0; i < 33; ++i) record[i] = 0;
  record[0] = 2;
  record[6] = 15;
}

// One data-port read per entry walked; a test entry loads its compare mask
// first. With the special flag a DUT shows the mark when its unit equals the
// flag, and only DUTs that take part may be marked.
class DeviceProbe final : public SpecialBBmarkProbe {
 public:
  DeviceProbe(IoPtr<uint16_t> gang, IoPtr<uint16_t> mask, bool invert, uint16_t takingPart)
      : gang_(gang), mask_(mask), invert_(invert), takingPart_(takingPart) {}

  uint16_t Test(uint32_t, uint16_t code) override {
    *mask_ = SpecialBBmarkCompareMask(code);
    return Reading();
  }
  void Skip(uint32_t) override { static_cast<void>(static_cast<uint16_t>(*gang_)); }

 private:
  uint16_t Reading() {
    uint16_t flags = *gang_;
    if (invert_) flags = static_cast<uint16_t>(~flags & 0xFu & takingPart_);
    return flags;
  }
  IoPtr<uint16_t> gang_;
  IoPtr<uint16_t> mask_;
  bool invert_;
  uint16_t takingPart_;
};

bool IsAndCode(uint16_t code) { return code == 1 || code == 3 || code == 5; }
bool IsOrCode(uint16_t code) { return code == 2 || code == 4 || code == 6; }

}  // namespace

uint16_t default_BBmark_16bitsmallpage[33] = {2, 0, 0, 0, 0, 0, 15};

void StdNand::ResetModuleStatics() {
  g_StdNandBBMarkPageCount = -1;
  DefaultRecordFill(default_BBmark_16bitsmallpage);
  g_StdNandLastFreePageBlock = 0;
}

uint16_t StdNand::SpecialBBmarkCompare(const uint16_t* record) {
  IoPtr<uint16_t> compare = ComparePort();
  IoPtr<uint16_t> mask = CompareMaskPort();
  const uint16_t savedMask = *mask;

  bool invert = false;
  uint16_t takingPart = 0xF;
  uint32_t flagType = 0;
  if (flashApi->SFValueGet("Bad Block Flag Type", &flagType) != 0 && flagType != 0) {
    uint32_t flag = 0;
    if (flashApi->SFValueGet("Special BB flag", &flag) == 0) {
      Raise(LM_ERR_HARDWARE, "Cannot find Special BB mark");
    }
    *compare = static_cast<uint16_t>(flag & 0xFFFFu);
    invert = true;
    takingPart = 0;
    for (uint32_t i = 0; i < 4; ++i) {
      if (flashApi->HostSlot38(BadBlockMgr::SocketNumChange(i + 1)) == 1) takingPart |= 1u << i;
    }
  }

  DeviceProbe probe(m_nandapi_p->m_GANG_DATA_REG, mask, invert, takingPart);
  // The walk stays inside the spare area: a unit past it is not read.
  const uint16_t result = SpecialBBmarkEvaluate(record, m_PageSpareWords, probe);
  *mask = savedMask;
  *compare = 0xFFFF;
  return result;
}

void StdNand::CheckImageBadBlkmark(uint32_t words, uint8_t** data, BadBlockMgr::DATA_MODE_E mode,
                                   uint32_t block, uint32_t page, const uint16_t* record) {
  if (m_bStdProgramDone || words <= m_PageMainWords) return;
  const uint32_t unitBytes = m_DataWidth / 8u;
  const uint32_t spareStart = m_PageMainWords * unitBytes;
  const uint32_t spareBytes = (words - m_PageMainWords) * unitBytes;
  const int buffers = mode == BadBlockMgr::DATA_MODE_IMAGE ? 1 : 4;

  for (int s = 0; s < buffers; ++s) {
    if (data[s] == nullptr) continue;
    const uint8_t* spare = data[s] + spareStart;
    // A byte of the spare area, erased (0xFF) beyond the page data.
    auto byteAt = [&](uint32_t offset) -> uint8_t {
      return offset < spareBytes ? spare[offset] : 0xFF;
    };

    if (record != nullptr) {
      bool marked = false;
      bool good = false;
      bool orSeen = false;
      bool tested = false;
      uint32_t i = 0;
      for (; record[i] != 15; ++i) {
        const uint16_t code = record[i];
        if (!IsAndCode(code) && !IsOrCode(code)) continue;
        const uint32_t offset = i * unitBytes;
        if (offset >= spareBytes) continue;  // only units inside the page data
        tested = true;
        bool erased = false;
        if (code <= 2) {
          erased = byteAt(offset) == 0xFF && byteAt(offset + 1) == 0xFF;
        } else if (code <= 4) {
          erased = byteAt(offset + unitBytes - 1) == 0xFF;  // low-order byte
        } else {
          erased = byteAt(offset) == 0xFF;  // first byte of the unit
        }
        if (IsAndCode(code) && erased) {
          good = true;
          ++i;
          break;
        }
        if (IsOrCode(code)) {
          orSeen = true;
          if (!erased) {
            marked = true;
            ++i;
            break;
          }
        }
      }
      if (!marked && (orSeen || !tested)) good = true;
      if (good && !marked) continue;
      char text[160];
      if (mode == BadBlockMgr::DATA_MODE_IMAGE) {
        std::snprintf(text, sizeof text,
                      "Datafile has invalid bad block mark: blk=%d, page=%d BBmark != NULL i =  %d\n",
                      static_cast<int>(block), static_cast<int>(page), static_cast<int>(i));
      } else {
        std::snprintf(text, sizeof text,
                      "Datafile has invalid bad block mark: blk=%d, page=%d skt=%d BBmark != NULL "
                      "i =  %d\n",
                      static_cast<int>(block), static_cast<int>(page), s, static_cast<int>(i));
      }
      Post2EvtLog(text);
      Raise(LM_ERR_CONFIG, text);
    }

    bool bad = false;
    uint32_t adjusted = 0;
    if (m_DataWidth == 8) {
      bad = byteAt(m_BadBlkmarkOffset) != 0xFF;
    } else if (m_DataWidth == 16 && m_bUse8BitBadBlockMarking) {
      adjusted = 2u * m_BadBlkmarkOffset + (flashApi->WordByteOrderGet() != 0 ? 1u : 0u);
      bad = byteAt(adjusted) != 0xFF;
    } else if (m_DataWidth == 16) {
      const uint32_t offset = 2u * m_BadBlkmarkOffset;
      const uint16_t word = static_cast<uint16_t>(byteAt(offset) << 8 | byteAt(offset + 1));
      bad = static_cast<uint16_t>(word | m_BBMarkCompMask) != 0xFFFF;
    }
    if (!bad) continue;
    char text[160];
    std::snprintf(text, sizeof text, "Datafile has invalid bad block mark: blk=%d, page=%d\n",
                  static_cast<int>(block), static_cast<int>(page));
    Post2EvtLog(text);
    std::snprintf(text, sizeof text,
                  "m_DataWidth = %d, m_bUse8BitBadBlockMarking = %d, adjustedBBMarkOffset = %d, "
                  "m_BadBlkmarkOffset = %d\n",
                  m_DataWidth, m_bUse8BitBadBlockMarking ? 1 : 0, static_cast<int>(adjusted),
                  m_BadBlkmarkOffset);
    Post2EvtLog(text);
    Raise(LM_ERR_CONFIG, text);
  }
}
