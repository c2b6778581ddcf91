/*
 * Turns the command line and the features files into a checked Options, or throws UsageError with
 * a text that names the bad input. ParseOptions lets CLI11 collect most values as raw strings,
 * then converts them with the small parsers above it, which share ParseNumber and so accept the
 * same decimal and hex forms. Checks that involve several options come last. Limits that depend on
 * the device's geometry are not tested here, so block and page numbers only have to fit 32 bits.
 */
#include "options.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

namespace nandhost {

namespace {

// Keeps empty parts, so that a stray separator reaches the callers as an error instead of
// vanishing. An empty text gives no parts at all, which callers have to handle.
std::vector<std::string> Split(const std::string& text, char sep) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, sep)) parts.push_back(part);
  // getline does not report an empty part after a final separator, so it is added here: "1,2,"
  // gives "1", "2" and "".
  if (!text.empty() && text.back() == sep) parts.emplace_back();
  return parts;
}

std::string Trim(const std::string& s) {
  const auto first = s.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return "";
  const auto last = s.find_last_not_of(" \t\r\n");
  return s.substr(first, last - first + 1);
}

uint32_t Number(const std::string& text, const std::string& what) {
  const auto v = ParseNumber(text);
  if (!v) throw UsageError("bad number '" + text + "' in " + what);
  return *v;
}

int Socket(const std::string& text, const std::string& what) {
  const auto v = ParseNumber(text);
  // The range is tested on the unsigned value, before the cast, so a huge number cannot turn into
  // a negative socket.
  if (!v || *v < 1 || *v > kSockets) throw UsageError("bad socket '" + text + "' in " + what + " (1 to 4)");
  return static_cast<int>(*v);
}

Op ParseOp(const std::string& name) {
  static const std::pair<const char*, Op> kOps[] = {
      {"id", Op::Id},         {"erase", Op::Erase},   {"blank", Op::Blank},
      {"program", Op::Program}, {"verify", Op::Verify}, {"read", Op::Read}};
  // The match is exact, so "Erase" is refused.
  for (const auto& [n, op] : kOps)
    if (name == n) return op;
  throw UsageError("unknown operation '" + name + "' (id, erase, blank, program, verify, read)");
}

std::pair<uint32_t, uint32_t> ParseRange(const std::string& text) {
  const auto parts = Split(text, '-');
  // "5" has one part and "1-2-3" has three, so both fail here; "5-" has two, and Number refuses
  // the empty second one. A single block is written "5-5".
  if (parts.size() != 2) throw UsageError("bad --range '" + text + "' (FIRST-LAST)");
  const uint32_t first = Number(parts[0], "--range");
  const uint32_t last = Number(parts[1], "--range");
  if (last < first) throw UsageError("bad --range '" + text + "': LAST is below FIRST");
  return {first, last};
}

}  // namespace

const char* OpName(Op op) {
  switch (op) {
    case Op::Id: return "id";
    case Op::Erase: return "erase";
    case Op::Blank: return "blank";
    case Op::Program: return "program";
    case Op::Verify: return "verify";
    case Op::Read: return "read";
  }
  return "?";
}

std::optional<uint32_t> ParseNumber(const std::string& raw) {
  const std::string text = Trim(raw);
  if (text.empty()) return std::nullopt;
  int base = 10;
  size_t pos = 0;
  // A bare "0x" is too short to count as hex and then fails as decimal at the 'x'. A leading zero
  // alone does not change the base: "010" is 10.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    pos = 2;
  }
  uint64_t value = 0;
  for (; pos < text.size(); ++pos) {
    const char c = text[pos];
    int digit;
    // Only digits of the base pass, so a sign or a blank inside the text makes the whole number
    // invalid.
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else return std::nullopt;
    value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
    // Tested after every digit, so value is at most 0xFFFFFFFF before the next step and the 64-bit
    // product cannot overflow, however long the text. "4294967296" is refused at its last digit.
    if (value > 0xFFFFFFFFull) return std::nullopt;
  }
  return static_cast<uint32_t>(value);
}

