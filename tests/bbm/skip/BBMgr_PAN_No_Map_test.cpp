// "PAN No Map style" (ID 127) and "PAN No Map Config style" (ID 169).
#include <gtest/gtest.h>

#include "tests/bbm/skip/skip_style_util.h"

namespace bbmtest {
namespace {

// Covers two replacement schemes that keep good blocks in place and send each bad block of the
// programmed range to a spare block at the top of the boot area. The geometry selects a table row
// at creation, which fixes the programmed range; power-up then checks the bad-block limit and
// builds each socket's map. The plain scheme counts bad blocks over the whole device, the config
// scheme only those in the boot area, against a limit that can be set before Create. For the usual
// geometry the boot area is blocks 0 to 511, with 480 to 511 as replacements.
const uint32_t kNoMap = 127;
const uint32_t kConfig = 169;
const char* const kLimitFeature = "# of Allowable Bad Blocks in Boot Area";

// The module's geometry (the table row of 2048-word pages and 64 pages per
// block) with a one-block image: the maps do not depend on the image, and
// the harness need not allocate a large one. Counts that need a large image
// come from ProgramCountWithImage.
SchemeGeometry PanDevice() {
  SchemeGeometry g;
  g.image_blocks = 1;
  return g;
}

// Socket s's physical block of every logical block of the programmed range.
std::vector<uint32_t> MapOf(SchemeHarness& h, uint32_t socket) {
  std::vector<uint32_t> map;
  // 480 is the programmed length for this geometry; the replacement blocks above it are not looked
  // up as logical blocks.
  for (uint32_t j = 0; j < 480; ++j) map.push_back(h.Translate(j)[socket]);
  return map;
}

// Identity map of the programmed range with the given replacements.
std::vector<uint32_t> MapWith(std::initializer_list<std::pair<uint32_t, uint32_t>> moved) {
  // Each pair is a logical block and the physical block that stands in for it.
  std::vector<uint32_t> map = Identity(480);
  for (const auto& m : moved) map[m.first] = m.second;
  return map;
}

TEST(PanNoMap, BadBlocksOfTheProgrammedRangeMoveIntoTheReplacementArea) {
  // Replacements are handed out from 511 downwards in the order of the bad blocks. With {5, 7,
  // 511}, 511 is stepped over, so 5 takes 510 and 7 takes 509. Adding 500 changes nothing, since
  // two replacements never reach that far down.
  struct Case {
    const char* name;
    std::vector<uint32_t> bad;
    std::vector<uint32_t> map;
  } const cases[] = {
      {"clean socket", {}, Identity(480)},
      {"511 is bad, so 7 takes 509", {5, 7, 511}, MapWith({{5, 510}, {7, 509}})},
      {"500 lies below the blocks counted", {5, 7, 500, 511}, MapWith({{5, 510}, {7, 509}})},
      {"bad replacement blocks are stepped over", {5, 510, 511}, MapWith({{5, 509}})},
  };
  for (uint32_t id : {kNoMap, kConfig}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " id " + std::to_string(id));
      SchemeHarness h(PanDevice());
      h.Create(id);
      ASSERT_FALSE(h.PowerUp({{{}, c.bad, {}, {}}}));
      EXPECT_EQ(MapOf(h, 1), c.map);
      // Socket index 0 has no bad blocks, so its map shows whether the list of index 1 has leaked
      // into a neighbour.
      EXPECT_EQ(MapOf(h, 0), Identity(480));
      EXPECT_TRUE(h.SocketFails().empty());
    }
  }
}

TEST(PanNoMap, CountsAndNoDataFlags) {
  for (uint32_t id : {kNoMap, kConfig}) {
    SCOPED_TRACE(id);
    SchemeHarness h(PanDevice());
    BadBlockMgr& s = h.Create(id);
    std::vector<std::pair<uint32_t, uint32_t>> want;
    // The no-data flags start at the replacement area and run to the device end. The programmed
    // range gets no explicit flag, and no commit follows.
    AddFlags(want, 480, 2047, 0);
    EXPECT_EQ(ProgramFlags(h), want);
    EXPECT_EQ(h.Host().BlockFlagCommits(), 0u);
    EXPECT_EQ(s.NumBlocksProgGet(), 1u);  // a short image bounds the count
    EXPECT_EQ(s.NumBlocksReadGet(), 1u);
    // With an image as long as the device, the table row becomes the bound in place of the
    // one-block image.
    EXPECT_EQ(ProgramCountWithImage(h, id, 2048), 480u);
  }
}

TEST(PanNoMap, ThirtyTwoBadBlocksFillTheReplacementAreaAndOneMoreEndsTheCall) {
  SchemeHarness h(PanDevice());
  h.Create(kNoMap);
  // Blocks 10 to 41 are bad, 32 in all, as many as there are replacement blocks. The first takes
  // 511 and the last 511 - 31 = 480.
  ASSERT_FALSE(h.PowerUp({{Range(10, 32), {}, {}, {}}}));
  EXPECT_EQ(h.Translate(41)[0], 480u);  // k = 31: the lowest replacement block
  EXPECT_EQ(h.Translate(10)[0], 511u);

  // The 33rd bad block finds no replacement. The socket failure is reported first, and as the
  // default answer lets the call go on, building the map then raises the error.
  auto err = SchemeHarness::Raised([&] { h.PowerUp({{Range(10, 33), {}, {}, {}}}); });
  ExpectError(err, 40, "Too many bad blocks in Device");
  EXPECT_TRUE(LogHas(h, "Too many bad blocks in SKT4 (33 bad blks)"));
  ASSERT_EQ(h.SocketFails().size(), 1u);
  EXPECT_EQ(h.SocketFails()[0].op, 6u);
  EXPECT_EQ(h.SocketFails()[0].dutMask, 0x1u);
  EXPECT_EQ(h.SocketFails()[0].value, 1u);
}

