// Scheme "X-Loader Skip" (ID 114): the generic multiple-partition scheme
// (BBMgr_GenericMPF.h) under its own ID and name; the user lays out the
// X-Loader boot image and the partitions after it through the same keys.
#include "bbm/partition/BBMgr_GenericMPF.h"

class BBMgr_XLoader_Skip : public BBMgr_GenericMPF {
 public:
  using BBMgr_GenericMPF::BBMgr_GenericMPF;
};

namespace {
const int _BBDummy = RegisterBBScheme<BBMgr_XLoader_Skip, 114>("X-Loader Skip", "BBMgr_X-Loader_Skip");
}  // namespace
