// Lets programs that link the module and the stand-in (tests, tools,
// benchmarks) link while the module has no device factory of its own: a
// weak AlgoCreate that builds nothing, alone in its file so that it is
// only taken when nothing else defines the factory. The module's factory,
// once it exists, takes its place; the entry's tests supply their own.
#include "AlgoCreate.h"

extern "C" __attribute__((weak)) TWAlgorithm* AlgoCreate(void) { return nullptr; }
