// Scheme "Qualcomm Multiple Partition style" (ID 26): up to 16 partitions in
// block numbers, each filled by skipping its own bad blocks (qmp_family.h).
//
// No-data flags: partitions visited from 16 down to 1, each visit flagging
// the blocks below the partition's start back to the previous partition's
// data end (the last used one's data end up to the device end as well) and
// ending with one commit. The special bad-block mark record has one entry
// per spare byte (spare words x word size) and the codes of the user's mark
// features. A socket short of spare blocks in a partition logs "Not enough
// blocks in partition %d on SKT %d" and is failed.
#pragma once

#include "bbm/partition/qmp_family.h"

class BBMgr_QualcommMPF : public BBMgr_QmpFamily {
 public:
  using BBMgr_QmpFamily::BBMgr_QmpFamily;

  // Partitions, no-data flags, maps and record.
  void Initialize() override;
  using BBMgr_QmpFamily::BlockNumTranslate;
  // The base check; when it passes, the maps.
  bool BadBlocksReadNotify() override;
  ~BBMgr_QualcommMPF() override;
};
