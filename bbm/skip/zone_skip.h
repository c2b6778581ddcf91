// Shared part of the 1000-logical-block zone schemes (IDs 21 and 54).
//
// A zone is a run of 1024 physical blocks starting at a multiple of 1024;
// it holds 1000 logical blocks at its bottom and its other blocks absorb
// the zone's bad blocks. A logical block starts at its nominal position in
// its zone and moves up past the bad blocks of its own zone only: bad
// blocks below the zone's first block are never counted, so a bad block
// never shifts another zone. Each scheme numbers logical blocks into zones
// its own way and hands the start block and zone to `ZoneTranslate`.
#pragma once

#include "bbm/BadBlockMgr.h"

class BBMgr_ZoneSkip : public BadBlockMgr {
 public:
  static constexpr uint32_t kZoneBlocks = 1024;
  static constexpr uint32_t kZoneLogical = 1000;
  static constexpr uint32_t kZoneSpare = kZoneBlocks - kZoneLogical;

  using BadBlockMgr::BadBlockMgr;
  ~BBMgr_ZoneSkip() override;

  // Whole zones of the device (m_dev_blocks / 1024, kept in 16 bits).
  uint16_t m_zone_count = 0;

 protected:
  static uint16_t ZoneCountOf(uint32_t devBlocks);
  // 553 when the device holds no whole zone.
  void ZoneCountCheck() const;
  // phys[i] = the skip rule from `startBlock` with bad blocks counted from
  // the zone's first block on; 40 (no text) at or past the device end.
  void ZoneTranslate(uint32_t startBlock, uint32_t zone, uint32_t phys[4]);
  // Fails each socket that lists more than `limit` bad blocks inside one of
  // the whole zones: one event-log line from `format` (displayed socket
  // number, zone, count) and one socket-fail call with reason 6, then the
  // socket's other zones are skipped. True when a socket-fail call answered 0.
  bool ZoneLimitCheck(uint32_t limit, const char* format);
};