std::pair<std::string, uint32_t> ParseFeature(const std::string& text, const std::string& where) {
  // Splits at the last '=', since a number cannot contain one but a name may: "a=b=5" is the
  // feature "a=b" with value 5.
  const auto eq = text.rfind('=');
  if (eq == std::string::npos) throw UsageError("bad feature '" + text + "' in " + where + " (NAME=VALUE)");
  const std::string name = Trim(text.substr(0, eq));
  if (name.empty()) throw UsageError("bad feature '" + text + "' in " + where + ": empty name");
  if (name.size() > 255) throw UsageError("feature name too long in " + where);
  const auto value = ParseNumber(text.substr(eq + 1));
  if (!value) throw UsageError("bad value in feature '" + text + "' in " + where);
  return {name, *value};
}

std::pair<std::string, std::string> ParseTextFeature(const std::string& text, const std::string& where) {
  // Splits at the first '=', unlike ParseFeature, because here the text may contain more: "N=a=b"
  // gives "N" the text "a=b".
  const auto eq = text.find('=');
  if (eq == std::string::npos) throw UsageError("bad text feature '" + text + "' in " + where + " (NAME=TEXT)");
  const std::string name = Trim(text.substr(0, eq));
  if (name.empty()) throw UsageError("bad text feature '" + text + "' in " + where + ": empty name");
  if (name.size() > 255) throw UsageError("feature name too long in " + where);
  // Only the name is trimmed; blanks in the text belong to it.
  std::string value = text.substr(eq + 1);
  if (value.size() > kTextFeatureMax)
    throw UsageError("text of feature '" + name + "' in " + where + " is longer than " +
                     std::to_string(kTextFeatureMax) + " characters");
  return {name, value};
}

void ReadFeaturesFile(const std::string& path, Options& o) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) throw UsageError("features file '" + path + "' is a directory");
  std::ifstream in(path);
  if (!in) throw UsageError("cannot read features file '" + path + "'");
  std::string line;
  unsigned number = 0;
  while (std::getline(in, line)) {
    ++number;
    const std::string t = Trim(line);
    // Tested on the trimmed line, so an indented '#' also starts a comment and a line holding just
    // a carriage return counts as blank.
    if (t.empty() || t[0] == '#') continue;
    // Gives errors the form file:line; number also counts the skipped lines, so it agrees with an
    // editor.
    const std::string where = path + ":" + std::to_string(number);
    const auto eq = t.find('=');
    const std::string value = eq == std::string::npos ? "" : Trim(t.substr(eq + 1));
    // The opening quote alone decides between text and number. A line without '=' lands here too,
    // and ParseFeature refuses it.
    if (value.empty() || value[0] != '"') {
      o.features.push_back(ParseFeature(t, where));
      continue;
    }
    // A lone quote is both first and last character, so the size test is what refuses it; it also
    // keeps size() - 2 below from wrapping.
    if (value.size() < 2 || value.back() != '"')
      throw UsageError("bad feature '" + t + "' in " + where + ": the text has no closing '\"'");
    // Puts the line together again without the quotes, so ParseTextFeature can check it as it does
    // the option. Blanks inside the quotes survive, and quotes within the text are kept as they
    // are.
    o.textFeatures.push_back(ParseTextFeature(t.substr(0, eq) + "=" + value.substr(1, value.size() - 2), where));
  }
}

