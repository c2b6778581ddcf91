// The engine's special features around the main road: the one-time-
// programmable area, the first-call work of Program (marks of new bad
// blocks, zero fill, Skip_Inventec marks, pre-programmed blocks), free-page
// skipping, the verify level and verify after programming.
#include <algorithm>
#include <cstring>

#include "bbm/BBMgr_Skip.h"
#include "tests/stdnand/ops_fixture.h"
#include "tests/support/small_device.h"

namespace opstest {
namespace {

// A skip scheme that names one new bad block of socket index 1 and one
// pre-programmed block, as schemes with their own marks and boot blocks
// do.
class TestScheme : public BBMgr_Skip {
 public:
  using BBMgr_Skip::BBMgr_Skip;
  using BBMgr_Skip::BlockNumTranslate;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return ConstructScheme<TestScheme>(p); }
  int GetBlocksToMarkBad(int* counts, uint32_t** blocks, unsigned char* data,
                         int* markCount) override {
    static uint32_t list[1] = {6};
    counts[1] = 1;
    blocks[1] = list;
    std::memset(data, 0xFF, m_full_page_sz_bytes);
    data[m_mainarea_sz_bytes] = 0x00;  // the mark in spare unit 0
    data[m_mainarea_sz_bytes + 1] = 0x00;
    *markCount = 2;
    return 0;
  }
  void CleanUpGetBlocksToMarkBad(int* counts, uint32_t** blocks) override {
    counts[1] = 0;
    blocks[1] = nullptr;
  }
  int GetNumBlocksPreProg() override { return 1; }
  // Image block 2 goes to physical block 10 of every socket.
  int GetPreProgBlock(uint32_t, uint32_t* phys) override {
    for (int s = 0; s < 4; ++s) phys[s] = 10;
    return 2;
  }
};

constexpr uint32_t kTestSchemeId = 249;
bool QueryTestScheme(BadBlockMgr::BB_SUPPORT_QUERY_E q, void** out) {
  return BBSchemeQueryAnswer(q, out, "Engine test scheme", kTestSchemeId, "ops_special_test",
                             TestScheme::Construct);
}
const int kTestSchemeRegistered = BadBlockMgr::AddBBScheme(QueryTestScheme);

// A skip scheme that builds each socket's own pages for image block 1
// (socket index 3 gets none) and expects the device's on-chip ECC in image
// block 2, so the spare area of that block is left out of verify.
class SocketPagesScheme : public BBMgr_Skip {
 public:
  using BBMgr_Skip::BBMgr_Skip;
  using BBMgr_Skip::BlockNumTranslate;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) {
    return ConstructScheme<SocketPagesScheme>(p);
  }
  void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, unsigned char* data[4],
                   ImagePageInfo& info) override {
    BadBlockMgr::PageDataGet(block, page, mode, data, info);
    if (block != 1) return;
    mode = DATA_MODE_SCHEME;
    pages_.resize(4 * m_full_page_sz_bytes);
    const unsigned char* image = data[0];
    for (uint32_t s = 0; s < 3; ++s) {
      unsigned char* own = pages_.data() + s * m_full_page_sz_bytes;
      for (uint32_t i = 0; i < m_mainarea_sz_bytes; ++i) own[i] = OwnByte(image[i], s);
      for (uint32_t i = m_mainarea_sz_bytes; i < m_full_page_sz_bytes; ++i) own[i] = 0xFF;
      data[s] = own;
    }
    data[3] = nullptr;
  }
  int QueryExpOnChipECCState(uint32_t block) override { return block == 2 ? 1 : 0; }
  static uint8_t OwnByte(uint8_t image, uint32_t socket) {
    return static_cast<uint8_t>(image ^ (0x11 * (socket + 1)));
  }

 private:
  std::vector<unsigned char> pages_;
};

constexpr uint32_t kSocketPagesSchemeId = 248;
bool QuerySocketPagesScheme(BadBlockMgr::BB_SUPPORT_QUERY_E q, void** out) {
  return BBSchemeQueryAnswer(q, out, "Engine per-socket test scheme", kSocketPagesSchemeId,
                             "ops_special_test", SocketPagesScheme::Construct);
}
const int kSocketPagesSchemeRegistered = BadBlockMgr::AddBBScheme(QuerySocketPagesScheme);

