// Shared pieces of the skip-style schemes. The skip rule itself,
// `BBMgr_SkipRule`, is in the core (bbm/BBMgr_Skip.h).
#pragma once

#include "bbm/BBMgr_Skip.h"

// True when `page` is one of the `count` entries of `pages`.
bool PageInList(uint32_t page, const uint32_t* pages, uint32_t count);
