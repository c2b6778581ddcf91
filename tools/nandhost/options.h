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

// A usage problem: reported as one line on stderr, exit status 2.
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
  // options; a later one of the same name wins.
  std::vector<std::pair<std::string, uint32_t>> features;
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
  bool debug = false;
  bool quiet = false;
};

// Parses the command line. Throws UsageError on anything malformed; returns
// nullopt after printing help (--help), which is not an error.
std::optional<Options> ParseOptions(int argc, const char* const* argv);

// Number parsing shared with the features file: decimal or 0x hex, the
// whole text, within 32 bits.
std::optional<uint32_t> ParseNumber(const std::string& text);

// One "NAME=VALUE" feature; throws UsageError naming `where` when malformed.
std::pair<std::string, uint32_t> ParseFeature(const std::string& text, const std::string& where);

// The lines of a features file: "NAME=VALUE", blank lines and lines starting
// with '#' ignored.
std::vector<std::pair<std::string, uint32_t>> ReadFeaturesFile(const std::string& path);

Fault ParseFault(const std::string& text);
std::pair<int, std::vector<uint32_t>> ParseBad(const std::string& text);

}  // namespace nandhost
