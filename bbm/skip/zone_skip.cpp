#include "bbm/skip/zone_skip.h"

#include <cstdio>

#include "LM_Phapi.h"
#include "bbm/common/bad_list.h"
#include "bbm/common/socket_fail.h"

BBMgr_ZoneSkip::~BBMgr_ZoneSkip() = default;

uint16_t BBMgr_ZoneSkip::ZoneCountOf(uint32_t devBlocks) {
  return static_cast<uint16_t>(devBlocks / kZoneBlocks);
}

void BBMgr_ZoneSkip::ZoneCountCheck() const {
  if (m_zone_count == 0) {
    RaiseError(LM_ERR_CONFIG,
               "Device does not contain the correct number of blocks for this method");
  }
}

void BBMgr_ZoneSkip::ZoneTranslate(uint32_t startBlock, uint32_t zone, uint32_t phys[4]) {
  SkipTranslateAll(startBlock, phys, kZoneBlocks * zone);
}

bool BBMgr_ZoneSkip::ZoneLimitCheck(uint32_t limit, const char* format) {
  bool result = false;
  for (uint32_t i = 0; i < kSockets; ++i) {
    for (uint32_t zone = 0; zone < m_zone_count; ++zone) {
      const uint32_t first = kZoneBlocks * zone;
      const uint32_t count =
          bbm::BadListView::OfSocket(*this, i).CountInRange(first, first + kZoneBlocks - 1);
      if (count <= limit) continue;
      char line[128];
      std::snprintf(line, sizeof line, format, static_cast<int>(SocketNumChange(i + 1)),
                    static_cast<int>(zone), static_cast<int>(count));
      if (bbm::FailSocketWithLine(*this, i, line)) result = true;
      break;
    }
  }
  return result;
}
