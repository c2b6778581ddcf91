#include "bbm/partition/efs_family.h"

#include <cstdio>

#include "LM_Phapi.h"
#include "bbm/common/bad_list.h"
#include "bbm/common/block_flags.h"
#include "bbm/common/partition_map.h"
#include "bbm/common/reserved_area.h"

void BBMgr_EfsFamily::Initialize() {
  BadBlockMgr::Initialize();
  SFValueGetOptional(m_sf_efs_dev_start, &m_efs_dev_start);
  SFValueGetOptional(m_sf_efs_image_start, &m_efs_image_start);
  SFValueGetOptional(m_sf_boot_size, &m_boot_size);
  if (m_efs_image_start > m_efs_dev_start) {
    RaiseError(LM_ERR_CONFIG, "Device FS start is less than the Image FS start.");
  }
  if (m_efs_dev_start >= m_dev_blocks) {
    RaiseError(LM_ERR_CONFIG, "EFS: Device Start block exceeds device size.");
  }
  if (m_boot_size > m_efs_dev_start) {
    RaiseError(LM_ERR_CONFIG, "EFS: Boot/Code Partition Size exceeds the Device FS start.");
  }
  m_padding_blocks = m_efs_dev_start - m_boot_size;
  bbm::PartitionMapsAlloc(*this, m_block_map);
  if (m_efs_image_start > m_boot_size) {
    BlockFlagsSetRange(m_flashapi_p, m_boot_size, m_efs_image_start - 1, 0);
  }
}

void BBMgr_EfsFamily::BlockNumTranslate(uint32_t logBlock, uint32_t phys[4]) {
  bbm::PartitionMapsTranslate(*this, m_block_map, logBlock, phys);
  for (uint32_t s = 0; s < kSockets; ++s) {
    if (phys[s] != bbm::kPartUnused && phys[s] >= m_dev_blocks) {
      RaiseError(LM_ERR_OUT_OF_RANGE, nullptr);
    }
  }
}

BBMgr_EfsFamily::~BBMgr_EfsFamily() { bbm::PartitionMapsFree(*this, m_block_map); }

bool BBMgr_EfsFamily::NotifyAndMap(uint32_t checks, bool placePadding) {
  if (BadBlockMgr::BadBlocksReadNotify()) return true;
  bool noSocketLeft = false;
  for (uint32_t s = 0; s < kSockets; ++s) {
    if (CheckSocket(s, checks)) noSocketLeft = true;
  }
  if (noSocketLeft) return true;
  for (uint32_t s = 0; s < kSockets; ++s) MapSocket(s, placePadding);
  return false;
}

// The first check that fails writes its line and fails the socket; true
// when the host answered 0.
bool BBMgr_EfsFamily::CheckSocket(uint32_t s, uint32_t checks) {
  const bbm::BadListView list = bbm::BadListView::OfSocket(*this, s);
  const int skt = static_cast<int>(SocketNumChange(s + 1));
  char line[160];
  if ((checks & EFS_CHECK_DEV_START_GOOD) != 0 && list.Contains(m_efs_dev_start)) {
    snprintf(line, sizeof line, "Device FS Start block is bad on DUT %d.", skt);
  } else if ((checks & EFS_CHECK_ALL_IN_PADDING) != 0 && list.Size() > m_padding_blocks) {
    snprintf(line, sizeof line, "Reserved block array too small, need:%d blocks on DUT%d \n",
             static_cast<int>(list.Size()), skt);
  } else if ((checks & EFS_CHECK_BELOW_START) != 0 &&
             list.CountInRange(0, m_efs_dev_start) > m_padding_blocks) {
    snprintf(line, sizeof line,
             "There are too many bad blocks before the FS start on the device need:%d blocks of "
             "padding on DUT%d \n",
             static_cast<int>(m_padding_blocks), skt);
  } else {
    return false;
  }
  return bbm::FailSocketWithLine(*this, s, line);
}

void BBMgr_EfsFamily::MapSocket(uint32_t s, bool placePadding) {
  const bbm::BadListView list = bbm::BadListView::OfSocket(*this, s);
  uint32_t* map = m_block_map[s];
  for (uint32_t b = 0; b < m_dev_blocks; ++b) map[b] = bbm::kPartUnused;
  // The boot/code partition from block 0.
  uint32_t candidate = 0;
  for (uint32_t k = 0; k < m_boot_size; ++k) {
    candidate = list.NextGood(candidate);
    map[k] = candidate++;
  }
  // The padding: unplaced, or on the good blocks left below D (the rest
  // flagged for the host with kind 0).
  for (uint32_t k = m_boot_size; k < m_efs_image_start; ++k) {
    if (!placePadding) continue;
    candidate = list.NextGood(candidate);
    if (candidate < m_efs_dev_start) {
      map[k] = candidate;
    } else {
      m_flashapi_p->BlockFlagSet(0, k, 0);
    }
    ++candidate;
  }
  // The EFS area from D.
  candidate = m_efs_dev_start;
  const uint32_t first = m_efs_image_start > m_boot_size ? m_efs_image_start : m_boot_size;
  for (uint32_t k = first; k < NumBlocksProgGet(); ++k) {
    candidate = list.NextGood(candidate);
    map[k] = candidate++;
  }
}
