// What a nandhost run reports: the JSON file of --report and the summary.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "devdir.h"
#include "image.h"

namespace nandhost {

struct SocketFailure {
  uint32_t op = 0;
  uint32_t mask = 0;
  uint32_t address = 0;
  uint32_t value = 0;
};

struct RaisedError {
  uint32_t code = 0;
  std::string text;
  std::string file;
  uint32_t line = 0;
};

struct SocketReport {
  int skt = 0;
  bool populated = false;
  bool failed = false;
  std::string failedIn;  // the operation in which the module failed the socket
  // The run ended (raised or stopped) before its last operation; notRun:
  // before any operation returned.
  bool stopped = false;
  bool notRun = false;
  std::vector<uint32_t> factoryBad;  // the chip model's factory bad blocks
  std::vector<uint32_t> badBlocks;   // what the module reported to the host
  std::map<uint32_t, uint32_t> placement;  // image block -> physical block
};

struct OperationResult {
  std::string op;
  int result = 0;
  bool raised = false;  // the module raised an error: "result" is null
  uint32_t calls = 0;   // calls of the module's operation (one per window)
};

struct Report {
  uint32_t schemeId = 0;
  std::string schemeName;
  std::vector<OperationResult> operations;
  std::optional<RaisedError> error;
  std::vector<SocketFailure> socketFailures;
  std::vector<std::string> eventLog;
  std::vector<SocketReport> sockets;  // socket 1 to 4
  // Rules of the host interface the module broke (an event-log line over
  // 85 characters, a free of memory the host did not hand out, ...).
  std::vector<std::string> hostViolations;
  // Not in the JSON: features the user gave that the module never asked
  // for, and a failure of nandhost's own after the module was loaded.
  std::vector<std::string> unreadFeatures;
  std::string toolFailure;
};

// The bad blocks the module reported in its "SktN bad blocks= " event-log
// lines (long lists go on in the lines after), by socket number; the last
// report of a socket holds. Disabled sockets have no entry.
std::map<int, std::vector<uint32_t>> ModuleBadBlocks(const std::vector<std::string>& eventLog);

// The JSON text, keys in a fixed order, two-space indent, final newline.
std::string ReportJson(const Report& report);

// Where each image block of [first, last] landed in a socket, found by
// content: the physical block holding the block's bytes, preferring the
// first such block after the previous image block's. Image blocks that are
// wholly erased, or not found, are left out.
std::map<uint32_t, uint32_t> FindPlacement(const ImageFile& image, uint32_t first, uint32_t last, int skt,
                                           const Geometry& geo, const BlockStore& store);

// The placement from a recorded translation (image block -> the physical
// block the module's translation gave in the program pass): the image
// blocks that are not wholly erased and that the physical block holds
// byte-exact.
std::map<uint32_t, uint32_t> ConfirmPlacement(const ImageFile& image, const std::map<uint32_t, uint32_t>& recorded,
                                              int skt, const Geometry& geo, const BlockStore& store);

// The placement table (when any image block was found) and each socket's
// state, printed after a run.
std::string PlacementTable(const Report& report);

}  // namespace nandhost