class Special : public OpsTest {
 protected:
  void SetUp() override {
    OpsTest::SetUp();
    (void)kTestSchemeRegistered;
    (void)kSocketPagesSchemeRegistered;
  }
  void Build(uint32_t scheme = 1) {
    BuildProgrammer();
    host().SetFeature("Bad block handling type", scheme);
    SetPatternImage(4);
  }
  std::vector<uint8_t> Page(unsigned s, uint32_t b, uint32_t p) { return chip(s).PageBytes(b, p); }
};

// ---- one-time-programmable area ----

TEST_P(Special, OtpBlankCheckProgramVerifyRead) {
  withOtp = true;
  Build();
  Start();
  const uint32_t sector = geometry().blocks;  // the host's OTP sector
  const uint32_t bytes = PageBytes();
  std::vector<uint8_t> otp(bytes);
  for (uint32_t i = 0; i < bytes; ++i) otp[i] = static_cast<uint8_t>(0xA0 ^ i);
  std::vector<uint8_t> image = host().Image();
  image.resize(static_cast<size_t>(sector) * BlockBytes(), 0xFF);
  image.insert(image.end(), otp.begin(), otp.end());
  host().SetImage(image);
  ImagePageInfo w = host().Window(sector * BlockBytes(), bytes, sector, 1);

  EXPECT_EQ(0, BlankCheck());
  EXPECT_EQ(0, Call([&] { return engine().Program(w); }));
  for (unsigned s = 0; s < 4; ++s) EXPECT_EQ(chip(s).OtpPageBytes(1), otp) << s;
  EXPECT_EQ(0, Call([&] { return engine().Verify(w); }));
  EXPECT_TRUE(Fails().empty());

  std::vector<uint8_t> back(bytes, 0);
  ImagePageInfo r{reinterpret_cast<uintptr_t>(back.data()),
                  reinterpret_cast<uintptr_t>(back.data()) + bytes - 1, sector * BlockBytes(),
                  sector, 1};
  EXPECT_EQ(0, Call([&] { return engine().Read(r); }));
  EXPECT_EQ(back, otp);

  // A socket whose OTP differs fails verify; all programmed: not blank.
  std::vector<uint8_t> other = otp;
  other[7] ^= 0x04;
  chip(2).SetOtpPageBytes(1, other);
  EXPECT_EQ(0, Call([&] { return engine().Verify(w); }));
  ASSERT_EQ(Fails().size(), 1u);
  EXPECT_EQ(Fails()[0].op, 5u);
  EXPECT_EQ(Fails()[0].mask, 0x4u);
  EXPECT_EQ(Fails()[0].address, (0u << 12 | 1u) + 3u);  // unit 3 of block 0, page 1
  EXPECT_EQ(3, BlankCheck());
}

// A window that does not hold the sector's data is refused.
TEST_P(Special, OtpSectorOutsideTheWindowIsRefused) {
  withOtp = true;
  Build();
  Start();
  const uint32_t sector = geometry().blocks;
  std::vector<uint8_t> image(static_cast<size_t>(sector) * BlockBytes() + 16, 0x00);
  host().SetImage(image);
  ImagePageInfo w = host().Window(sector * BlockBytes(), 16, sector, 1);
  EXPECT_EQ(-1, Call([&] { return engine().Program(w); }));
  EXPECT_EQ(lastRaise.code, 40u);
  for (unsigned s = 0; s < 4; ++s) EXPECT_TRUE(chip(s).OtpRows().empty());
}

// ---- first-call work ----

TEST_P(Special, NewBadBlocksGetTheSchemesMarkOnce) {
  Build(kTestSchemeId);
  Start();
  EXPECT_EQ(0, Program());
  for (uint32_t p = 0; p < 2; ++p) {
    const std::vector<uint8_t> page = Page(1, 6, p);
    EXPECT_EQ(page[geometry().main_units * 2], 0x00) << p;
    EXPECT_EQ(std::count(page.begin(), page.end(), 0xFF), static_cast<long>(page.size()) - 2) << p;
  }
  EXPECT_TRUE(chip(1).PageErased(6, 2));
  for (unsigned s : {0u, 2u, 3u}) EXPECT_TRUE(chip(s).BlockErased(6)) << s;
  // Only the first Program call of a power cycle writes them.
  EXPECT_EQ(0, Program());
  EXPECT_EQ(chip(1).ProgramCount(6, 0), 1u);
}

