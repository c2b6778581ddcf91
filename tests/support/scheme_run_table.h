// The nandhost run table (tests/nandhost/scheme_runs.txt): one or more
// nandhost runs per registered scheme ID, read by the run test, the
// registry table test and the digest program (scripts/digest).
//
// One row per line, four fields split by '|':
//   ID | IMAGE | ARGUMENTS | EXPECTED
// IMAGE is the image's block count, or BLOCKS:SEED (seed 0 by default), of
// the test image; ARGUMENTS are nandhost's options and operations, split at
// blanks, a double-quoted word kept whole ("{src}" stands for the source
// folder); EXPECTED is blank-separated checks of the run on the standard
// controller:
//   exit=N         nandhost's exit status
//   error=CODE     the module raised CODE
//   failures=N     the report holds N fail-socket calls
//   failed=S,...   exactly these displayed sockets failed
//   sN=I:P,...     socket N's placement, image block I at physical P
//                  (sN=- for none)
//   log="LINE"     the event log holds LINE
// '#' starts a comment line.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace testsupport {

struct SchemeRunRow {
  uint32_t id = 0;
  uint32_t index = 1;  // 1 for the ID's first row, 2 for its second, ...
  uint32_t imageBlocks = 0;
  uint32_t seed = 0;
  std::vector<std::string> args;
  std::vector<std::string> expected;  // the EXPECTED words, unparsed
  int line = 0;                       // of the table file
};

// The rows of the table file at `path`; throws std::runtime_error naming
// the line of a malformed row.
std::vector<SchemeRunRow> LoadSchemeRuns(const std::string& path);

// The table file of the source folder: the environment's
// NANDALG_SOURCE_DIR, else the one the program was built from.
inline std::string SchemeRunTablePath() {
  const char* src = std::getenv("NANDALG_SOURCE_DIR");
#ifdef NANDALG_SOURCE_DIR
  if (src == nullptr) src = NANDALG_SOURCE_DIR;
#endif
  return std::string(src != nullptr ? src : ".") + "/tests/nandhost/scheme_runs.txt";
}

// Splits at blanks, a double-quoted word kept whole (quotes dropped).
std::vector<std::string> SplitQuoted(const std::string& text);

}  // namespace testsupport
