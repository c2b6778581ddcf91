// Scheme "Thales Navigation Skip" (ID 23): plain skip translation from
// block 0 with the base checks; no special bad-block mark.
#include "LM_Phapi.h"
#include "bbm/BBMgr_Skip.h"
#include "platform/ose.h"

class BBMgr_Thales_Nav_Skip : public BBMgr_SkipRule {
 public:
  using BBMgr_SkipRule::BBMgr_SkipRule;

  ~BBMgr_Thales_Nav_Skip() override { dbgprintf("BBMgr_Thales_Nav_Skip: dtor\n"); }
};

namespace {
const int _BBDummy =
    RegisterBBScheme<BBMgr_Thales_Nav_Skip, 23>("Thales Navigation Skip", "BBMgr_Thales_Nav_Skip");
}  // namespace

