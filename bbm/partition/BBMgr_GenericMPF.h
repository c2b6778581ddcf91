// Scheme "Generic Multiple Partition" (ID 116): the partitions, maps and
// translation of the Qualcomm multiple-partition scheme (BBMgr_QualcommMPF.h)
// with flags given per block: every device block first gets the no-data
// flag, then the data blocks of each used partition get the data flag (each
// partition's start and data end checked just before), with no commit. The
// special bad-block mark record is fixed (9 entries):
//
//   entry   8-bit bus   16-bit bus
//   0       3           1
//   1-4     0           0
//   5       3           1
//   6       15 (end)    15 (end)
//
// and handed to the engine on small-page devices (at most 512 main words)
// only. The not-enough line takes the "on DUT" form. Base of the X-Loader
// and NFC multiple-partition schemes.
#pragma once

#include "bbm/partition/qmp_family.h"

class BBMgr_GenericMPF : public BBMgr_QmpFamily {
 public:
  using BBMgr_QmpFamily::BBMgr_QmpFamily;

  void Initialize() override;
  using BBMgr_QmpFamily::BlockNumTranslate;
  bool BadBlocksReadNotify() override;
  // True only when m_page_size is at most 512 words.
  bool HasSpecialBBmark() override;
  ~BBMgr_GenericMPF() override;
};
