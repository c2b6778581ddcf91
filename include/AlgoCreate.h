// The device factory: builds the module's algorithm object from the device
// tables. The load-module entry calls it once per load.
#pragma once

#include "TWAlgorithm.h"

// Returns the object's TWAlgorithm part, or null when none could be built.
extern "C" TWAlgorithm* AlgoCreate(void);
