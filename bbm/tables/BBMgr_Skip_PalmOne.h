// Scheme "Skip PalmOne" (ID 39): the image placed by the skip rule, and in page 15 of logical block 0 of every socket
// a map page listing the socket's bad blocks between two signatures, with a
// 32-bit CRC in the spare area (format in BBMgr_Skip_PalmOne.cpp). A socket
// with more than two bad blocks among blocks 0 to 3 fails.
#pragma once

#include <cstdint>

#include "bbm/BBMgr_Skip.h"

class BBMgr_Skip_PalmOne : public BBMgr_SkipRule {
 public:
  // The base construction, with the bad-mark offset the map page leaves
  // free (0 for 2048-unit pages, else 5), so the engine's detection reads
  // the mark where the map page keeps it.
  BBMgr_Skip_PalmOne(uint32_t dev_blocks, uint32_t image_blocks, uint32_t pages_per_blk,
                     uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_size,
                     FlashProgAPI* flashapi_p, uint8_t dev_width, uint32_t die_avail_start,
                     uint32_t die_image_start, uint32_t die_avail_end, uint32_t die_image_end,
                     uint32_t whole_avail_max, uint32_t bb_mark_offset);

  // Signatures, per-socket buffers and the mark offset, then the base step.
  // Geometries the map page cannot hold raise 553.
  void Initialize() override;
  // Page 15 of block 0: the four sockets' map pages, rebuilt on each call.
  void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, unsigned char* data[4],
                   ImagePageInfo& info) override;
  // The base check, then MapBlocks.
  bool BadBlocksReadNotify() override;
  ~BBMgr_Skip_PalmOne() override;

  // Records each socket's bad blocks as map entries and fails a socket with
  // three or more bad blocks among blocks 0 to 3; true when a SocketFail
  // call was answered 0.
  bool MapBlocks();
  // The map page's CRC over its first `len` bytes (PalmOneMapCrc).
  uint32_t calc_crc(const unsigned char* data, uint32_t len) const;

  static constexpr uint32_t kMapPage = 15;

  uint32_t* m_map_entries_p[kSockets] = {nullptr, nullptr, nullptr, nullptr};
  uint32_t m_table_magic_start = 0;
  uint32_t m_table_magic_end = 0;
  unsigned char* m_table_page_p[kSockets] = {nullptr, nullptr, nullptr, nullptr};
  uint32_t m_map_count[kSockets] = {0, 0, 0, 0};

 private:
  uint32_t MapBytes() const { return m_page_size; }
  uint32_t CrcOffset() const;
  void BuildMapPage(uint32_t s);
};