// The kind word fixes how many fields follow, and each is read by its position: "flip:2:10:3:7:15"
// is socket 2, block 10, page 3, unit 7, bit 15. Every branch calls need before it indexes p,
// which keeps those accesses in bounds.
Fault ParseFault(const std::string& text) {
  const auto p = Split(text, ':');
  const std::string what = "--fault '" + text + "'";
  auto need = [&](size_t n) {
    // p includes the kind word but the message counts only what follows it: "erase:1" is told that
    // 2 fields are expected.
    if (p.size() != n) throw UsageError("bad " + what + ": expected " + std::to_string(n - 1) + " fields");
  };
  Fault f;
  if (p.empty()) throw UsageError("bad " + what);
  const std::string& kind = p[0];
  if (kind == "prog") {
    need(4);
    f.kind = Fault::Kind::Prog;
    f.page = Number(p[3], what);
  } else if (kind == "erase") {
    need(3);
    f.kind = Fault::Kind::Erase;
  } else if (kind == "flip") {
    need(6);
    f.kind = Fault::Kind::Flip;
    f.page = Number(p[3], what);
    f.unit = Number(p[4], what);
    f.bit = Number(p[5], what);
    // The bit limit follows from the 16-bit unit and can be tested here; block, page and unit are
    // left to CheckFaults, which knows the geometry.
    if (f.bit > 15) throw UsageError("bad " + what + ": BIT is 0 to 15");
  } else if (kind == "busy" || kind == "empty") {
    need(2);
    f.kind = kind == "busy" ? Fault::Kind::Busy : Fault::Kind::Empty;
  } else if (kind == "id") {
    need(4);
    f.kind = Fault::Kind::Id;
    const uint32_t maker = Number(p[2], what);
    const uint32_t device = Number(p[3], what);
    // Must come before the casts, which would cut 0x10000 down to 0.
    if (maker > 0xFFFF || device > 0xFFFF) throw UsageError("bad " + what + ": IDs are 16-bit");
    f.maker = static_cast<uint16_t>(maker);
    f.device = static_cast<uint16_t>(device);
  } else {
    throw UsageError("unknown fault kind '" + kind + "' in " + what + " (prog, erase, flip, busy, id, empty)");
  }
  // Shared by all kinds: a kind that got this far has at least two parts.
  f.skt = Socket(p[1], what);
  // Only these kinds have a block as third part. For id that part is the maker, and busy and empty
  // have none.
  if (f.kind == Fault::Kind::Prog || f.kind == Fault::Kind::Erase || f.kind == Fault::Kind::Flip)
    f.block = Number(p[2], what);
  return f;
}

std::pair<int, std::vector<uint32_t>> ParseBad(const std::string& text) {
  // "2:5,17" gives socket 2 with blocks 5 and 17, in the order written; sorting and merging are
  // left to ParseOptions.
  const auto colon = text.find(':');
  const std::string what = "--bad '" + text + "'";
  if (colon == std::string::npos) throw UsageError("bad " + what + " (SKT:BLOCK[,BLOCK...])");
  const int skt = Socket(text.substr(0, colon), what);
  std::vector<uint32_t> blocks;
  for (const auto& b : Split(text.substr(colon + 1), ',')) blocks.push_back(Number(b, what));
  // Catches "2:", where Split returns nothing. "2:5," fails earlier, when Number gets the empty
  // last part.
  if (blocks.empty()) throw UsageError("bad " + what + ": no block");
  return {skt, blocks};
}