TEST_P(Special, PreProgrammedBlockIsWrittenVerifiedAndLeftOutOfTheRun) {
  Build(kTestSchemeId);
  Start();
  EXPECT_EQ(0, Program());
  for (unsigned s = 0; s < 4; ++s) EXPECT_EQ(chip(s).SaveBlock(10), ImageBlock(2)) << s;
  const auto& flags = host().BlockFlagSets();
  ASSERT_FALSE(flags.empty());
  EXPECT_EQ(flags.front().block, 2u);
  EXPECT_EQ(flags.front().flag, 0u);
  // The next power-up gives the host's flag back.
  Call([&] {
    engine().PowerDown();
    engine().PowerUp();
    return 0;
  });
  EXPECT_EQ(host().BlockFlagSets().back().block, 2u);
  EXPECT_EQ(host().BlockFlagSets().back().flag, 1u);
}

// A pre-programmed block that reads back wrong in every socket ends
// Program with 11 before the host's run.
TEST_P(Special, PreProgrammedBlockFailingVerifyGivesEleven) {
  Build(kTestSchemeId);
  for (unsigned s = 0; s < 4; ++s) chip(s).FlipOnRead(10, 0, 5, 0x0001);
  Start();
  EXPECT_EQ(11, Program());
  EXPECT_EQ(Fails().size(), 1u);
  EXPECT_EQ(Fails()[0].op, 5u);
  EXPECT_TRUE(chip(0).BlockErased(0));
}

// "Fill bad block with zero": pages 0 and 1 of a bad block, in the DUT
// where it is bad only.
TEST_P(Special, ZeroFillWritesOnlyTheBadDut) {
  Build();
  chip(2).SetFactoryBad(3);
  host().SetFeature("Fill bad block with zero", 1);
  Start();
  EXPECT_EQ(0, Program());
  const std::vector<uint8_t> zeros(PageBytes(), 0x00);
  EXPECT_EQ(Page(2, 3, 0), zeros);
  EXPECT_EQ(Page(2, 3, 1), zeros);
  EXPECT_EQ(chip(2).ProgramCount(3, 2), 0u);
  for (unsigned s : {0u, 1u, 3u}) EXPECT_EQ(chip(s).SaveBlock(3), ImageBlock(3)) << s;
  EXPECT_TRUE(HoldsImage(2));
}

// The Skip_Inventec marks: every page of a bad block, in the spare area at
// bytes 5, 21, 37 and 53 after the main area.
TEST_F(OpsFixture, MarkBadBlockPutsMarksInTheSpareArea) {
  setup.chip.geometry = testsupport::SmallDevice().PagesPerBlock(4).Blocks(8).Geometry();
  BuildProgrammer();
  host().SetFeature("Bad block handling type", 1);
  chip(1).SetFactoryBad(2);
  Start(Path::kProcessor);
  EXPECT_EQ(0, Call([&] {
              engine().MarkBadBlock();
              return 0;
            }));
  for (uint32_t p = 0; p < 4; ++p) {
    const std::vector<uint8_t> page = chip(1).PageBytes(2, p);
    for (uint32_t at : {4101u, 4117u, 4133u, 4149u}) EXPECT_EQ(page[at], 0x00) << p << " " << at;
    EXPECT_EQ(page[4100], 0xFF);
  }
  for (unsigned s : {0u, 2u, 3u}) EXPECT_TRUE(chip(s).BlockErased(2)) << s;
}

TEST_F(OpsFixture, MarkBadBlockRefusesSmallPages) {
  BuildProgrammer();
  host().SetFeature("Bad block handling type", 1);
  chip(1).SetFactoryBad(2);
  Start(Path::kProcessor);
  EXPECT_EQ(-1, Call([&] {
              engine().MarkBadBlock();
              return 0;
            }));
  EXPECT_EQ(lastRaise.code, 552u);
  EXPECT_EQ(lastRaise.text, "MarkBadBlock() can only run with large page device!");
  EXPECT_EQ(chip(1).ProgramCount(2, 2), 0u);
}

// ---- per-socket pages ----

