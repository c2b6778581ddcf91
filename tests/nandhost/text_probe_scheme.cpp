// A scheme of this test program only: the Skip scheme, which also writes
// the text feature "Probe Text" to the event log as it initialises, so that
// a run shows the text a scheme was given.
#include <cstdio>

#include "bbm/BBMgr_Skip.h"
#include "tests/nandhost/nandhost_child.h"

namespace {

class TextProbeScheme : public BBMgr_Skip {
 public:
  using BBMgr_Skip::BBMgr_Skip;

  void Initialize() override {
    BBMgr_Skip::Initialize();
    char buffer[257] = {};
    char* text = buffer;
    char line[86];
    if (m_flashapi_p->SFTextGet("Probe Text", &text) != 0)
      std::snprintf(line, sizeof line, "probe text: %s", text);
    else
      std::snprintf(line, sizeof line, "probe text: none");
    m_flashapi_p->EventLogWrite(line);
  }
};

const int _BBDummy =
    RegisterBBScheme<TextProbeScheme, nandhost_test::kTextProbeScheme>("Text probe", "text_probe_scheme");

}  // namespace
