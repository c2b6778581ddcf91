// Registry: construction by ID, its errors, the listing and its limit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bbm/BBMgr_Skip.h"
#include "bbm/BadBlockMgr.h"
#include "tests/bbm/bbm_test_util.h"
#include "tests/bbm/skip/skip_style_util.h"
#include "tests/support/scheme_harness.h"

namespace {

using bbmtest::ExpectError;
using bbmtest::SchemeHarness;

using bbmtest::LogHasLine;

// Identifies the built object in two independent ways: the log line shows which registration was
// chosen, and the destructor output shows which class was really constructed.
TEST(Registry, ConstructsTheSchemeOfTheChosenId) {
  struct Case {
    uint32_t id;
    const char* name;
    const char* dtor;  // the class's own destructor line
  };
  // ID 181 ends with the destructor line of BBMgr_Skip, the same as ID 1, so for these two only
  // the name in the log tells the registrations apart.
  const Case cases[] = {
      {0, "None", "BBMgr_None: dtor\n"},
      {1, "Skip Bad Blocks", "BBMgr_Skip: dtor\n"},
      {6, "Qualcomm MSM6100 style", "BBMgr_Qualcomm: dtor\n"},
      {23, "Thales Navigation Skip", "BBMgr_Thales_Nav_Skip: dtor\n"},
      {60, "Skip with Specail Bad Block Mark", "BBMgr_Skip_BBMark: dtor\n"},
      {181, "Skip with Atmel BBM Largepage", "BBMgr_Skip: dtor\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SchemeHarness h;
    // Set for every case because ID 60 refuses to be built without this feature.
    h.SetFeature("Bad Block Marker Offset", 6);
    h.Create(c.id);
    EXPECT_TRUE(LogHasLine(h, std::string("Bad blocking scheme = ") + c.name));
    const std::string dbg = h.DestructorOutput();
    // Position 0 means the class's own line comes first. C++ runs the derived destructor before
    // the base one, so the BadBlockMgr line is only looked for somewhere in the output.
    EXPECT_EQ(dbg.find(c.dtor), 0u) << dbg;
    EXPECT_NE(dbg.find("BadBlockMgr: dtor\n"), std::string::npos);
  }
}

// All refusals of the factory share code 553, so the text is what separates a missing setting from
// an unknown ID and tells which feature was read.
TEST(Registry, ConstructionErrorsNameTheFeature) {
  {
    SchemeHarness h;
    h.SetFeature("Bad block handling type", 2);
    ExpectError(SchemeHarness::Raised([&] { h.ConstructOnly(2); }), 553,
                "Unsupported Bad block handling type ID=0x 2");
  }
  {
    SchemeHarness h;
    // The ID is printed in hex, padded with a blank to two digits but never cut: 2 in the block
    // above reads "0x 2", while 0x1FE keeps its three digits.
    h.SetFeature("Bad block handling type", 0x1FE);
    ExpectError(SchemeHarness::Raised([&] { h.ConstructOnly(0x1FE); }), 553,
                "Unsupported Bad block handling type ID=0x1FE");
  }
  {
    SchemeHarness h;
    // With the feature removed and a null name passed, Construct has to fall back on its default
    // name, which then shows up in the message.
    h.ClearFeature("Bad block handling type");
    BadBlockMgr::BB_SCHEME_PARAMS p = h.Params();
    ExpectError(SchemeHarness::Raised([&] { BadBlockMgr::Construct(&p, nullptr); }), 553,
                "Missing parameter: Bad block handling type");
  }
  {
    // A caller-supplied name replaces the default in the read and the texts.
    SchemeHarness h;
    // The same parameter block serves the three calls below. Features set on the harness after
    // this line are still seen by them, which is how the result moves from missing to unsupported
    // to built.
    BadBlockMgr::BB_SCHEME_PARAMS p = h.Params();
    char name[] = "My scheme";
    ExpectError(SchemeHarness::Raised([&] { BadBlockMgr::Construct(&p, name); }), 553,
                "Missing parameter: My scheme");
    h.SetFeature("My scheme", 7);
    ExpectError(SchemeHarness::Raised([&] { BadBlockMgr::Construct(&p, name); }), 553,
                "Unsupported My scheme ID=0x 7");
    h.SetFeature("My scheme", 1);
    BadBlockMgr* s = BadBlockMgr::Construct(&p, name);
    ASSERT_NE(s, nullptr);
    // This object came straight from Construct and not through the harness's Create, so the test
    // deletes it itself.
    s->DeleteObj();
  }
  {
    // A long caller name is used up to its first 99 characters.
    SchemeHarness h;
    BadBlockMgr::BB_SCHEME_PARAMS p = h.Params();
    // Of the 300 characters, 99 must appear in the message. The feature was never set under such a
    // name, so the refusal is the "missing" one.
    std::string longName(300, 'n');
    auto err = SchemeHarness::Raised([&] { BadBlockMgr::Construct(&p, longName.data()); });
    ExpectError(err, 553, "Missing parameter: " + std::string(99, 'n'));
  }
}

TEST(Registry, QueriesAnswerFromTheRegistrationRecord) {
  BadBlockMgr::BBQueryFn q = nullptr;
  ASSERT_TRUE(BadBlockMgr::GetBBSchemeCallBack(150, &q));
  const char* name = nullptr;
  EXPECT_TRUE(BadBlockMgr::BBSchemeGetName(q, &name));
  EXPECT_STREQ(name, "Magellan Navigation large blocks");
  void* answer = nullptr;
  EXPECT_TRUE(q(BadBlockMgr::BB_QUERY_FILENAME, &answer));
  EXPECT_STREQ(static_cast<const char*>(answer), "BBMgr_Magellan_Nav_Skip");
  // A query value the record has no answer for returns false instead of raising an error.
  EXPECT_FALSE(q(static_cast<BadBlockMgr::BB_SUPPORT_QUERY_E>(4), &answer));
  // q still holds the function of ID 150 here, so the null check that follows proves that a failed
  // lookup clears the output and does not leave the old function in it.
  EXPECT_FALSE(BadBlockMgr::GetBBSchemeCallBack(2, &q));
  EXPECT_EQ(q, nullptr);
}

// The column widths are minimums. "None" is filled up to 30 characters and its file name to 20,
// while the 32 characters of the Magellan name push the tab to the right uncut. IDs are in hex:
// 181 is B5 and 150 is 96.
TEST(Registry, ListingLineOfEachScheme) {
  SchemeHarness h;
  h.ClearDebugOutput();
  const int n = BadBlockMgr::GetAllBBSchemes();
  EXPECT_EQ(n, BadBlockMgr::iNumBBQEntries);
  EXPECT_GE(n, 7);
  const std::string dbg = h.DebugOutput();
  EXPECT_EQ(dbg.find("Registered Bad Blocking schemes are:\n"), 0u);
  const char* lines[] = {
      "    None                          \tID=0x 0  FileName=BBMgr_None          \n",
      "    Skip with Atmel BBM Largepage \tID=0xB5  FileName=BBMgr_Skip_Atmel_Largepage\n",
      "    Magellan Navigation large blocks\tID=0x96  FileName=BBMgr_Magellan_Nav_Skip\n",
  };
  for (const char* line : lines) EXPECT_NE(dbg.find(line), std::string::npos) << line;
}

// Fills registry slots without claiming an ID, since it answers false to the ID query as well.
// That lets the same function be added many times without being refused as a duplicate.
bool NothingKnown(BadBlockMgr::BB_SUPPORT_QUERY_E, void**) { return false; }

// A distinct type with the inherited constructors, so that registering it under ID 1 is a real
// attempt to put a second class behind a taken ID.
class ImpostorScheme : public BBMgr_Skip {
 public:
  using BBMgr_Skip::BBMgr_Skip;
};

TEST(Registry, ASecondSchemeWithARegisteredIdIsRefused) {
  const int registered = BadBlockMgr::iNumBBQEntries;
  SchemeHarness h;
  h.ClearDebugOutput();
  // Another class under ID 1, registered after the real Skip scheme.
  EXPECT_EQ((RegisterBBScheme<ImpostorScheme, 1>("Impostor", "Impostor")), -1);
  // A refused registration must leave the count alone; together with the Create(1) below this
  // shows that the first registration keeps the ID.
  EXPECT_EQ(BadBlockMgr::iNumBBQEntries, registered);
  EXPECT_NE(h.DebugOutput().find("BadBlockMgr::AddBBScheme ID=0x 1 already registered\n"),
            std::string::npos);
  h.Create(1);
  EXPECT_TRUE(LogHasLine(h, "Bad blocking scheme = Skip Bad Blocks"));
  h.Destroy();
}

TEST(Registry, The257thRegistrationIsRefused) {
  const int registered = BadBlockMgr::iNumBBQEntries;
  SchemeHarness h;
  h.ClearDebugOutput();
  int last = 0;
  while (BadBlockMgr::iNumBBQEntries < 256) last = BadBlockMgr::AddBBScheme(NothingKnown);
  // AddBBScheme returns the count after adding, so filling the last free slot gives 256, and the
  // next call gives -1 with the count unchanged.
  EXPECT_EQ(last, 256);
  EXPECT_EQ(BadBlockMgr::AddBBScheme(NothingKnown), -1);
  EXPECT_EQ(BadBlockMgr::iNumBBQEntries, 256);
  EXPECT_NE(h.DebugOutput().find("BadBlockMgr::AddBBScheme Over range while iNumBBQEntries = #256\n"),
            std::string::npos);
  // A scheme that answers nothing is listed as an error line; the real ones still build.
  h.ClearDebugOutput();
  EXPECT_EQ(BadBlockMgr::GetAllBBSchemes(), 256);
  EXPECT_NE(h.DebugOutput().find("Error querying BadBlocking Scheme\n"), std::string::npos);
  // The fillers sit behind the real entries and answer no ID, so the lookup of ID 1 must still
  // reach its scheme with the table full.
  h.Create(1);
  h.Destroy();
  // Put the registry back as the module registered it.
  for (int i = registered; i < 256; ++i) BadBlockMgr::BBQ_Ptrs[i] = nullptr;
  // The table is static and shared by all tests of the process, so fillers left here would be met
  // by every later test that walks it. The checks above are EXPECT_, which carry on after a
  // failure, so a failed one does not skip this restore.
  BadBlockMgr::iNumBBQEntries = registered;
}

}  // namespace

namespace {

// Gives the answers of a complete registration under ID 222, without any scheme class behind it.
bool LexmarkLike(BadBlockMgr::BB_SUPPORT_QUERY_E q, void** out) {
  return BBSchemeQueryAnswer(q, out, "Lexmark RBA style", 222, "BBMgr_Lexmark_RBA", nullptr);
}

// Appends entries to the registry for one test and puts it back afterwards.
class ExtraEntries {
 public:
  ExtraEntries() : registered_(BadBlockMgr::iNumBBQEntries) {}
  // Also runs when the test is left early by an ASSERT_ or an exception. The slots are cleared
  // before the count is put back, because the loop needs the raised count to know how far the
  // extra entries reach.
  ~ExtraEntries() {
    for (int i = registered_; i < BadBlockMgr::iNumBBQEntries; ++i) BadBlockMgr::BBQ_Ptrs[i] = nullptr;
    BadBlockMgr::iNumBBQEntries = registered_;
  }
  void Add(BadBlockMgr::BBQueryFn query) {
    // Writes into the table directly, past the duplicate and range checks of AddBBScheme. That
    // makes a repeated ID or a null entry possible, and it requires that a slot is still free.
    BadBlockMgr::BBQ_Ptrs[BadBlockMgr::iNumBBQEntries++] = query;
  }

 private:
  int registered_;
};

TEST(Registry, ListingLineLayoutAndANullEntry) {
  SchemeHarness h;
  ExtraEntries extra;
  // The layout of a name shorter than 30 characters and a two-digit ID.
  extra.Add(LexmarkLike);
  h.ClearDebugOutput();
  BadBlockMgr::GetAllBBSchemes();
  EXPECT_NE(h.DebugOutput().find("    Lexmark RBA style             \tID=0xDE  "
                                 "FileName=BBMgr_Lexmark_RBA   \n"),
            std::string::npos);
  // A null entry is an assertion.
  extra.Add(nullptr);
  // The null entry was added last, so the listing gets through the real entries before it stops
  // here. The destructor of extra then takes the null out again, so later walks of the table do
  // not meet it.
  ExpectError(SchemeHarness::Raised([] { BadBlockMgr::GetAllBBSchemes(); }), 32,
              "assert failed: fpQuery!=NULL");
}

}  // namespace
