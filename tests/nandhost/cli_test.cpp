// nandhost as a program: exit statuses and the one-line errors of runs
// that stop before the module is loaded.

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/nandhost/nandhost_child.h"

namespace {

using nandhost_test::RunNandhost;
using nandhost_test::TempDir;

// Each case is one faulty command line run in a child process. The checks together fix the
// contract a calling script can rely on: status 2, the cause named on stderr, and nothing else
// printed there. The expectations do not abort, so one failing case still lets the rest run.
TEST(NandhostCli, UsageProblemsExitWith2AndOneLine) {
  TempDir dir;
  nandhost_test::WriteFile(dir.File("empty.bin"), {});
  // A readable image that is not empty, so the range case can fail only on its range: blocks run
  // from 0 to 2047 and 0-2048 asks for one more. Being a plain file, it also serves as the
  // --devices path that is not a directory.
  nandhost_test::WriteFile(dir.File("page.bin"), std::vector<unsigned char>(4224, 0));
  const struct {
    std::vector<std::string> args;
    // A fragment of the message, not all of it, so wording around it may change freely.
    std::string says;
  } cases[] = {
      {{"melt"}, "unknown operation 'melt'"},
      {{"--no-such-option"}, "--no-such-option"},
      {{"--image", dir.File("empty.bin"), "program"}, "is empty"},
      {{"--image", dir.File("missing.bin"), "program"}, "cannot read image"},
      {{"--image", dir.File("page.bin"), "--range", "0-2048", "program"}, "beyond the device"},
      {{"--sockets", "1,2", "--fault", "empty:3", "erase"}, "not populated"},
      {{"--sockets", "1,2", "read", "--read-skt", "4", "--read-out", dir.File("o")}, "not a populated socket"},
      {{"--fault", "prog:1:5000:0", "erase"}, "beyond the device"},
      {{"read", "--read-skt", "1", "--read-out", dir.File("no/such/dir/out")}, "cannot write"},
      {{"--devices", dir.File("page.bin"), "erase"}, "is not a directory"},
      {{"--image", dir.Path(), "program"}, "image '" + dir.Path() + "' is a directory"},
      {{"--features", dir.Path(), "erase"}, "features file '" + dir.Path() + "' is a directory"},
      {{"--scheme", "", "erase"}, "bad number '' in --scheme"},
  };
  for (const auto& c : cases) {
    const auto run = RunNandhost(c.args);
    EXPECT_EQ(run.status, 2) << c.args[0] << ": " << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << c.args[0] << ": " << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    // Searching backwards from position 0 can match only at the very start, so this is a
    // starts-with test.
    EXPECT_EQ(run.err.rfind("nandhost: ", 0), 0u) << run.err;
  }
}

TEST(NandhostCli, HelpNamesEveryOptionAndExits0) {
  const auto run = RunNandhost({"--help"});
  EXPECT_EQ(run.status, 0);
  // The list is kept by hand: an option added to the program is covered only once it is added here
  // too.
  for (const char* option : {"--image", "--feature", "--features", "--scheme", "--sockets", "--bad", "--fault", "--fpga",
                             "--range", "--read-skt", "--read-out", "--devices", "--dump", "--report", "--log", "--debug",
                             "--quiet", "--text-feature", "--bad-marks", "--host-op", "--stop-at", "--list-schemes"})
    EXPECT_NE(run.out.find(option), std::string::npos) << option;
}

}  // namespace
