// nandhost's exit statuses. Operation results of the module (1 to 99) are
// exit statuses of their own: the first non-zero one is the run's status.
#pragma once

#include <stdexcept>

namespace nandhost {

constexpr int kExitOk = 0;
constexpr int kExitUsage = 2;
// The module raised an error.
constexpr int kExitRaised = 100;
// Every operation returned 0, but a populated socket failed (or id found a
// socket that did not answer).
constexpr int kExitSocketsFailed = 101;
// nandhost or the stand-in failed (a file it had checked could not be
// written after all, the module built no algorithm object, ...).
constexpr int kExitInternal = 102;
// The image holds data in blocks at or past the count the scheme programs:
// refused after power-up, before any operation.
constexpr int kExitImageCut = 103;

// A failure of nandhost or the stand-in, not of the user's command line.
struct ToolError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// An image the program pass would cut; the text is the one line naming
// both counts.
struct ImageCut : std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace nandhost
