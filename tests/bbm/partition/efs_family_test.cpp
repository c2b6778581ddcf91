// The EFS-area schemes: IDs 9, 56 and 43.
#include <gtest/gtest.h>

#include "tests/bbm/bbm_test_util.h"
#include "tests/bbm/partition/partition_test_util.h"

namespace bbmtest {
namespace {

constexpr uint32_t N = 0xFFFFFFFFu;

// Every BlockFlagSet of kind 0, as the blocks named.
std::vector<uint64_t> KindZeroFlags(SchemeHarness& h) {
  std::vector<uint64_t> out;
  for (const sim::HostCall& c : h.Host().Calls()) {
    if (c.service == "BlockFlagSet" && c.args[0] == 0) out.push_back(c.args[1]);
  }
  return out;
}

struct Case {
  const char* name;
  std::vector<uint32_t> bad;  // socket 1's bad blocks
  // logical -> physical in socket 1, per ID 9, 56, 43 (0: not checked)
  std::vector<std::pair<uint32_t, std::array<uint32_t, 3>>> map;
  std::vector<uint64_t> kindZero;  // ID 43's kind-0 flags
};

TEST(EfsFamily, ThePresetsPlaceBootPaddingAndTheFileSystem) {
  const uint32_t ids[] = {9, 56, 43};
  const Case cases[] = {
      {"no bad block",
       {},
       {{0, {0, 0, 0}}, {899, {899, 899, 899}}, {900, {N, N, 900}}, {1022, {N, N, 1022}},
        {1023, {1023, 1023, 1023}}, {2007, {2007, 2007, 2007}}},
       {}},
      {"bad 5, 6, 7 push the boot partition and the padding up",
       {5, 6, 7},
       {{5, {8, 8, 8}}, {899, {902, 902, 902}}, {900, {N, N, 903}}, {1019, {N, N, 1022}},
        {1020, {N, N, N}}, {1022, {N, N, N}}, {1023, {1023, 1023, 1023}}},
       {1020, 1021, 1022}},
      {"bad blocks around the file system's start",
       {1022, 1023, 1024},
       {{1022, {0, N, N}}, {1023, {0, 1025, 1025}}, {2007, {0, 2009, 2009}}},
       {1022}},
  };
  for (const Case& c : cases) {
    for (uint32_t i = 0; i < 3; ++i) {
      SCOPED_TRACE(testing::Message() << c.name << ", ID " << ids[i]);
      SchemeHarness h(ThinDevice());
      BadBlockMgr& s = h.Create(ids[i]);
      EXPECT_EQ(FlagTrace(h), (std::vector<std::string>{"900-1022:0"}));
      EXPECT_EQ(s.NumBlocksProgGet(), 2008u);
      ASSERT_FALSE(h.PowerUp({{{}, c.bad, {}, {}}}));
      const bool failsD = ids[i] == 9 && !c.bad.empty() && c.bad[1] == 1023;
      EXPECT_EQ(h.SocketFails().size(), failsD ? 1u : 0u);
      if (failsD) {
        EXPECT_TRUE(LogHasLine(h, "Device FS Start block is bad on DUT 3."));
        continue;
      }
      for (const auto& [L, P] : c.map) EXPECT_EQ(h.Translate(L)[1], P[i]) << L;
      EXPECT_EQ(h.Translate(899)[0], 899u);
      EXPECT_EQ(KindZeroFlags(h), ids[i] == 43 ? c.kindZero : std::vector<uint64_t>{});
    }
  }
}

TEST(EfsFamily, BadBlocksBeyondThePaddingFailTheSocket) {
  // Boot size 1000 below D = 1023: a padding of 23 blocks.
  std::vector<uint32_t> below(23), anywhere(24);
  for (uint32_t k = 0; k < 23; ++k) below[k] = 10 + k;
  for (uint32_t k = 0; k < 24; ++k) anywhere[k] = 1100 + k;
  std::vector<uint32_t> tooMany = below;
  tooMany.push_back(50);
  struct Row {
    uint32_t id;
    std::vector<uint32_t> bad;
    const char* line;  // null: the socket passes
  } const rows[] = {
      {9, below, nullptr},
      {43, below, nullptr},
      {9, tooMany,
       "There are too many bad blocks before the FS start on the device need:23 blocks of padding "
       "on DUT2 "},
      {43, tooMany,
       "There are too many bad blocks before the FS start on the device need:23 blocks of padding "
       "on DUT2 "},
      {56, anywhere, "Reserved block array too small, need:24 blocks on DUT2 "},
      {9, anywhere, nullptr},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "ID " << r.id << ", " << r.bad.size() << " bad");
    SchemeHarness h(ThinDevice());
    h.SetFeature("EFS: Boot/Code Partition Size", 1000);
    h.Create(r.id);
    ASSERT_FALSE(h.PowerUp({{{}, {}, r.bad, {}}}));
    EXPECT_EQ(h.SocketFails().size(), r.line != nullptr ? 1u : 0u);
    if (r.line != nullptr) {
      EXPECT_EQ(h.SocketFails()[0].dutMask, 4u);
      EXPECT_TRUE(LogHas(h, r.line));
    }
  }
  // With no socket left the maps are not built and the power-up fails.
  SchemeHarness h(ThinDevice());
  h.SetFeature("EFS: Boot/Code Partition Size", 1000);
  h.SetSocketFailAnswer(0);
  h.Create(56);
  EXPECT_TRUE(h.PowerUp({{{}, {}, anywhere, {}}}));
}

TEST(EfsFamily, SettingsAndTheirRefusals) {
  {
    // I below B: no padding, the file system from logical block B at D.
    SchemeHarness h(ThinDevice());
    h.SetFeature("EFS: Image Start block", 800);
    BadBlockMgr& s = h.Create(43);
    EXPECT_TRUE(FlagTrace(h).empty());
    ASSERT_FALSE(h.PowerUp({}));
    EXPECT_EQ(h.Translate(899)[0], 899u);
    EXPECT_EQ(h.Translate(900)[0], 1023u);
    // A second Initialize keeps the maps.
    const uint32_t outstanding = h.HostBlocksOutstanding();
    s.Initialize();
    EXPECT_EQ(h.HostBlocksOutstanding(), outstanding);
    EXPECT_EQ(h.DestructorOutput(), "BBMgr_QualcommSkipEFS: dtor\nBBMgr_Qualcomm: dtor\n"
                                    "BBMgr_Skip: dtor\nBadBlockMgr: dtor\n");
  }
  {
    // D above I shifts the file system up: its last blocks pass the device
    // end, which the translation refuses.
    SchemeHarness h(ThinDevice());
    h.SetFeature("EFS: Device Start block", 1100);
    h.Create(9);
    ASSERT_FALSE(h.PowerUp({}));
    EXPECT_EQ(h.Translate(1023)[0], 1100u);
    EXPECT_EQ(h.Translate(1970)[0], 2047u);
    ExpectError(SchemeHarness::Raised([&] { h.Translate(1971); }), 40, "");
    EXPECT_EQ(h.DestructorOutput(),
              "BBMgr_QualcommEFS: dtor\nBBMgr_Qualcomm: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n");
  }
  {
    SchemeHarness h(ThinDevice());
    h.Create(56);
    EXPECT_EQ(h.DestructorOutput(),
              "BBMgr_Qualcomm6280EFS: dtor\nBBMgr_QualcommEFS: dtor\nBBMgr_Qualcomm: dtor\n"
              "BBMgr_Skip: dtor\nBadBlockMgr: dtor\n");
  }
  struct Refused {
    const char* feature;
    uint32_t value;
    const char* text;
  } const refused[] = {
      {"EFS: Image Start block", 1024, "Device FS start is less than the Image FS start."},
      {"EFS: Boot/Code Partition Size", 1024,
       "EFS: Boot/Code Partition Size exceeds the Device FS start."},
      {"EFS: Device Start block", 2048, "EFS: Device Start block exceeds device size."},
  };
  for (const Refused& r : refused) {
    SCOPED_TRACE(r.text);
    SchemeHarness h(ThinDevice());
    h.SetFeature(r.feature, r.value);
    ExpectError(SchemeHarness::Raised([&] { h.Create(9); }), 553, r.text);
  }
}

}  // namespace
}  // namespace bbmtest
