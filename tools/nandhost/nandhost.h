// nandhost's entry: parses the command line, runs the operations on the
// simulated programmer and reports. Returns the exit status.
#pragma once

namespace nandhost {

int Main(int argc, const char* const* argv);

}  // namespace nandhost
