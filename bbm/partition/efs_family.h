// Shared body of the EFS-area schemes (IDs 9, 43, 56).
//
// The image is a boot/code partition of B blocks from block 0, padding
// image blocks B .. I - 1 that carry no data, and an embedded file system
// (the EFS area) from image block I that must start at device block D
// ("EFS: Boot/Code Partition Size" B, preset 900; "EFS: Image Start block"
// I and "EFS: Device Start block" D, presets 1023). In every socket image
// block k < B goes to the (k+1)-th good block from block 0 and image block
// I + j to the (j+1)-th good block from D; the padding gets the no-data
// flag at initialisation (no commit). Settings the maps cannot serve are
// refused with 553: I above D, B above D, I or D outside the device.
//
// After the base check each socket runs the scheme's checks in order
// (`EFS_CHECK_E`); the first that fails writes its line and fails the
// socket, and the maps are built only when no SocketFail answer was 0.
// A translation that lands at or past the device end is error 40.
//
// `BBMgr_EfsFamily` prints nothing of its own; its destructor returns the
// maps to the host.
#pragma once

#include "bbm/BBMgr_Qualcomm.h"

class BBMgr_EfsFamily : public BBMgr_Qualcomm {
 public:
  using BBMgr_Qualcomm::BBMgr_Qualcomm;

  // Settings, refusals, padding flags, maps.
  void Initialize() override;
  using BBMgr_Skip::BlockNumTranslate;
  // phys[s] = the socket's map at the logical block; 0xFFFFFFFF for an
  // unplaced padding block; 40 at or past the device end.
  void BlockNumTranslate(uint32_t logBlock, uint32_t phys[4]) override;
  ~BBMgr_EfsFamily() override;

  uint32_t m_efs_image_start = 1023;  // I
  uint32_t m_efs_dev_start = 1023;    // D
  uint32_t m_padding_blocks = 0;      // D - B
  uint32_t m_boot_size = 900;         // B
  const char* m_sf_efs_dev_start = "EFS: Device Start block";
  const char* m_sf_efs_image_start = "EFS: Image Start block";
  const char* m_sf_boot_size = "EFS: Boot/Code Partition Size";
  uint32_t* m_block_map[kSockets] = {};  // host memory, m_dev_blocks entries each

 protected:
  // The per-socket checks, in the order they run.
  enum EFS_CHECK_E : uint32_t {
    EFS_CHECK_DEV_START_GOOD = 1,  // block D not listed
    EFS_CHECK_ALL_IN_PADDING = 2,  // every listed block fits the padding
    EFS_CHECK_BELOW_START = 4,     // the listed blocks at or below D fit the padding
  };
  // The base check, the checks of `checks` per socket, then the maps
  // (padding placed below D with `placePadding`). True when the base check
  // or a SocketFail answer says no socket is left.
  bool NotifyAndMap(uint32_t checks, bool placePadding);

 private:
  bool CheckSocket(uint32_t s, uint32_t checks);
  void MapSocket(uint32_t s, bool placePadding);
};
