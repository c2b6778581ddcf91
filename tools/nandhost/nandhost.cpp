#include "nandhost.h"

#include <iostream>

#include "options.h"

namespace nandhost {

int Main(int argc, const char* const* argv) {
  try {
    const auto options = ParseOptions(argc, argv);
    if (!options) return 0;
    return 0;
  } catch (const UsageError& e) {
    std::cerr << "nandhost: " << e.what() << "\n";
    return 2;
  }
}

}  // namespace nandhost