std::optional<Options> ParseOptions(int argc, const char* const* argv) {
  CLI::App app{
      "Runs the NAND load module on four simulated sockets, numbered 1 to 4 as the\n"
      "module's messages show them (Skt4 is DUT index 0).\n"
      "OPs run in the order given inside one power cycle and stop at the first one that\n"
      "does not return 0; id returns 0 when the sockets answered, else 101. Program,\n"
      "verify and read page the user range (default: the image's blocks) through a\n"
      "16-block window; past the end of the image the window holds erased pages. read\n"
      "writes each block of the user range, as read from --read-skt, to --read-out at\n"
      "its offset from FIRST (an image of the range).\n"
      "With no OP and no --image a built-in demo runs: a 16-block image, the Skip scheme,\n"
      "a few factory bad blocks per socket, erase blank program verify.\n"
      "Device directories hold skt<N>/block-<BBBB>.bin for every block that is not\n"
      "erased (64 pages of 4224 bytes, 16-bit units upper byte first).\n"
      "The user range is the blocks of --range as the module's block flags leave it:\n"
      "a block the module flags for programming (a table block past the image, say) is\n"
      "programmed, verified and read as well, with erased pages past the image's end.\n"
      "Outputs are checked before power-up: none may be the image or a features file,\n"
      "and each must be writable. Features the module never read are named at the end.\n"
      "Exit status: 0 every operation returned 0 and no populated socket failed;\n"
      "else the result of the first operation that did not return 0 (1 to 99);\n"
      "100 the module raised an error; 101 every operation returned 0 but a populated\n"
      "socket failed (id: a socket did not answer); 102 nandhost or the stand-in failed;\n"
      "103 the image was refused: with program, it holds data (anything but 0xFF) in a\n"
      "block of the user range at or past the count of blocks the scheme programs (the\n"
      "scheme's answer after power-up); nothing is erased or programmed and no output\n"
      "is written; 2 bad usage.",
      "nandhost"};
  Options o;
  // Held as text until the parse is over, so that the functions above do the converting and word
  // the errors.
  std::vector<std::string> ops, features, featureFiles, bad, faults;
  std::vector<std::string> textFeatures;
  std::string sockets, fpga, range, scheme, readSkt, hostOp, stopAt, badMarks;

  app.add_option("OP", ops, "id, erase, blank, program, verify, read");
  app.add_option("--image", o.image, "image file: pages of 4224 bytes (main then spare)");
  // Each --feature takes exactly one value, so in "--feature A=1 erase" the word erase remains an
  // operation. TakeAll keeps the values of every repeat; the other repeatable options are set up
  // the same way.
  app.add_option("--feature", features, "special feature NAME=VALUE (decimal or 0x hex); repeatable")
      ->expected(1)
      ->allow_extra_args(false)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  app.add_option("--text-feature", textFeatures, "text special feature NAME=TEXT (read by SFTextGet); repeatable")
      ->expected(1)
      ->allow_extra_args(false)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  app.add_option("--features", featureFiles, "file of NAME=VALUE lines (NAME=\"TEXT\" a text feature)")
      ->expected(1)
      ->allow_extra_args(false)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  app.add_option("--scheme", scheme, "bad-block scheme ID, decimal or 0x hex (\"Bad block handling type\"; default 1)");
  app.add_option("--sockets", sockets, "populated sockets, e.g. 1,2,3,4");
  app.add_option("--bad", bad, "factory bad blocks SKT:BLOCK[,BLOCK...]; repeatable")
      ->expected(1)
      ->allow_extra_args(false)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  app.add_option("--fault", faults,
                 "prog:SKT:BLOCK:PAGE, erase:SKT:BLOCK, flip:SKT:BLOCK:PAGE:UNIT:BIT, busy:SKT, "
                 "id:SKT:MAKER:DEVICE, empty:SKT; repeatable (a flip is made after program)")
      ->expected(1)
      ->allow_extra_args(false)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  app.add_option("--bad-marks", badMarks,
                 "spare: a factory bad block's mark pages have their whole spare area 0, as parts ship "
                 "them (default); unit: only the spare unit the device names");
  app.add_option("--fpga", fpga, "standard or accel[:REV] (default accel:6)");
  app.add_option("--range", range, "user block range FIRST-LAST (default: the image's blocks)");
  app.add_option("--read-skt", readSkt, "socket that read reads");
  app.add_option("--read-out", o.readOut, "file that read writes");
  app.add_option("--devices", o.devices, "device directory: loaded before, saved after");
  app.add_option("--dump", o.dump, "directory the devices are saved to after the run");
  app.add_option("--report", o.report, "JSON report file");
  app.add_option("--log", o.log, "event log file");
  app.add_option("--host-op", hostOp, "host operation code, the first word of the host's option record (default 0)");
  app.add_option("--stop-at", stopAt, "the host asks the module to stop once it reaches this block");
  app.add_flag("--list-schemes", o.listSchemes, "list every registered scheme ID with its name and exit");
  app.add_flag("--debug", o.debug, "module debug output to stderr");
  app.add_flag("--quiet", o.quiet, "no progress lines or summary");

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    // CallForHelp is itself a kind of ParseError, so its handler has to come first; otherwise
    // --help would end as a usage error.
    std::cout << app.help();
    return std::nullopt;
  } catch (const CLI::ParseError& e) {
    throw UsageError(e.what());
  }

  for (const auto& op : ops) o.ops.push_back(ParseOp(op));
  o.featureFiles = featureFiles;
  // Files go in before the options given on the command line, whatever order the user typed them
  // in, because the later entry of a name wins.
  for (const auto& file : featureFiles) ReadFeaturesFile(file, o);
  for (const auto& f : features) o.features.push_back(ParseFeature(f, "--feature"));
  for (const auto& f : textFeatures) o.textFeatures.push_back(ParseTextFeature(f, "--text-feature"));
  // count asks whether the option was given, not whether its text is empty, so an empty value
  // reaches Number and is refused instead of passing for an absent option.
  if (app.count("--scheme")) o.scheme = Number(scheme, "--scheme");
  if (app.count("--host-op")) o.hostOp = Number(hostOp, "--host-op");
  if (app.count("--stop-at")) o.stopAt = Number(stopAt, "--stop-at");
  if (app.count("--bad-marks")) {
    if (badMarks == "spare") o.badMarks = Options::BadMarks::Spare;
    else if (badMarks == "unit") o.badMarks = Options::BadMarks::Unit;
    else throw UsageError("bad --bad-marks '" + badMarks + "' (spare or unit)");
  }
  if (app.count("--sockets")) {
    // The list starts out as all four sockets, so without this the user's choice could not leave
    // one out.
    o.sockets.clear();
    auto parts = Split(sockets, ',');
    // An empty text has no parts; the empty one added here makes Socket throw, so a run cannot end
    // up with no sockets.
    if (parts.empty()) parts.emplace_back();
    for (const auto& s : parts) {
      const int skt = Socket(s, "--sockets");
      // Drops repeats: "4,1,4" ends as 1, 4 after the sort.
      if (std::find(o.sockets.begin(), o.sockets.end(), skt) == o.sockets.end()) o.sockets.push_back(skt);
    }
    std::sort(o.sockets.begin(), o.sockets.end());
  }
  for (const auto& b : bad) {
    auto [skt, blocks] = ParseBad(b);
    // Repeated --bad options for one socket add up: "2:9,5" and then "2:5" give 5, 9. The sort
    // must precede unique, which only removes equal neighbours.
    auto& list = o.bad[skt];
    list.insert(list.end(), blocks.begin(), blocks.end());
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
  }
  for (const auto& f : faults) o.faults.push_back(ParseFault(f));
  if (app.count("--fpga")) {
    if (fpga == "standard") {
      o.accelerated = false;
    } else if (fpga == "accel") {
      // Without a revision the default from Options, 6, stays in place.
      o.accelerated = true;
    } else if (fpga.rfind("accel:", 0) == 0) {
      const auto rev = ParseNumber(fpga.substr(6));
      // "accel:" with nothing after it has no number and is refused here as well.
      if (!rev || *rev < 3 || *rev > 6) throw UsageError("bad --fpga '" + fpga + "': revision 3 to 6");
      o.fpgaRevision = *rev;
    } else {
      throw UsageError("bad --fpga '" + fpga + "' (standard or accel[:REV])");
    }
  }
  if (app.count("--range")) o.range = ParseRange(range);
  if (app.count("--read-skt")) o.readSkt = Socket(readSkt, "--read-skt");

  // Listing needs neither operations nor an image, so it leaves before the checks that ask for
  // them; malformed values have been refused by now all the same.
  if (o.listSchemes) return o;
  // Must be set before the next check, which lets an empty operation list through only for the
  // demo. With --image but no operation it is an error.
  o.demo = o.ops.empty() && o.image.empty();
  if (o.ops.empty() && !o.demo) throw UsageError("no operation given (id, erase, blank, program, verify, read)");
  // In the demo ops is still empty at this point, so neither this test nor the one for read
  // applies to it.
  const bool wantsImage = std::count(o.ops.begin(), o.ops.end(), Op::Program) ||
                          std::count(o.ops.begin(), o.ops.end(), Op::Verify);
  if (wantsImage && o.image.empty()) throw UsageError("program and verify need --image");
  if (std::count(o.ops.begin(), o.ops.end(), Op::Read)) {
    if (o.readOut.empty()) throw UsageError("read needs --read-out FILE");
    if (!o.readSkt) throw UsageError("read needs --read-skt N");
  }
  return o;
}

}  // namespace nandhost
