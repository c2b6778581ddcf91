// The algorithm identity: the load module's name and its main process's
// name (eight characters).
#pragma once

constexpr char kModuleIdentity[] = "4827305K";
static_assert(sizeof(kModuleIdentity) == 9, "the identity has eight characters");
