// Failing one socket of a scheme with the reason in the event log.
#pragma once

#include <cstdint>

#include "bbm/BadBlockMgr.h"

namespace bbm {

// Fails socket s alone: the line to the event log, then
// SocketFail(6, 1 << s, 0, 1). True when the host answered 0 (the
// operation ends; BadBlocksReadNotify returns true).
bool FailSocketWithLine(const BadBlockMgr& scheme, uint32_t s, const char* line);

}  // namespace bbm
