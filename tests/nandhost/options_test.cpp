// nandhost's command line: what it accepts and the one-line errors it gives.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "options.h"
#include "report.h"
#include "tests/nandhost/nandhost_child.h"

namespace nandhost {
namespace {

// args is a by-value copy that outlives the call, so the c_str pointers in argv stay valid while
// ParseOptions reads them. The program name fills argv[0]. An empty result fails the test and
// gives default Options, so the caller's checks still run; a UsageError passes through to the
// caller.
Options Parse(std::vector<std::string> args) {
  std::vector<const char*> argv{"nandhost"};
  for (const auto& a : args) argv.push_back(a.c_str());
  auto o = ParseOptions(static_cast<int>(argv.size()), argv.data());
  EXPECT_TRUE(o.has_value());
  return o.value_or(Options{});
}

// Gives the UsageError's message, or an empty string when the arguments parse. An unexpected
// success therefore also fails a search for message text.
std::string ParseError(std::vector<std::string> args) {
  try {
    Parse(std::move(args));
  } catch (const UsageError& e) {
    return e.what();
  }
  return "";
}

TEST(NandhostOptions, RepeatableOptionsTakeOneValueEach) {
  // Operations stand between the options on purpose: erase and blank must be collected in their
  // order wherever they appear.
  const Options o = Parse({"--bad", "1:3", "--bad", "2:5,4", "--bad", "1:3", "--feature", "Verify Level=0x19",
                           "erase", "--fault", "prog:4:7:2", "blank", "--range", "2-9", "--scheme", "0x58"});
  ASSERT_EQ(o.ops.size(), 2u);
  EXPECT_EQ(o.ops[0], Op::Erase);
  EXPECT_EQ(o.ops[1], Op::Blank);
  // Block 3 of socket 1 is given twice and kept once; the 5,4 of socket 2 comes back in ascending
  // order.
  EXPECT_EQ(o.bad.at(1), (std::vector<uint32_t>{3}));
  EXPECT_EQ(o.bad.at(2), (std::vector<uint32_t>{4, 5}));
  ASSERT_EQ(o.features.size(), 1u);
  EXPECT_EQ(o.features[0].first, "Verify Level");
  // 0x19 is 1 * 16 + 9 = 25, so hex values work inside NAME=VALUE too.
  EXPECT_EQ(o.features[0].second, 25u);
  ASSERT_EQ(o.faults.size(), 1u);
  // The fields of prog:4:7:2 are socket 4, block 7 and page 2.
  EXPECT_EQ(o.faults[0].skt, 4);
  EXPECT_EQ(o.faults[0].block, 7u);
  EXPECT_EQ(o.faults[0].page, 2u);
  EXPECT_EQ(o.range, (std::pair<uint32_t, uint32_t>{2, 9}));
  EXPECT_EQ(o.scheme, 0x58u);
  EXPECT_FALSE(o.demo);
}

TEST(NandhostOptions, FeaturesFileLinesComeBeforeFeatureOptions) {
  nandhost_test::TempDir dir;
  // Covers a comment line, an empty line, blanks around the equals sign and a carriage return
  // before the newline; none of them may end up in a name or value.
  const std::string text = "# settings\n\nVerify Level = 50\r\nSkip Free Pages=0x1\n";
  nandhost_test::WriteFile(dir.File("f.txt"), std::vector<unsigned char>(text.begin(), text.end()));
  // --feature stands before --features here, yet the file's 50 must precede the option's 100 in
  // the list: the order follows the source of a setting, not its place on the command line.
  const Options o = Parse({"--feature", "Verify Level=100", "--features", dir.File("f.txt"), "erase"});
  EXPECT_EQ(o.features, (std::vector<std::pair<std::string, uint32_t>>{
                            {"Verify Level", 50}, {"Skip Free Pages", 1}, {"Verify Level", 100}}));

  // Quoted values are texts, kept as they are inside the quotes; later
  // --text-feature options come after them.
  const std::string texts = "EPIAInf1 = \"Board = A1 \"\nEPIAID=0x10\n";
  nandhost_test::WriteFile(dir.File("t.txt"), std::vector<unsigned char>(texts.begin(), texts.end()));
  // The option's argument is split at its first equals sign only after the name, and its quotes
  // are part of the text: quotes are taken off in a features file but not here.
  const Options t = Parse({"--text-feature", "EPIAInf2=x=\"y\"", "--features", dir.File("t.txt"), "erase"});
  EXPECT_EQ(t.textFeatures, (std::vector<std::pair<std::string, std::string>>{{"EPIAInf1", "Board = A1 "},
                                                                              {"EPIAInf2", "x=\"y\""}}));
  EXPECT_EQ(t.features, (std::vector<std::pair<std::string, uint32_t>>{{"EPIAID", 16}}));

  const std::string bad = "Verify Level=50\nnonsense\n";
  nandhost_test::WriteFile(dir.File("bad.txt"), std::vector<unsigned char>(bad.begin(), bad.end()));
  try {
    Parse({"--features", dir.File("bad.txt"), "erase"});
    // Reached only when Parse did not throw.
    ADD_FAILURE() << "a malformed features file was taken";
  } catch (const UsageError& e) {
    EXPECT_NE(std::string(e.what()).find("bad.txt:2"), std::string::npos) << e.what();
  }
}

// An option such as --quiet does not count as work to do. An image without an operation is no demo
// but an error, which the table of malformed input checks.
TEST(NandhostOptions, NoOperationAndNoImageIsTheDemo) {
  EXPECT_TRUE(Parse({}).demo);
  EXPECT_TRUE(Parse({"--quiet"}).demo);
}

TEST(NandhostOptions, MalformedInputIsOneClearError) {
  // Each entry pairs a command line with a fragment its message must contain, not the full
  // message. Several values sit just past a limit: bit 16 where 15 is the last, 0x100000000 for 32
  // bits, 257 characters where 256 are allowed. The field count of a fault leaves out its kind:
  // flip:1:2:3 has three of five, while flip:1:2:3:4:16 has all five and so gets as far as the
  // check of BIT.
  const struct {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{"frobnicate"}, "unknown operation 'frobnicate'"},
      {{"--bad", "5:1", "erase"}, "bad socket '5'"},
      {{"--bad", "1:x", "erase"}, "bad number 'x'"},
      {{"--bad", "1", "erase"}, "SKT:BLOCK"},
      {{"--fault", "flip:1:2:3", "erase"}, "expected 5 fields"},
      {{"--fault", "flip:1:2:3:4:16", "erase"}, "BIT is 0 to 15"},
      {{"--fault", "melt:1", "erase"}, "unknown fault kind 'melt'"},
      {{"--fault", "id:1:0x1FFFF:0", "erase"}, "16-bit"},
      {{"--feature", "NoValue", "erase"}, "NAME=VALUE"},
      {{"--feature", "X=0x100000000", "erase"}, "bad value"},
      {{"--feature", "=3", "erase"}, "empty name"},
      {{"--range", "9-2", "erase"}, "LAST is below FIRST"},
      {{"--scheme", "Skip", "erase"}, "bad number 'Skip' in --scheme"},
      {{"--range", "3", "erase"}, "FIRST-LAST"},
      {{"--fpga", "accel:7", "erase"}, "revision 3 to 6"},
      {{"--fpga", "fast", "erase"}, "standard or accel"},
      {{"--sockets", "1,0", "erase"}, "bad socket '0'"},
      {{"program"}, "need --image"},
      {{"--image", "x.bin"}, "no operation given"},
      {{"read", "--read-out", "o.bin"}, "--read-skt"},
      {{"--features", "/nonexistent/features.txt", "erase"}, "cannot read features file"},
      {{"--features", "/", "erase"}, "features file '/' is a directory"},
      {{"--text-feature", "NoText", "erase"}, "NAME=TEXT"},
      {{"--text-feature", "EPIAInf1=" + std::string(257, 'x'), "erase"}, "longer than 256 characters"},
      {{"--scheme", "", "erase"}, "bad number '' in --scheme"},
      {{"--sockets", "", "erase"}, "bad socket '' in --sockets (1 to 4)"},
      {{"--read-skt", "0", "erase"}, "bad socket '0' in --read-skt (1 to 4)"},
      {{"--host-op", "x", "erase"}, "bad number 'x' in --host-op"},
      {{"--bad-marks", "all", "erase"}, "spare or unit"},
      {{"--fpga", "", "erase"}, "bad --fpga ''"},
      {{"--range", "", "erase"}, "bad --range ''"},
  };
  for (const auto& c : cases) {
    const std::string error = ParseError(c.args);
    EXPECT_NE(error.find(c.says), std::string::npos) << c.args[0] << ": got '" << error << "'";
    // The message must stay on one line even though it quotes the user's input.
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
}

TEST(NandhostOptions, NumbersAreDecimalOrHexWithin32Bits) {
  EXPECT_EQ(ParseNumber("0"), 0u);
  // Blanks around a number are dropped, but other characters after the digits reject it, as 12abc
  // shows below.
  EXPECT_EQ(ParseNumber(" 42 "), 42u);
  EXPECT_EQ(ParseNumber("0xFFFFFFFF"), 0xFFFFFFFFu);
  // 4294967296 is 2^32, one more than the largest accepted value; it must be refused, not wrapped
  // to 0.
  EXPECT_EQ(ParseNumber("4294967296"), std::nullopt);
  EXPECT_EQ(ParseNumber("0x"), std::nullopt);
  EXPECT_EQ(ParseNumber("-1"), std::nullopt);
  EXPECT_EQ(ParseNumber("12abc"), std::nullopt);
}

TEST(NandhostReport, HasExactlyTheDocumentedKeys) {
  Report r;
  r.schemeId = 1;
  r.schemeName = "Skip Bad Blocks";
  r.operations.push_back({"program", 0});
  // The third value, 20488, is the one that must come out under the address key.
  r.socketFailures.push_back({3, 2, 20488, 192});
  r.eventLog.push_back("line");
  SocketReport s;
  s.skt = 4;
  s.populated = true;
  s.badBlocks = {3, 7};
  s.placement = {{0, 0}, {10, 12}};
  r.sockets.push_back(s);
  // nlohmann::json keeps object keys sorted, so this parse can show which keys exist but not the
  // order in which they were written.
  const auto j = nlohmann::json::parse(ReportJson(r));
  std::vector<std::string> keys;
  for (const auto& [k, v] : j.items()) keys.push_back(k);
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(keys, (std::vector<std::string>{"error", "event_log", "host_violations", "operations", "scheme",
                                            "socket_failures", "sockets", "tool_failure"}));
  std::vector<std::string> socketKeys;
  // ordered_json keeps the order of the text, so the socket keys are compared in the order the
  // report writes them.
  const auto ordered = nlohmann::ordered_json::parse(ReportJson(r));
  for (const auto& [k, v] : ordered["sockets"][0].items()) socketKeys.push_back(k);
  EXPECT_EQ(socketKeys,
            (std::vector<std::string>{"skt", "populated", "failed", "factory_bad", "bad_blocks", "placement"}));
  EXPECT_TRUE(j["error"].is_null());
  EXPECT_TRUE(j["tool_failure"].is_null());
  EXPECT_EQ(j["scheme"]["name"], "Skip Bad Blocks");
  EXPECT_EQ(j["socket_failures"][0]["address"], 20488);
  // JSON object keys are strings, so the placement of logical block 10 is looked up as "10"
  // although the map holds numbers.
  EXPECT_EQ(j["sockets"][0]["placement"]["10"], 12);
  EXPECT_EQ(j["sockets"][0]["bad_blocks"], nlohmann::json::array({3, 7}));

  // The same report is written again with only the error filled in, so the null checked above must
  // turn into an object.
  r.error = RaisedError{553, "Missing parameter: X", "StdNand", 123};
  const auto e = nlohmann::json::parse(ReportJson(r));
  EXPECT_EQ(e["error"]["code"], 553);
  EXPECT_EQ(e["error"]["line"], 123);
  EXPECT_EQ(e["error"]["file"], "StdNand");
}

// The module's bad-block lines: long lists go on in the next lines, only
// the listed blocks of "found(only N listed)" follow, and a line of other
// text ends a list.
TEST(NandhostReport, ModuleBadBlocksComeFromItsEventLogLines) {
  // Socket 4 collects 2 and 9, then 1200 from the next line. Socket 3 is disabled and gets no
  // entry, while socket 2 with no bad blocks gets an empty one. The 77 belongs to other text and
  // must not be added to a socket. Socket 1 reports five blocks but lists two, so 4 and 5 complete
  // its list and the 6 on the following line is not taken.
  const std::vector<std::string> log = {
      "Skt4 bad blocks= < 3> 2, 9,",
      " 1200,",
      "Skt3 bad blocks= <disabled> ",
      "Skt2 bad blocks= < 0>",
      "Block 77 erased",
      "Skt1 bad blocks= < 5> found(only  2 listed) 4, 5,",
      " 6,",
  };
  EXPECT_EQ(ModuleBadBlocks(log),
            (std::map<int, std::vector<uint32_t>>{{1, {4, 5}}, {2, {}}, {4, {2, 9, 1200}}}));
  // A later report of a socket replaces the earlier one.
  EXPECT_EQ(ModuleBadBlocks({"Skt2 bad blocks= < 1> 7,", "Skt2 bad blocks= < 1> 8,"}),
            (std::map<int, std::vector<uint32_t>>{{2, {8}}}));
}

}  // namespace
}  // namespace nandhost