TEST(PanNoMap, LimitsDifferBetweenTheTwoSchemes) {
  // The plain scheme fails at 33 bad blocks wherever they lie, though blocks from 600 up need no
  // replacement and so raise no error. The config scheme ignores blocks from 512 up: of 505 to 524
  // only 505 to 511 count, which makes 7, above the limit of 5.
  struct Case {
    const char* name;
    uint32_t id;
    bool limitSet;
    uint32_t limit;
    std::vector<uint32_t> bad;  // socket index 2 (shown as socket 2)
    const char* line;           // null: the socket passes
  } const cases[] = {
      {"33 above the boot area fail the plain scheme", kNoMap, false, 0, Range(600, 33),
       "Too many bad blocks in SKT2 (33 bad blks)"},
      {"33 above the boot area pass the config scheme", kConfig, false, 0, Range(600, 33),
       nullptr},
      {"config limit 10 holds 10 in the boot area", kConfig, true, 10, Range(100, 10), nullptr},
      {"config limit 10 fails 11 in the boot area", kConfig, true, 10, Range(100, 11),
       "Too many bad blocks in Boot Storage Area of SKT2 (11 bad blks)"},
      {"config counts only the boot area", kConfig, true, 5, Range(505, 20),
       "Too many bad blocks in Boot Storage Area of SKT2 (7 bad blks)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SchemeHarness h(PanDevice());
    if (c.limitSet) h.SetFeature(kLimitFeature, c.limit);
    h.Create(c.id);
    // False even for a failed socket, because the others stay in; only the log and the failure
    // call show it.
    EXPECT_FALSE(h.PowerUp({{{}, {}, c.bad, {}}}));
    // The limit never moves the layout.
    EXPECT_EQ(h.Translate(479), (Phys{479, 479, 479, 479}));
    EXPECT_EQ(ProgramCountWithImage(h, c.id, 2048), 480u);
    if (c.line == nullptr) {
      EXPECT_TRUE(h.SocketFails().empty());
    } else {
      EXPECT_TRUE(LogHas(h, c.line));
      ASSERT_EQ(h.SocketFails().size(), 1u);
      EXPECT_EQ(h.SocketFails()[0].dutMask, 0x4u);
    }
  }
}

TEST(PanNoMap, NoSocketLeftMakesThePowerUpFail) {
  SchemeHarness h(PanDevice());
  h.Create(kNoMap);
  h.SetSocketFailAnswer(0);
  EXPECT_TRUE(h.PowerUp({{{}, Range(600, 33), {}, {}}}));
}

TEST(PanNoMap, TableRowsByGeometry) {
  // Page size and pages per block together pick the row: 2048 words are known with 64 pages but
  // not with 128. The device must also hold the row's boot area, which 256 blocks do not when that
  // area has 512.
  struct Case {
    uint32_t pageWords;
    uint32_t pagesPerBlk;
    uint32_t devBlocks;
    uint32_t programmed;  // 0: refused with error 40
  } const cases[] = {
      {512, 32, 2048, 992},
      {2048, 64, 2048, 480},
      {4096, 64, 2048, 240},
      {2048, 128, 2048, 0},  // no row
      {2048, 64, 256, 0},    // device smaller than its boot area
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.pageWords) + "/" + std::to_string(c.pagesPerBlk) + "/" +
                 std::to_string(c.devBlocks));
    SchemeGeometry g;
    g.page_size = c.pageWords;
    g.pages_per_blk = c.pagesPerBlk;
    g.dev_blocks = c.devBlocks;
    g.image_blocks = 1;
    SchemeHarness h(g);
    // The lookup happens during creation, so a refused geometry never gets as far as a power-up.
    auto err = SchemeHarness::Raised([&] { h.Create(kNoMap); });
    if (c.programmed == 0) {
      ExpectError(err, 40, "Device with these parameters is not found in table");
    } else {
      ASSERT_FALSE(err.has_value()) << err->text;
      EXPECT_EQ(ProgramCountWithImage(h, kNoMap, c.devBlocks), c.programmed);
    }
  }
}

TEST(PanNoMap, RegistrationAndDestructors) {
  ExpectRegistered(kNoMap, "PAN No Map style", "BBMgr_PAN_No_Map");
  ExpectRegistered(kConfig, "PAN No Map Config style", "BBMgr_PAN_No_Map_Config");
  for (uint32_t id : {kNoMap, kConfig}) {
    SchemeHarness h(PanDevice());
    h.Create(id);
    EXPECT_EQ(h.DestructorOutput(), id == kNoMap
                                        ? "BBMgrPAN_No_Map: dtor\nBadBlockMgr: dtor\n"
                                        : "BBMgrPAN_No_Map_Config: dtor\nBadBlockMgr: dtor\n");
  }
}

}  // namespace
}  // namespace bbmtest
