// nandhost for scripts: exit statuses for every outcome, outputs that can
// never touch the inputs, the host options that steer the module, text
// features and features the module never read.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>

#include "tests/nandhost/nandhost_child.h"

namespace {

using nandhost_test::ReadFile;
using nandhost_test::RunNandhost;
using nandhost_test::Socket;
using nandhost_test::TempDir;
using nandhost_test::TestImage;
using json = nlohmann::json;

// Puts the controller choice in front of a test's own arguments. The list is taken by value, so
// the caller's copy is left as it was, and the operations keep their place and order behind the
// options.
std::vector<std::string> Args(std::vector<std::string> args) {
  args.insert(args.begin(), {"--fpga", "standard"});
  return args;
}

// Pairs each cause with its exit status: 101 for failed sockets, 1 for a stop the host asked for,
// 100 for an error raised by the module, 102 for an output that cannot be written, 2 for bad
// usage. Statuses 0 and 103 have their cases in later tests.
TEST(NandhostStatus, EachOutcomeHasItsOwnStatus) {
  TempDir dir;
  nandhost_test::WriteFile(dir.File("img"), TestImage(3, 1));
  const std::string img = dir.File("img");
  const struct {
    const char* name;
    std::vector<std::string> args;
    int status;
    // Matched as a substring, so a row may give just the stable start of a message: the one with
    // "BBSchemeRegistry.cpp line " stops before the number, which moves whenever that source is
    // edited.
    const char* says;  // on stderr
  } cases[] = {
      {"every socket empty",
       {"--fault", "empty:1", "--fault", "empty:2", "--fault", "empty:3", "--fault", "empty:4", "id"},
       101,
       "failed sockets: Skt1 (power-up), Skt2 (power-up), Skt3 (power-up), Skt4 (power-up)"},
      {"every socket another device",
       {"--fault", "id:1:0xEC:0x11", "--fault", "id:2:0xEC:0x11", "--fault", "id:3:0xEC:0x11", "--fault",
        "id:4:0xEC:0x11", "id"},
       101,
       "failed sockets: Skt1 (power-up)"},
      {"one socket fails its erase", {"--range", "0-1", "--fault", "erase:3:0", "erase"}, 101,
       "failed sockets: Skt3 (erase)"},
      {"the host asks to stop at block 1", {"--image", img, "--stop-at", "1", "program"}, 1, ""},
      {"read of a failed socket", {"--fault", "empty:2", "--read-skt", "2", "--read-out", dir.File("out"), "read"},
       101, "read: Skt2 has failed; nothing was read"},
      {"the module raises", {"--scheme", "250", "erase"}, 100,
       "the module raised error 553 (BBSchemeRegistry.cpp line "},
      {"the read-back cannot be written", {"--image", img, "--read-skt", "1", "--read-out", "/dev/full", "read"}, 102,
       "internal failure: cannot write '/dev/full'"},
      {"bad usage", {"--stop-at", "2048", "erase"}, 2, "--stop-at 2048 is beyond the device"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto run = RunNandhost(Args(c.args));
    // EXPECT, not ASSERT, so one wrong status does not hide the results of the remaining rows.
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
  }
}

// The summary on stdout labels each selected socket by how far it got: ok, failed in a named
// operation, not run, or stopped.
TEST(NandhostStatus, SummaryNamesFailedAndUnreachedSockets) {
  // The fault hits socket 3 only. Socket 1 must still be reported as ok although the run as a
  // whole ends with 101.
  auto run = RunNandhost(Args({"--range", "0-1", "--fault", "erase:3:0", "--sockets", "1,3", "erase", "blank"}));
  EXPECT_EQ(run.status, 101) << run.err;
  EXPECT_NE(run.out.find("Skt1 ok, bad blocks: none"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Skt3 FAILED in erase, bad blocks: none"), std::string::npos) << run.out;

  // The raise comes before any operation: no socket is "ok".
  run = RunNandhost(Args({"--scheme", "250", "--sockets", "2", "erase"}));
  EXPECT_EQ(run.status, 100);
  EXPECT_NE(run.out.find("Skt2 not run,"), std::string::npos) << run.out;
  // The message gives the scheme in hex: 250 is 0xFA.
  EXPECT_NE(run.err.find("Unsupported Bad block handling type ID=0xFA"), std::string::npos) << run.err;

  // A stop request ends the run early: the sockets are not "ok" either.
  TempDir dir;
  nandhost_test::WriteFile(dir.File("img"), TestImage(2, 1));
  // Two image blocks with a stop at block 1: block 0 is programmed, block 1 is not, and verify is
  // requested but must never start.
  run = RunNandhost(Args({"--image", dir.File("img"), "--stop-at", "1", "--sockets", "4", "--dump", dir.File("d"),
                          "program", "verify"}));
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.out.find("program: 1\n"), std::string::npos) << run.out;
  // Without a result line for verify, the run must have ended after program.
  EXPECT_EQ(run.out.find("verify:"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Skt4 stopped,"), std::string::npos) << run.out;
  // The dump is written even after a stop and shows how far programming got: a file for block 0,
  // none for block 1.
  EXPECT_TRUE(std::filesystem::exists(dir.File("d/skt4/block-0000.bin")));
  EXPECT_FALSE(std::filesystem::exists(dir.File("d/skt4/block-0001.bin")));
}

// Refused before power-up: the image and the features file stay as they
// were, whatever output names them.
// Every block file under a devices directory, by path.
std::map<std::string, std::string> DeviceFiles(const std::string& dir) {
  // Holds full contents keyed by path, so comparing two snapshots with == reveals a changed, added
  // or removed file. The map sorts its keys, which makes the result independent of the order the
  // directory is walked in.
  std::map<std::string, std::string> files;
  // The directory must exist: this iterator throws if it cannot open it.
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
    if (e.is_regular_file()) files[e.path().string()] = ReadFile(e.path().string());
  return files;
}

// Skip with 2,045 bad blocks allowed programs 3 blocks of a 5-block image:
// data in blocks 3 or 4 is refused after power-up, before the erase, and
// the chips keep what they held; erased blocks there are no data.
TEST(NandhostStatus, AnImageWithDataPastTheSchemesProgramCountIsRefused) {
  TempDir dir;
  const std::string devices = dir.File("dev");
  nandhost_test::WriteFile(dir.File("old"), TestImage(2, 7));
  // Gives the chips known contents first, so that a refused run that erased or programmed anyway
  // would show.
  ASSERT_EQ(RunNandhost(Args({"--quiet", "--image", dir.File("old"), "--devices", devices, "program"})).status, 0);
  const auto before = DeviceFiles(devices);
  // Two empty snapshots would compare equal and prove nothing.
  ASSERT_FALSE(before.empty());

  const std::vector<unsigned char> full = TestImage(5, 1);
  std::vector<unsigned char> tailErased = full;
  // 0xFF is what erased flash reads, so blocks 3 and 4 now count as holding no data.
  std::fill(tailErased.begin() + 3 * nandhost_test::kBlockBytes, tailErased.end(), 0xFF);
  // Copied after the fill, so a single byte at the very end of block 4 is its only data past block
  // 2. It lies in the spare area, which shows that spare bytes count as data too.
  std::vector<unsigned char> lastBlockData = tailErased;
  lastBlockData[lastBlockData.size() - 1] = 0x00;
  // The device has 2048 blocks, so allowing 2045 bad ones leaves 3 to program. The refusal names
  // the first block with data past that count: 3 for the full image, 4 for the single byte. The
  // accepted image must stay last, since its run changes the chips and writes a report, and the
  // refused rows check that neither has happened.
  const struct {
    const char* name;
    // A reference to one of the vectors above, which therefore have to outlive the table.
    const std::vector<unsigned char>& image;
    int status;
    const char* says;
  } cases[] = {
      {"data from block 3", full, 103,
       "nandhost: the image's 5 blocks hold data in block 3, but scheme 1 programs 3 blocks"},
      {"one byte in the last spare area", lastBlockData, 103,
       "nandhost: the image's 5 blocks hold data in block 4, but scheme 1 programs 3 blocks"},
      {"blocks 3 and 4 erased", tailErased, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    nandhost_test::WriteFile(dir.File("img"), c.image);
    const auto run = RunNandhost(Args({"--quiet", "--feature", "BB: max allowed=2045", "--image", dir.File("img"),
                                       "--devices", devices, "--report", dir.File("report.json"), "erase", "program",
                                       "verify"}));
    EXPECT_EQ(run.status, c.status) << run.err;
    if (c.status == 0) {
      // Erased blocks past the count must not even bring a warning.
      EXPECT_EQ(run.err, "");
      continue;
    }
    // Position 0: the refusal must be the first thing on stderr. The next check makes it the only
    // line.
    EXPECT_EQ(run.err.find(c.says), 0u) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_EQ(DeviceFiles(devices), before);
    // A refused run leaves no report either, so a script has to go by the status.
    EXPECT_FALSE(std::filesystem::exists(dir.File("report.json")));
  }
  // The accepted image is programmed up to the count.
  EXPECT_EQ(ReadFile(devices + "/skt1/block-0002.bin"), nandhost_test::ImageBlock(tailErased, 2));
}

// Each row adds one bad output option to an otherwise valid command. The run must end with status
// 2, print nothing on stdout and leave both input files byte for byte as they were.
TEST(NandhostOutputs, NoOutputCanBeAnInputOrUnwritable) {
  TempDir dir;
  const auto image = TestImage(1, 2);
  nandhost_test::WriteFile(dir.File("img"), image);
  const std::string features = "Verify Level=1\n";
  nandhost_test::WriteFile(dir.File("f.txt"), std::vector<unsigned char>(features.begin(), features.end()));
  std::filesystem::create_directories(dir.File("sub"));
  std::filesystem::create_directories(dir.File("dev"));
  // A plain file where socket 2's directory would have to be, for the last row.
  nandhost_test::WriteFile(dir.File("dev/skt2"), {});
  const std::string img = dir.File("img");
  // The same file under another spelling, so comparing path text alone would miss it. The path
  // resolves only because "sub" was created above; that directory also serves the row that names a
  // directory as the report.
  const std::string alias = dir.File("sub/../img");
  const struct {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{"--read-out", img, "--read-skt", "1", "read"}, "--read-out '" },
      {{"--read-out", alias, "--read-skt", "1", "read"}, "is the image"},
      {{"--report", img, "verify"}, "--report '"},
      {{"--log", dir.File("f.txt"), "verify"}, "is the features file"},
      {{"--dump", img, "verify"}, "--dump '"},
      {{"--devices", alias, "verify"}, "is the image"},
      {{"--report", dir.File("sub"), "verify"}, "is a directory"},
      {{"--log", dir.File("none/log.txt"), "verify"}, "cannot write"},
      {{"--devices", dir.File("dev"), "verify"}, "socket directory"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"--image", img, "--features", dir.File("f.txt")};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto run = RunNandhost(Args(args));
    EXPECT_EQ(run.status, 2) << c.args[0] << ": " << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << c.args[0] << ": " << run.err;
    EXPECT_EQ(run.out, "") << c.args[0];
    // Read again after every row, so damage is reported with the option that caused it.
    EXPECT_TRUE(ReadFile(img) == std::string(image.begin(), image.end())) << c.args[0];
    EXPECT_EQ(ReadFile(dir.File("f.txt")), features) << c.args[0];
  }
}

// Saving after the run fails: one block file of socket 1 (a directory
// stands in its way), or the event log. Every other socket is still
// saved, and the report, written last, names the failure.
TEST(NandhostOutputs, ASaveThatFailsAfterTheRunIsInTheReportAndTheRestIsSaved) {
  TempDir dir;
  nandhost_test::WriteFile(dir.File("img"), TestImage(1, 3));
  // The directory has a child because an empty one could be removed or replaced by a rename; with
  // something inside, both fail.
  std::filesystem::create_directories(dir.File("blocked/skt1/block-0000.bin/in-the-way"));
  const struct {
    const char* dump;
    const char* log;
    const char* names;
    // First socket whose block file must exist: 2 where socket 1's file is blocked, 1 where only
    // the log fails.
    int firstSaved;
  } cases[] = {{"blocked", "", "block-0000.bin", 2}, {"clear", "/dev/full", "/dev/full", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.names);
    std::vector<std::string> args = {"--image", dir.File("img"), "--dump", dir.File(c.dump), "--report",
                                     dir.File("r.json"), "--quiet", "program"};
    // Lands after "program": options are accepted behind the operations as well.
    if (*c.log != '\0') args.insert(args.end(), {"--log", c.log});
    const auto run = RunNandhost(Args(args));
    EXPECT_EQ(run.status, 102) << run.err;
    const json r = json::parse(ReadFile(dir.File("r.json")));
    // Must stop the test here: converting a json value that is not a string, such as null, to
    // std::string throws.
    ASSERT_TRUE(r["tool_failure"].is_string()) << r["tool_failure"];
    const std::string failure = r["tool_failure"];
    EXPECT_NE(failure.find(c.names), std::string::npos) << failure;
    // The report and stderr have to carry the same text, so a script can use either.
    EXPECT_NE(run.err.find(failure), std::string::npos) << run.err;
    for (int skt = c.firstSaved; skt <= 4; ++skt)
      EXPECT_TRUE(std::filesystem::exists(dir.File(std::string(c.dump) + "/skt" + std::to_string(skt) +
                                                   "/block-0000.bin")))
          << skt;
  }
}

// A device file must be a regular file: a FIFO would block the run.
TEST(NandhostOutputs, ADeviceFileThatIsNotARegularFileIsAUsageError) {
  TempDir dir;
  nandhost_test::WriteFile(dir.File("img"), TestImage(1, 3));
  std::filesystem::create_directories(dir.File("dev/skt2"));
  // mkfifo does not create parent directories, hence the call before it. Block 1 lies past the
  // one-block image, and its file must be refused all the same.
  ASSERT_EQ(mkfifo(dir.File("dev/skt2/block-0001.bin").c_str(), 0600), 0);
  const auto run = RunNandhost(Args({"--image", dir.File("img"), "--devices", dir.File("dev"), "--quiet", "verify"}));
  EXPECT_EQ(run.status, 2) << run.err;
  EXPECT_NE(run.err.find("is not a regular file"), std::string::npos) << run.err;
}

// Mode5's table page is logical block 2008. The module verifies it unless
// the host runs operation 13, which verifies the read range only: a bit
// flipped in socket 1's table fails that socket, or passes unseen.
TEST(NandhostHostOptions, OperationCodeReachesTheModule) {
  TempDir dir;
  nandhost_test::WriteFile(dir.File("img"), TestImage(1, 3));
  // The two runs differ only in the host's operation code, so a different outcome shows that the
  // code reached the module.
  for (const char* op : {"0", "13"}) {
    SCOPED_TRACE(op);
    const auto run = RunNandhost(Args({"--image", dir.File("img"), "--scheme", "72", "--fault", "flip:1:0:3:7:0",
                                       "--host-op", op, "--report", dir.File("r.json"), "--quiet", "program",
                                       "verify"}));
    const json r = json::parse(ReadFile(dir.File("r.json")));
    const bool verifiesTable = std::string(op) == "0";
    EXPECT_EQ(run.status, verifiesTable ? 101 : 0) << run.err;
    EXPECT_EQ(Socket(r, 1)["failed"], verifiesTable);
    // Socket 2 has no flipped bit and is the control: it has to pass under both codes.
    EXPECT_EQ(Socket(r, 2)["failed"], false);
  }
}

// Uses a scheme that logs the text feature it received, so the log shows which value arrived. Each
// run also passes "Verfy Level", a name the module does not read, and must be warned about that
// one alone.
TEST(NandhostFeatures, TextFeaturesReachTheSchemeAndUnreadOnesAreNamed) {
  TempDir dir;
  // The spaces around the equals sign and the quotes belong to the file's syntax: the scheme must
  // log the bare words.
  const std::string file = "Probe Text = \"from the file\"\nSkip Free Pages=1\n";
  nandhost_test::WriteFile(dir.File("f.txt"), std::vector<unsigned char>(file.begin(), file.end()));
  const std::string scheme = std::to_string(nandhost_test::kTextProbeScheme);
  // In the second row the command line wins over the file, and everything after the first equals
  // sign is kept: "Probe Text= a=b " gives " a=b " with both spaces. Without either source the
  // scheme logs "none".
  const struct {
    std::vector<std::string> args;
    const char* logged;
  } cases[] = {
      {{"--features", dir.File("f.txt")}, "probe text: from the file"},
      {{"--features", dir.File("f.txt"), "--text-feature", "Probe Text= a=b "}, "probe text:  a=b "},
      {{}, "probe text: none"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"--scheme", scheme, "--sockets", "4", "--range", "0-0", "--log",
                                     dir.File("log"), "--quiet", "--feature", "Verfy Level=3"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back("erase");
    const auto run = RunNandhost(Args(args));
    EXPECT_EQ(run.status, 0) << run.err;
    // The added newline pins the end of the logged line, so a lost trailing space or extra text
    // after the value fails.
    EXPECT_NE(ReadFile(dir.File("log")).find(std::string(c.logged) + "\n"), std::string::npos) << c.logged;
    // One warning line, naming only the feature no one asked for.
    EXPECT_EQ(run.err, "nandhost: warning: the module never read feature \"Verfy Level\"\n");
  }
}

TEST(NandhostSchemes, ListNamesEveryRegisteredIdInOrder) {
  const auto run = RunNandhost({"--list-schemes"});
  EXPECT_EQ(run.status, 0);
  // rfind with position 0 looks at the start only, so this requires the list to begin with these
  // two lines.
  EXPECT_EQ(run.out.rfind("0\tNone\n1\tSkip Bad Blocks\n", 0), 0u) << run.out;
  // The newlines on both sides make each entry match a complete line. The spelling "Specail" is
  // the one nandhost prints and has to stay in step with it.
  for (const char* line : {"\n60\tSkip with Specail Bad Block Mark\n", "\n72\tTechsonic Mode5 style\n",
                           "\n146\tEMP File System for SDKR2A\n"})
    EXPECT_NE(run.out.find(line), std::string::npos) << line;
  // Tells numeric order from text order, which would put "146" before "72".
  EXPECT_LT(run.out.find("\n72\t"), run.out.find("\n146\t"));
}

}  // namespace
