// Lets test programs link while the module has no device factory of its
// own: a weak AlgoCreate that builds nothing. The module's factory, once it
// exists, takes its place; tests of the entry supply their own.
#include "AlgoCreate.h"

extern "C" __attribute__((weak)) TWAlgorithm* AlgoCreate(void) { return nullptr; }
