// Event-log splitting, debug formatting, error raising and leak tracking.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <string>
#include <vector>

#include "LM_Phapi.h"
#include "sim/ose/kernel.h"
#include "tests/support/host_fixture.h"

namespace {

using testsupport::CatchRaise;

class EventLog : public testsupport::HostFixture {};

TEST_F(EventLog, LinesAreSplitAtLineEndsAndCutInto85CharacterPieces) {
  const std::string a85(85, 'a');
  // 200 characters are cut into 85, 85 and 30. Using a different letter for each piece shows that
  // none is lost or repeated at a cut.
  const std::string b200 = std::string(85, 'x') + std::string(85, 'y') + std::string(30, 'z');
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  } cases[] = {
      {b200, {std::string(85, 'x'), std::string(85, 'y'), std::string(30, 'z')}},
      {"one\r\n\r\ntwo", {"one", "two"}},
      {"", {}},
      {"\n\r\n", {}},
      {a85, {a85}},
      {a85 + "b", {a85, "b"}},
      {"first\r\nsecond\n", {"first", "second"}},
      {"left\rright", {"left", "right"}},
      {std::string(90, 'c') + "\n" + "tail", {std::string(85, 'c'), "ccccc", "tail"}},
  };
  // Runs of CR and LF in any mix end a line, and empty lines are dropped. Exactly 85 characters
  // give one piece with no empty one after it. The count restarts at a line end: 90 characters
  // give 85 and 5, and "tail" begins a new line.
  for (const Case& c : cases) {
    host().ClearRecords();
    Post2EvtLog(c.text.c_str());
    EXPECT_EQ(host().EventLog(), c.lines) << "text: " << c.text;
  }
}

TEST_F(EventLog, WithoutHostTableLinesGoToTheDebugOutput) {
  LM_Phapi::LMRegisterAPI(nullptr);
  Post2EvtLog("alpha\nbeta");
  EXPECT_TRUE(host().EventLog().empty());
  // Each piece gets its own line end, which is why one appears after "beta" although the text had
  // none.
  EXPECT_EQ(sim::ose::DebugOutput(), "alpha\nbeta\n");
}

TEST_F(EventLog, VnPrintfGoesToDebugOutputOrEventLogAndIsCut) {
  // Not initialised: the debug output, with its length.
  EXPECT_EQ(vn_printf("n=%d\n", 42), 5);
  EXPECT_EQ(sim::ose::DebugOutput(), "n=42\n");
  EXPECT_FALSE(LM_Phapi::m_initialized);  // vn_printf never initialises

  const std::string longText(1200, 'q');
  sim::ose::DebugClear();
  // The result is the length after the cut, 999, and not the 1200 characters that the full text
  // would need.
  EXPECT_EQ(vn_printf("%s", longText.c_str()), 999);
  EXPECT_EQ(sim::ose::DebugOutput(), std::string(999, 'q'));

  // The feature is read during Initialize, so it has to be set first.
  host().SetFeature("Debug Messages in Eventlog", 1);
  theLM_Phapi.Initialize();
  sim::ose::DebugClear();
  vn_printf("to the log %u\n", 7u);
  // The text passes through the same splitting as other log text, so its line end is gone.
  EXPECT_EQ(host().EventLog(), std::vector<std::string>{"to the log 7"});
  EXPECT_EQ(sim::ose::DebugOutput(), "");
}

TEST_F(EventLog, ErrorsRaiseThroughTheHostOrPrintWithoutIt) {
  testsupport::Raised r = CatchRaise([] { ExcErrorMsg(32, 77, "bbm/Some.cpp", "assert failed: x"); });
  EXPECT_TRUE(r.raised);
  EXPECT_EQ(r.code, 32u);
  EXPECT_EQ(r.line, 77u);
  EXPECT_EQ(r.file, "bbm/Some.cpp");
  EXPECT_EQ(r.text, "assert failed: x");
  // Raising an error initialises the module as a side effect, unlike vn_printf.
  EXPECT_TRUE(LM_Phapi::m_initialized);
  ASSERT_EQ(host().Errors().size(), 1u);
  EXPECT_TRUE(host().Errors()[0].hasText);

  // The reset drops the host table, so the next two errors are printed and the call returns.
  LM_Phapi::ModuleReset();
  sim::ose::DebugClear();
  ExcErrorMsg(39, 12, "devices/x.cpp", "bad thing");
  // Without a text, the colon and the message part are left out of the printed line.
  LM_Phapi::ExceptionThrow(40, 13, "stdnand/y.cpp", nullptr);
  EXPECT_EQ(sim::ose::DebugOutput(),
            "Error at devices/x.cpp line 12: bad thing\n"
            "Error at stdnand/y.cpp line 13\n");
  EXPECT_EQ(host().Errors().size(), 1u);
}

TEST_F(EventLog, SysEvtChkAsksTheHostToStop) {
  host().AbortAfterCalls(2);
  // Two calls may pass before the host asks to stop. The third reports it and is itself counted,
  // hence three queries.
  EXPECT_EQ(SysEvtChk(), 0);
  EXPECT_EQ(SysEvtChk(), 0);
  EXPECT_NE(SysEvtChk(), 0);
  EXPECT_EQ(host().AbortQueries(), 3u);
}

TEST_F(EventLog, LeakTrackingKeepsRecordsInOrder) {
  int a = 0, b = 0, c = 0;
  AddMallocInfo(&a, 10, "first.cpp");
  AddMallocInfo(&b, 20, std::string(150, 'f').c_str());
  AddMallocInfo(&c, 30, "third.cpp");
  // Removing the middle record shows that the remaining two keep the order in which they were
  // added.
  RemoveMallocInfo(&b);
  RemoveMallocInfo(&b);  // no record any more: nothing changes
  sim::ose::DebugClear();
  DumpMallocInfo();
  const std::vector<std::string> lines = sim::ose::DebugLines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "DumpMallocInfo:");
  char expected[128];
  std::snprintf(expected, sizeof expected, "MALLOC: p=0x%" PRIXPTR ", first.cpp line 10",
                reinterpret_cast<uintptr_t>(&a));
  EXPECT_EQ(lines[1], expected);
  std::snprintf(expected, sizeof expected, "MALLOC: p=0x%" PRIXPTR ", third.cpp line 30",
                reinterpret_cast<uintptr_t>(&c));
  EXPECT_EQ(lines[2], expected);

  RemoveMallocInfo(&a);
  RemoveMallocInfo(&c);
  AddMallocInfo(&b, 21, std::string(150, 'f').c_str());
  sim::ose::DebugClear();
  DumpMallocInfo();
  ASSERT_EQ(sim::ose::DebugLines().size(), 2u);
  // The file name is kept to 99 characters.
  EXPECT_NE(sim::ose::DebugLines()[1].find(std::string(99, 'f') + " line 21"), std::string::npos);
  EXPECT_EQ(sim::ose::DebugLines()[1].find(std::string(100, 'f')), std::string::npos);
}

}  // namespace
