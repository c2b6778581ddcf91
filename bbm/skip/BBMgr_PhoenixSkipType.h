// Scheme "Mixed style Multiple Partition" with ID 203 (ID 156 registers the
// same name; the ID tells them apart): two fixed partitions, each filled by
// skipping its bad blocks.
//
//   partition        physical blocks        logical blocks   image blocks
//   0, boot          0 to 7                 0 to 3           4
//   1, file system   8 to the device end    4 on             "Phoenix FileSystem
//                                                            Partition Length"
//
// The image is packed: image block 4 is the first block of the file-system
// partition. Logical blocks past the file-system data get the no-data flag.
// Page data come from the image unchanged.
#pragma once

#include "bbm/BBMgr_Skip.h"

class BBMgr_PhoenixSkipType : public BBMgr_Skip {
 public:
  BBMgr_PhoenixSkipType(uint32_t dev_blocks, uint32_t image_blocks, uint32_t pages_per_blk,
                        uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_size,
                        FlashProgAPI* flashapi_p, uint8_t dev_width, uint32_t die_avail_start,
                        uint32_t die_image_start, uint32_t die_avail_end, uint32_t die_image_end,
                        uint32_t whole_avail_max, uint32_t bb_mark_offset);

  // Partitions, the file-system length (553 when it does not fit), the data
  // flags, the maps (553 without memory), the 16-bit warning.
  void Initialize() override;
  using BBMgr_Skip::BlockNumTranslate;
  // The socket maps; a logical block past the device is error 40.
  void BlockNumTranslate(uint32_t logBlock, uint32_t phys[4]) override;
  // min(m_dev_blocks, m_image_blocks).
  uint32_t NumBlocksProgGet() override;
  // Base checks; then per socket the partition limits and the maps.
  bool BadBlocksReadNotify() override;
  ~BBMgr_PhoenixSkipType() override;

  static constexpr uint32_t kParts = 2;

  uint32_t m_part_start[kParts];
  uint32_t m_part_end[kParts];  // inclusive
  uint32_t m_part_length[kParts];
  uint32_t m_part_max_bad[kParts];
  uint32_t m_part_bad[kSockets][kParts];
  uint32_t* m_block_map[kSockets];  // host memory, m_dev_blocks entries
};
