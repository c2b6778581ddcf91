// The Palm three-partition scheme: ID 93.
#include <gtest/gtest.h>

#include "tests/bbm/bbm_test_util.h"
#include "tests/bbm/partition/partition_test_util.h"

namespace bbmtest {
namespace {

// Device blocks fall into three ranges, split at T and O, and the first two give up their last
// bootMax and tokensMax blocks as reserve for bad ones. The four keys set here fix that layout, so
// they are set before a scheme is created. The tests then follow a block through it: data blocks
// skip bad blocks of their own range, reserve blocks are sent to a spare block above the
// programmed range, and a range with more bad blocks than its reserve fails its socket.
void SetPalm(SchemeHarness& h, uint32_t bootMax, uint32_t tokensMax, uint32_t T, uint32_t O) {
  h.SetFeature("PMP: BootCode Parition MaxBB", bootMax);
  h.SetFeature("PMP: Tokens Parition MaxBB", tokensMax);
  h.SetFeature("PMP: Tokens Parition Physical Block starts", T);
  h.SetFeature("PMP: OS Image Parition Physical Block starts", O);
}

TEST(PalmMp, EachBlockSkipsOnlyItsOwnPartitionsBadBlocks) {
  SchemeHarness h(ThinDevice());
  SetPalm(h, 5, 10, 100, 300);
  BadBlockMgr& s = h.Create(93);
  // The reserves are the tails of the first two ranges: 100 - 5 = 95 to 99 and 300 - 10 = 290 to
  // 299.
  EXPECT_EQ(FlagTrace(h), (std::vector<std::string>{"95-99:0", "290-299:0", "|"}));
  EXPECT_EQ(s.NumBlocksProgGet(), 2023u);
  EXPECT_EQ(s.NumBlocksReadGet(), 2023u);
  EXPECT_TRUE(DebugHas(h, "BCPMAXBB=#5, TPMAXBB=#10,TPBS=#100,OPBS=#300\n"));
  ASSERT_FALSE(h.PowerUp({{{}, {3}, {100, 101}, {2047}}}));
  EXPECT_EQ(h.Translate(3), (Phys{3, 4, 3, 3}));
  EXPECT_EQ(h.Translate(94), (Phys{94, 95, 94, 94}));
  // Reserve blocks need one target that is good in every socket and above the programmed blocks
  // 0-2022. 2047 is bad on socket 3, so the choice is 2046.
  for (uint32_t L : {95u, 99u, 290u, 299u}) EXPECT_EQ(h.Translate(L), (Phys{2046, 2046, 2046, 2046}));
  EXPECT_EQ(h.Translate(100), (Phys{100, 100, 102, 100}));
  EXPECT_EQ(h.Translate(289), (Phys{289, 289, 291, 289}));
  // The bad blocks 3, 100 and 101 lie in other ranges and leave this one unshifted.
  EXPECT_EQ(h.Translate(300), (Phys{300, 300, 300, 300}));
  EXPECT_EQ(h.Translate(2022), (Phys{2022, 2022, 2022, 2022}));
  EXPECT_TRUE(h.SocketFails().empty());
  EXPECT_EQ(h.DestructorOutput(), "BBMgr_PalmMP: dtor\nBadBlockMgr: dtor\n");
}

TEST(PalmMp, PartitionsShortOfTheirReserveAndTheTranslationLimits) {
  struct Case {
    // All lists go to socket 1, which the log calls DUT3. A full reserve is still accepted: 5 bad
    // boot blocks or 10 tokens blocks pass, one more fails.
    std::vector<uint32_t> bad;
    const char* line;
  } const cases[] = {
      {{1, 2, 3, 4, 5, 6}, "There are too many bad blocks#6 in bootcode partition on DUT3 "},
      {{100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110},
       "There are too many bad blocks#11 in tokens partition on DUT3 "},
      // A bad block at O counts for neither partition.
      {{100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 300}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bad.size());
    SchemeHarness h(ThinDevice());
    SetPalm(h, 5, 10, 100, 300);
    h.Create(93);
    ASSERT_FALSE(h.PowerUp({{{}, c.bad, {}, {}}}));
    EXPECT_EQ(h.SocketFails().size(), c.line != nullptr ? 1u : 0u);
    EXPECT_EQ(LogHasLine(h, c.line != nullptr ? c.line : ""), c.line != nullptr) << JoinedLog(h);
  }
  {
    SchemeHarness h(ThinDevice());
    SetPalm(h, 5, 10, 100, 300);
    // With answer 0 to the failure, PowerUp returns true; in the cases above it returned false.
    h.SetSocketFailAnswer(0);
    h.Create(93);
    EXPECT_TRUE(h.PowerUp({{{}, {1, 2, 3, 4, 5, 6}, {}, {}}}));
  }
  // Without a block above the programmed range good in every socket the
  // reserve has nowhere to go; an OS block past the device end is 40.
  SchemeGeometry g = ThinDevice(64);
  // The programmed count of 62 below fits 64 - (4 - 1 - 1): allowed bad blocks not covered by the
  // two reserves are held back at the device end.
  g.blk_bad_max = 4;
  SchemeHarness h(g);
  SetPalm(h, 1, 1, 10, 20);
  BadBlockMgr& s = h.Create(93);
  EXPECT_EQ(s.NumBlocksProgGet(), 62u);
  // Above block 61 there are 62 and 63; socket 0 lacks one and socket 1 the other, so reserve
  // block 9 has no common target.
  ASSERT_FALSE(h.PowerUp({{{63}, {62, 61}, {}, {60}}}));
  ExpectError(SchemeHarness::Raised([&] { h.Translate(9); }), 553,
              "Too many BadBlocks ERROR: Please use another chip to load!");
  // Socket 1 skips 61 and 62, socket 3 skips 60. One block further, socket 1 would need 62 + 2 =
  // 64, past the device.
  EXPECT_EQ(h.Translate(61), (Phys{61, 63, 61, 62}));
  ExpectError(SchemeHarness::Raised([&] { h.Translate(62); }), 40, "");
}

TEST(PalmMp, RequiredFeaturesAndRefusedSettings) {
  struct Case {
    // The two limits differ by one: the boot reserve may equal T, while the tokens reserve has to
    // stay below O - T, so 199 passes and 200 fails. With O below T that unsigned difference would
    // wrap to a huge number and let the setting through, hence the separate refusal.
    uint32_t bootMax, tokensMax, T, O;
    const char* missing;  // feature cleared, or null
    const char* text;     // null: accepted
  } const cases[] = {
      {100, 10, 100, 300, nullptr, nullptr},  // the whole boot partition reserved
      {5, 199, 100, 300, nullptr, nullptr},
      {5, 200, 100, 300, nullptr,
       "ERROR: m_dwTokensMaxBB>=m_dwOSImagePhyStartBlock-m_dwTokensPhyStartBlock"},
      {101, 10, 100, 300, nullptr, "ERROR: m_dwBootCodeMaxBB>m_dwTokensPhyStartBlock"},
      {5, 0, 300, 100, nullptr, "PMP: OS Image Parition starts below the Tokens Parition."},
      {5, 0, 100, 2049, nullptr, "PMP: OS Image Parition Physical Block starts beyond the device."},
      {5, 10, 100, 300, "PMP: BootCode Parition MaxBB",
       "Missed Special Feature 'PMP: BootCode Parition MaxBB'"},
      {5, 10, 100, 300, "PMP: Tokens Parition MaxBB",
       "Missed Special Feature 'PMP: Tokens Parition MaxBB'"},
      {5, 10, 100, 300, "PMP: Tokens Parition Physical Block starts",
       "Missed PMP: Tokens Parition Physical Block starts'"},
      {5, 10, 100, 300, "PMP: OS Image Parition Physical Block starts",
       "Missed PMP: OS Image Parition Physical Block starts'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text != nullptr ? c.text : "accepted");
    SchemeHarness h(ThinDevice());
    SetPalm(h, c.bootMax, c.tokensMax, c.T, c.O);
    // Cleared after SetPalm, which sets all four keys.
    if (c.missing != nullptr) h.ClearFeature(c.missing);
    const auto err = SchemeHarness::Raised([&] { h.Create(93); });
    if (c.text == nullptr) {
      ExpectNoError(err);
    } else {
      ExpectError(err, 553, c.text);
    }
  }
}

}  // namespace
}  // namespace bbmtest
