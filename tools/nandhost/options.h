// nandhost's command line: what the user asked for, checked and typed.
//
// Sockets are named everywhere by the number the module's messages show:
// socket 4 is DUT index 0, socket 1 is DUT index 3.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace nandhost {

// A usage problem: reported as one line on stderr, exit status kExitUsage.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

constexpr int kSockets = 4;

// Socket number (1..4) to DUT index (3..0) and back.
constexpr int DutOfSocket(int skt) { return kSockets - skt; }
constexpr int SocketOfDut(int dut) { return kSockets - dut; }

enum class Op { Id, Erase, Blank, Program, Verify, Read };
const char* OpName(Op op);

struct Fault {
  enum class Kind { Prog, Erase, Flip, Busy, Id, Empty };
  Kind kind = Kind::Prog;
  int skt = 0;
  uint32_t block = 0;
  uint32_t page = 0;
  uint32_t unit = 0;
  uint32_t bit = 0;
  uint16_t maker = 0;
  uint16_t device = 0;
};

struct Options {
  std::vector<Op> ops;
  bool demo = false;
  std::string image;
  // Special features: the lines of the --features files, then the --feature
  // options; a later one of the same name wins. Text features (SFTextGet)
  // likewise: quoted values of the files, then --text-feature.
  std::vector<std::pair<std::string, uint32_t>> features;
  std::vector<std::pair<std::string, std::string>> textFeatures;
  std::vector<std::string> featureFiles;
  std::optional<uint32_t> scheme;
  std::vector<int> sockets{1, 2, 3, 4};  // populated sockets
  std::map<int, std::vector<uint32_t>> bad;  // socket -> factory bad blocks
  std::vector<Fault> faults;
  bool accelerated = true;
  unsigned fpgaRevision = 6;
  std::optional<std::pair<uint32_t, uint32_t>> range;
  std::optional<int> readSkt;
  std::string readOut;
  std::string devices;
  std::string dump;
  std::string report;
  std::string log;
  // Factory bad blocks as parts ship them (the whole spare area of the mark
  // pages 0) or only in the spare unit the device names.
  enum class BadMarks { Spare, Unit } badMarks = BadMarks::Spare;
  std::optional<uint32_t> hostOp;  // first word of the host's option record
  std::optional<uint32_t> stopAt;  // block at which the host asks to stop
  bool listSchemes = false;
  bool debug = false;
  bool quiet = false;
};

// Longest text a text feature can have (the module's buffer holds 257 bytes).
constexpr size_t kTextFeatureMax = 256;

// Parses the command line. Throws UsageError on anything malformed; returns
// nullopt after printing help (--help), which is not an error.
std::optional<Options> ParseOptions(int argc, const char* const* argv);

// Number parsing shared with the features file: decimal or 0x hex, the
// whole text, within 32 bits.
std::optional<uint32_t> ParseNumber(const std::string& text);

// One "NAME=VALUE" feature; throws UsageError naming `where` when malformed.
std::pair<std::string, uint32_t> ParseFeature(const std::string& text, const std::string& where);

// One "NAME=TEXT" text feature; throws UsageError naming `where`.
std::pair<std::string, std::string> ParseTextFeature(const std::string& text, const std::string& where);

// The lines of a features file, added to `o`: "NAME=VALUE" a number,
// NAME="TEXT" a text; blank lines and lines starting with '#' ignored.
void ReadFeaturesFile(const std::string& path, Options& o);

Fault ParseFault(const std::string& text);
std::pair<int, std::vector<uint32_t>> ParseBad(const std::string& text);

}  // namespace nandhost
