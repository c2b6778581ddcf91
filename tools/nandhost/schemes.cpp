#include "schemes.h"

namespace nandhost {

std::string SchemeName(uint32_t) { return ""; }

}  // namespace nandhost