TEST_P(Special, PerSocketPagesAreProgrammedAndVerifiedPerSocket) {
  Build(kSocketPagesSchemeId);
  Start();
  EXPECT_EQ(0, Program());
  const uint32_t mainBytes = geometry().main_units * 2;
  for (unsigned s = 0; s < 3; ++s) {
    for (uint32_t p = 0; p < geometry().pages_per_block; ++p) {
      const std::vector<uint8_t> page = Page(s, 1, p);
      const std::vector<uint8_t> image = ImageBlock(1);
      for (uint32_t i = 0; i < mainBytes; i += 37) {
        ASSERT_EQ(page[i], SocketPagesScheme::OwnByte(image[p * PageBytes() + i], s)) << s << " " << p;
      }
    }
  }
  EXPECT_TRUE(chip(3).BlockErased(1));
  for (unsigned s = 0; s < 4; ++s) EXPECT_EQ(chip(s).SaveBlock(2), ImageBlock(2)) << s;
  EXPECT_EQ(0, Verify());
  EXPECT_TRUE(Fails().empty());

  // The spare area of a block with on-chip ECC is not compared; a main
  // unit of a per-socket page is, at its own unit address.
  chip(0).PokeBits(2, 3, geometry().main_units + 2, 0x0F0F);
  chip(1).PokeBits(1, 4, 6, 0x0001);
  EXPECT_EQ(0, Verify());
  ASSERT_EQ(Fails().size(), 1u);
  EXPECT_EQ(Fails()[0].op, 5u);
  EXPECT_EQ(Fails()[0].mask, 0x2u);
  EXPECT_EQ(Fails()[0].address, (1u << 12 | 4u) + 6u);
}

// ---- free pages ----

TEST_P(Special, FreePagesAreNotProgrammed) {
  struct Case {
    const char* feature;
    std::vector<uint32_t> skipped;  // pages of block 1 left alone
  };
  // Block 1: pages 2, 6 and 7 are all 0xFF.
  for (const Case& c : {Case{"Skip Free Pages", {2, 6, 7}}, Case{"Skip Last Free Space", {6, 7}}}) {
    SCOPED_TRACE(c.feature);
    Stop();
    Build();
    host().SetFeature(c.feature, 1);
    for (uint32_t p : {2u, 6u, 7u}) {
      std::fill_n(host().Image().begin() + BlockBytes() + p * PageBytes(), PageBytes(), 0xFF);
    }
    Start();
    EXPECT_EQ(0, Program());
    for (uint32_t p = 0; p < geometry().pages_per_block; ++p) {
      const bool skipped = std::find(c.skipped.begin(), c.skipped.end(), p) != c.skipped.end();
      EXPECT_EQ(chip(0).ProgramCount(1, p), skipped ? 0u : 1u) << p;
    }
    EXPECT_EQ(0, Verify());
    for (unsigned s = 0; s < 4; ++s) EXPECT_TRUE(HoldsImage(s));
  }
}

// ---- verify level and verify after programming ----

// "Verify Level" 25: the state machine compares the first quarter of each
// block's pages; the processor path compares every page.
TEST_P(Special, VerifyLevelOnlyCutsTheStateMachinePath) {
  Build();
  host().SetFeature("Verify Level", 25);
  Start();
  ASSERT_EQ(0, Program());
  chip(0).PokeBits(1, 5, 0, 0x0001);
  EXPECT_EQ(0, Verify());
  EXPECT_EQ(Fails().size(), GetParam() == Path::kProcessor ? 1u : 0u);
  chip(1).PokeBits(1, 1, 0, 0x0001);
  EXPECT_EQ(0, Verify());
  EXPECT_TRUE(host().Socket(1).failed);
}

// "Verify After Programming" turns on the state machine's read-back during
// programming; a page that reads back wrong fails its socket as a program
// failure, and the host's separate verify (operation 10) is left out.
TEST_F(OpsFixture, VerifyAfterProgrammingCatchesBadReadBack) {
  BuildProgrammer();
  host().SetFeature("Bad block handling type", 1);
  host().SetFeature("Verify After Programming", 1);
  SetPatternImage(4);
  chip(3).FlipOnRead(2, 4, 10, 0x0100);
  Start(Path::kStateMachine);
  EXPECT_EQ(0, Program());
  ASSERT_EQ(Fails().size(), 1u);
  EXPECT_EQ(Fails()[0].op, 3u);
  EXPECT_EQ(Fails()[0].mask, 0x8u);
  host().SetOperationCode(10);
  const size_t before = host().CallCount("BlockInUserRange");
  EXPECT_EQ(0, Verify());
  EXPECT_EQ(host().CallCount("BlockInUserRange"), before);
}

INSTANTIATE_TEST_SUITE_P(Paths, Special, ::testing::Values(Path::kProcessor, Path::kStateMachine),
                         PathName);

}  // namespace
}  // namespace opstest
