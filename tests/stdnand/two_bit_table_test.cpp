// The engine's table-style detection against the two-bit bad-block table:
// a scheme built on the table's building block writes each socket's main
// and mirror tables through Program, and at the next power-up the engine
// reads them back instead of scanning the marks.
#include <cstring>
#include <vector>

#include "bbm/BBMgr_Skip.h"
#include "bbm/common/block_flags.h"
#include "bbm/common/two_bit_bbt.h"
#include "tests/stdnand/ops_fixture.h"

namespace opstest {
namespace {

constexpr uint32_t kTableSchemeId = 4001;

// Page 0 of the last block holds the main table, of the block before it
// the mirror: the body from byte 0, the signature and version right after
// it, in the target's byte order. Only those two blocks are programmed;
// both are read back, and the tables count once every active socket has
// one.
class TableTestScheme : public BBMgr_Skip {
 public:
  using BBMgr_Skip::BBMgr_Skip;
  using BBMgr_Skip::BlockNumTranslate;

  ~TableTestScheme() override {
    for (uint8_t*& p : m_pages) HostFree(p);
  }

  void Initialize() override {
    BBMgr_Skip::Initialize();
    if (!m_reader.Allocate(m_flashapi_p, m_dev_blocks, m_full_page_size)) {
      RaiseError(553, "no memory for the table");
    }
    for (uint8_t*& p : m_pages) {
      if (p == nullptr) p = static_cast<uint8_t*>(HostAllocOrRaise(m_page_sz_bytes, "table page"));
    }
    BlockFlagsSetRange(m_flashapi_p, 0, m_dev_blocks - 3, 0);
    BlockFlagsSetRange(m_flashapi_p, m_dev_blocks - 2, m_dev_blocks - 1, 1);
    m_flashapi_p->BlockFlagsCommit();
  }

  uint32_t NumBlocksProgGet() override { return m_dev_blocks; }
  void BlockNumTranslate(uint32_t block, uint32_t phys[4]) override {
    for (uint32_t s = 0; s < kSockets; ++s) phys[s] = block;
  }

  void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, unsigned char* data[4],
                   ImagePageInfo& info) override {
    BadBlockMgr::PageDataGet(block, page, mode, data, info);
    if (page != 0 || block < m_dev_blocks - 2) return;
    mode = DATA_MODE_SCHEME;
    const bbm::BbtCopy copy = block == m_dev_blocks - 1 ? bbm::BbtCopy::kMain : bbm::BbtCopy::kMirror;
    for (uint32_t s = 0; s < kSockets; ++s) {
      std::memset(m_pages[s], 0xFF, m_page_sz_bytes);
      bbm::BbtBodyWriteSocket(*this, s, m_pages[s], Body(), 0);
      bbm::BbtHeaderWrite(m_pages[s] + Body(), copy);
      BBMgr_SwapEndian(m_pages[s], 0, nullptr, 0);
      data[s] = m_pages[s];
    }
  }

  BBMARK_STYLE_E BB_QueryStyle() override { return BBMARK_TABLE; }
  int BB_InitialHandleBBMark() override { return m_reader.Reset(); }
  int BB_TableGetNumPages() override { return Placement().NumPages(); }
  int BB_TableQueryPage(int index, int& block, int& page) override {
    return Placement().QueryPage(index, block, page);
  }
  int BB_TableAnalyzeResult(int index, uint16_t* pages[4]) override {
    return m_reader.Analyze(*this, index, BB_TableGetNumPages(), pages,
                            [&](uint32_t s, const uint8_t* page) {
                              if (!bbm::BbtHeaderValid(page + Body())) return;
                              m_reader.MarkBody(s, page, Body(), 0);
                              m_reader.NoteFound(s, index, Placement().firstBlock + index);
                            });
  }
  int BB_GetBadBlockInfo(unsigned char* out) override {
    return m_reader.CopyInfo(out, m_reader.AllFound(ActiveDUTMask(), 0));
  }

 private:
  uint32_t Body() const { return bbm::BbtBodyBytes(m_dev_blocks); }
  bbm::BbtPlacement Placement() const { return {m_dev_blocks - 2, 2, 1, 0}; }

  bbm::BbtReader m_reader;
  uint8_t* m_pages[kSockets] = {nullptr, nullptr, nullptr, nullptr};
};

const int _BBDummy =
    RegisterBBScheme<TableTestScheme, kTableSchemeId>("Two-bit table test scheme", "two_bit_table_test");

// A page as the target reads it: the bytes of every bus unit exchanged.
std::vector<uint8_t> TargetOrder(std::vector<uint8_t> page) {
  for (size_t k = 0; k + 1 < page.size(); k += 2) std::swap(page[k], page[k + 1]);
  return page;
}

using TwoBitTableTest = OpsTest;

TEST_P(TwoBitTableTest, TablesProgrammedOnceAreWhatTheNextPowerUpReads) {
  BuildProgrammer();
  host().SetFeature("Bad block handling type", kTableSchemeId);
  host().SetFeature("bad block detection", 2);  // blank devices: scan the marks
  chip(1).SetFactoryBad(3);
  chip(2).SetFactoryBad(5);
  chip(2).SetFactoryBad(6);
  Start();
  if (HasFatalFailure()) return;
  const uint8_t* info = engine().m_PrimaryBadBlockInfo_p;
  EXPECT_EQ(0x02, info[3]);
  EXPECT_EQ(0x04, info[5]);

  SetPatternImage(16);
  ASSERT_EQ(0, Program()) << lastRaise.text;
  struct Expected {
    unsigned socket;
    uint8_t byte0, byte1;
  };
  for (const Expected& e : {Expected{0, 0xFF, 0xFF}, Expected{1, 0x3F, 0xFF}, Expected{2, 0xFF, 0xC3}}) {
    for (uint32_t block : {14u, 15u}) {
      const std::vector<uint8_t> page = TargetOrder(chip(e.socket).PageBytes(block, 0));
      EXPECT_EQ(e.byte0, page[0]) << e.socket << "/" << block;
      EXPECT_EQ(e.byte1, page[1]) << e.socket << "/" << block;
      EXPECT_EQ(0xFF, page[2]);
      EXPECT_EQ(0, std::memcmp(&page[4], block == 15 ? "Bbt0\x01" : "1tbB\x01", 5)) << block;
    }
  }
  EXPECT_TRUE(chip(0).PageErased(3, 0));  // only the table blocks are written

  // Before the next power-up: a new factory mark the tables do not know,
  // and two blocks a target marked worn in socket 0 with 01 (block 2, main
  // table) and 10 (block 7, mirror).
  Stop();
  chip(3).SetFactoryBad(9);
  chip(0).PokeBits(15, 0, 0, 0x0020);
  chip(0).PokeBits(14, 0, 0, 0x4000);
  host().ClearRecords();
  Start();
  if (HasFatalFailure()) return;
  info = engine().m_PrimaryBadBlockInfo_p;
  std::vector<uint8_t> expected(16, 0);
  expected[2] = expected[7] = 0x01;
  expected[3] = 0x02;
  expected[5] = expected[6] = 0x04;
  EXPECT_EQ(expected, std::vector<uint8_t>(info, info + 16));
  for (const std::string& line : host().EventLog()) {
    EXPECT_EQ(std::string::npos, line.find("As error met")) << line;
  }
  EXPECT_TRUE(Fails().empty());
}

INSTANTIATE_TEST_SUITE_P(Paths, TwoBitTableTest,
                         ::testing::Values(Path::kProcessor, Path::kStateMachine), PathName);

}  // namespace
}  // namespace opstest
