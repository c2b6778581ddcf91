// Result codes and raised errors of the device operations that the main
// road does not reach: a device that stays busy at the different steps, a
// stop request together with a failing reset, the results of programming
// one DUT, the errors of the first-call work, the erase before a zero
// fill and a pre-programmed block beyond the image.
#include <cstring>

#include "bbm/BBMgr_Skip.h"
#include "tests/stdnand/ops_fixture.h"

namespace opstest {
namespace {

// What the scheme below asks of the engine; set by a test before Start().
struct SchemeAsks {
  bool markBlock = false;           // block 6 of socket index 1 to be marked bad
  int preProgBlock = -1;            // image block of one pre-programmed block
  uint32_t preProgPhys = 10;        // its physical block in every socket
  bool eraseBeforeFill = false;     // zero fill erases the bad blocks first
  bool disturbBlankCheck = false;   // blank check asks for page data
};
SchemeAsks asks;

class AskingScheme : public BBMgr_Skip {
 public:
  using BBMgr_Skip::BBMgr_Skip;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) {
    return new (ALIGNED_BUF)
        AskingScheme(p->dev_blocks, p->image_blocks, p->pages_per_blk, p->blk_bad_max, p->page_size,
                     p->spare_size, p->flashapi_p, p->dev_width, p->die_avail_start,
                     p->die_image_start, p->die_avail_end, p->die_image_end, p->whole_avail_max, 0);
  }
  int GetBlocksToMarkBad(int* counts, uint32_t** blocks, unsigned char* data,
                         int* markCount) override {
    if (!asks.markBlock) return BBMgr_Skip::GetBlocksToMarkBad(counts, blocks, data, markCount);
    static uint32_t list[1] = {6};
    counts[1] = 1;
    blocks[1] = list;
    std::memset(data, 0x00, m_full_page_sz_bytes);
    *markCount = 1;
    return 0;
  }
  void CleanUpGetBlocksToMarkBad(int* counts, uint32_t** blocks) override {
    if (!asks.markBlock) return BBMgr_Skip::CleanUpGetBlocksToMarkBad(counts, blocks);
    counts[1] = 0;
    blocks[1] = nullptr;
  }
  int GetNumBlocksPreProg() override { return asks.preProgBlock < 0 ? 0 : 1; }
  int GetPreProgBlock(uint32_t, uint32_t* phys) override {
    for (int s = 0; s < 4; ++s) phys[s] = asks.preProgPhys;
    return asks.preProgBlock;
  }
  int FillBadBlocksWithZeros() override { return asks.eraseBeforeFill ? 1 : 0; }
  int EraseBadBlockBeforeFillWithZeros() override { return asks.eraseBeforeFill ? 1 : 0; }
  bool BBMDisturbBlankCheck() override { return asks.disturbBlankCheck; }
  // The pre-programmed block beyond the image has its data in the window
  // the engine hands over.
  void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, unsigned char* data[4],
                   ImagePageInfo& info) override {
    if (block < NumBlocksProgGet()) return BBMgr_Skip::PageDataGet(block, page, mode, data, info);
    mode = DATA_MODE_IMAGE;
    for (int s = 0; s < 4; ++s) {
      data[s] = reinterpret_cast<unsigned char*>(info.pBuffer) + page * m_full_page_sz_bytes;
    }
  }
};

constexpr uint32_t kAskingSchemeId = 247;
bool QueryAskingScheme(BadBlockMgr::BB_SUPPORT_QUERY_E q, void** out) {
  return BBSchemeQueryAnswer(q, out, "Engine result-code test scheme", kAskingSchemeId,
                             "result_codes_test", AskingScheme::Construct);
}
const int kAskingSchemeRegistered = BadBlockMgr::AddBBScheme(QueryAskingScheme);

class ResultCodes : public OpsTest {
 protected:
  void SetUp() override {
    OpsTest::SetUp();
    (void)kAskingSchemeRegistered;
    asks = SchemeAsks{};
  }
  void Build() {
    Stop();
    BuildProgrammer();
    host().SetFeature("Bad block handling type", kAskingSchemeId);
    SetPatternImage(4);
  }
  void AllBusyAfter(uint8_t command) {
    for (unsigned s = 0; s < 4; ++s) chip(s).NeverReadyAfter(command);
  }
};

