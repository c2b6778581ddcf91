// The device this module programs: a 16-bit NAND device of 2048 blocks of
// 64 pages (2048 + 64 words per page) in a 153-ball package.
#pragma once

#include "DevParms.h"
#include "stdnand/StdNandTypes.h"

namespace SAM_KA100O015DB_BGA153 {

constexpr unsigned kBalls = 153;
constexpr unsigned kSectorPairs = 2;

extern DEVPARMS _parms;
extern DEVPINS _pins[kBalls];
extern DEVSECTORS _sects[kSectorPairs];
extern StdNandParamsPins alg_params;

}  // namespace SAM_KA100O015DB_BGA153
