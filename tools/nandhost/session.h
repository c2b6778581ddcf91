// One nandhost run on the simulated programmer: the module loaded as the
// host loads it, the operations inside one power cycle, the image paged
// through a window buffer, and what the run left behind.
#pragma once

#include <cstdint>
#include <string>

#include "image.h"
#include "options.h"
#include "progress.h"
#include "report.h"
#include "status.h"

namespace nandhost {

// Blocks of the host's window buffer: Program, Verify and Read are called
// once for every window of this many blocks of the user range.
constexpr uint32_t kWindowBlocks = 16;

// The device the module drives: the geometry of its device table.
Geometry DeviceGeometry();

struct RunPlan {
  const Options* options = nullptr;
  const ImageFile* image = nullptr;  // may be closed (no image)
  uint32_t schemeId = 0;
  uint32_t first = 0;  // user range, inclusive, before the module's block flags
  uint32_t last = 0;
  // Whether the report or the summary shows the placement table.
  bool wantPlacement = true;
};

// Runs the plan; fills the report and returns the exit status (see
// status.h). Throws UsageError for input files it cannot read and
// ToolError for a failure of its own.
int RunSession(const RunPlan& plan, Progress& progress, Report& report);

}  // namespace nandhost