enum class Op { kErase, kBlankCheck, kVerify };

// A device that stays busy: each operation ends with its own code, and a
// stop request does not hide a failing reset.
TEST_P(ResultCodes, DeviceThatStaysBusy) {
  struct Case {
    const char* what;
    Op op;
    uint8_t busyAfter;
    bool stop;
    int processor, stateMachine;
  };
  const Case cases[] = {
      // The reset after each block erase.
      {"erase reset", Op::kErase, 0xFF, false, 10, 10},
      // The closing reset (processor) or the one before the run.
      {"blank check reset", Op::kBlankCheck, 0xFF, false, 3, 3},
      // A read command that never gets ready.
      {"blank check read", Op::kBlankCheck, 0x30, false, 3, 3},
      {"verify read", Op::kVerify, 0x30, false, 11, 11},
      // A stop request: the state machine's run starts with a reset that
      // fails (6); the processor path stops (1) and its closing reset
      // fails (11).
      {"verify stop", Op::kVerify, 0xFF, true, 11, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Build();
    Start();
    if (c.op == Op::kVerify) {
      ASSERT_EQ(0, Program());
    }
    AllBusyAfter(c.busyAfter);
    if (c.stop) host().AbortAfterCalls(0);
    const int r = c.op == Op::kErase ? Erase() : c.op == Op::kBlankCheck ? BlankCheck() : Verify();
    host().NeverAbort();
    EXPECT_EQ(r, GetParam() == Path::kProcessor ? c.processor : c.stateMachine);
  }
}

// Programming one DUT: 0 programmed, 1 stopped before the data, 2 the
// device stayed busy before the program command (no socket left).
TEST_P(ResultCodes, ProgrammingOneDut) {
  struct Case {
    const char* what;
    bool stop;
    bool busy;
    int result;
  };
  for (const Case& c : {Case{"programmed", false, false, 0}, Case{"stopped", true, false, 1},
                        Case{"busy", false, true, 2}}) {
    SCOPED_TRACE(c.what);
    Build();
    // The wait gives up only when no socket is left: DUT 1 alone.
    if (c.busy) host().SetJobMask(0x2);
    Start();
    if (c.busy) chip(1).NeverReadyAfter(0x70);
    std::vector<uint8_t> page(PageBytes(), 0x00);
    uint32_t dieBlocks[4] = {3, 3, 3, 3};
    if (c.stop) host().AbortAfterCalls(0);
    EXPECT_EQ(c.result, Call([&] {
                return engine().PageProgramDut(1, 3, dieBlocks, 0, page.data(),
                                               geometry().PageUnits());
              }));
    host().NeverAbort();
    EXPECT_EQ(chip(1).ProgramCount(3, 0), c.result == 0 ? 1u : 0u);
    for (unsigned s : {0u, 2u, 3u}) EXPECT_EQ(chip(s).ProgramCount(3, 0), 0u) << s;
  }
}

// Errors of the first-call work and of the blank check's scheme buffer.
TEST_P(ResultCodes, FirstCallWorkAndBlankCheckRaise) {
  struct Case {
    const char* what;
    uint32_t code;
    const char* text;
  };
  const Case cases[] = {
      {"pre-programmed block buffer", 553, "No Enough Memory!"},
      {"pre-programmed block beyond the image file", 552, "ImageBufGet Failed"},
      {"reset before the marks", 553, "Unknown error calling ResetDie"},
      {"blank check buffer", 553, "No Enough Memory!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    asks = SchemeAsks{};
    const std::string what = c.what;
    asks.preProgBlock = what.rfind("pre-programmed", 0) == 0 ? 2 : -1;
    asks.markBlock = what == "reset before the marks";
    asks.disturbBlankCheck = what == "blank check buffer";
    Build();
    Start();
    if (what == "pre-programmed block beyond the image file") {
      // The image ends inside block 2.
      host().Image().resize(2 * BlockBytes() + PageBytes());
    } else if (what == "reset before the marks") {
      AllBusyAfter(0xFF);
    } else {
      host().FailAllocation(1);
    }
    EXPECT_EQ(-1, asks.disturbBlankCheck ? BlankCheck() : Program());
    EXPECT_EQ(lastRaise.code, c.code);
    EXPECT_EQ(lastRaise.text, c.text);
    for (unsigned s = 0; s < 4; ++s) EXPECT_EQ(chip(s).ProgramTotal(), 0u) << s;
  }
}

// With the scheme's erase before a zero fill, the bad block is erased in
// the DUT where it is bad and nowhere else, then filled.
TEST_P(ResultCodes, EraseBeforeZeroFillOnlyInTheBadDut) {
  asks.eraseBeforeFill = true;
  Build();
  chip(2).SetFactoryBad(3);
  Start();
  EXPECT_EQ(0, Program());
  EXPECT_EQ(chip(2).EraseCount(3), 1u);
  for (unsigned s : {0u, 1u, 3u}) EXPECT_EQ(chip(s).EraseCount(3), 0u) << s;
  const std::vector<uint8_t> zeros(PageBytes(), 0x00);
  EXPECT_EQ(chip(2).PageBytes(3, 0), zeros);
  EXPECT_EQ(chip(2).PageBytes(3, 1), zeros);
  EXPECT_TRUE(HoldsImage(2));
}

// A pre-programmed block that the scheme places beyond the image is
// written erased (0xFF) and verified; the host's block flags stay as they
// are.
TEST_P(ResultCodes, PreProgrammedBlockBeyondTheImageIsWrittenErased) {
  asks.preProgBlock = static_cast<int>(geometry().blocks);
  asks.preProgPhys = geometry().blocks - 1;
  Build();
  Start();
  EXPECT_EQ(0, Program()) << lastRaise.code << " " << lastRaise.text;
  const uint32_t last = geometry().blocks - 1;
  for (unsigned s = 0; s < 4; ++s) {
    EXPECT_EQ(chip(s).ProgramCount(last, 0), 1u) << s;
    EXPECT_TRUE(chip(s).BlockErased(last)) << s;
    EXPECT_TRUE(HoldsImage(s)) << s;
  }
  EXPECT_TRUE(host().BlockFlagSets().empty());
  EXPECT_TRUE(Fails().empty());
}

// A pre-programmed block whose last page fails to program is caught by
// the status check before the block is read back: a program failure of
// that socket, not a verify failure.
TEST_P(ResultCodes, PreProgrammedBlockLastPageStatusBeforeItsVerify) {
  asks.preProgBlock = 2;
  Build();
  chip(1).FailProgramAt(10, geometry().pages_per_block - 1);
  Start();
  EXPECT_EQ(0, Program());
  ASSERT_EQ(Fails().size(), 1u);
  EXPECT_EQ(Fails()[0].op, 3u);
  EXPECT_EQ(Fails()[0].mask, 0x2u);
  for (unsigned s : {0u, 2u, 3u}) EXPECT_EQ(chip(s).SaveBlock(10), ImageBlock(2)) << s;
}

// An OTP entry sequence longer than the record's 14 command bytes is
// refused before anything is sent.
TEST_F(OpsFixture, OtpEntrySequenceLongerThanTheRecordIsRefused) {
  withOtp = true;
  setup.chip.otp.entry = std::vector<uint8_t>(15, 0x29);
  setup.chip.otp.first_row = 0;
  setup.chip.otp.rows = 4;
  BuildProgrammer();
  host().SetFeature("Bad block handling type", 1);
  SetPatternImage(4);
  Start(Path::kProcessor);
  EXPECT_EQ(-1, BlankCheck());
  EXPECT_EQ(lastRaise.code, 553u);
  EXPECT_EQ(host().CallCount("HostSlot12"), 0u);
}

INSTANTIATE_TEST_SUITE_P(Paths, ResultCodes,
                         ::testing::Values(Path::kProcessor, Path::kStateMachine), PathName);

}  // namespace
}  // namespace opstest
