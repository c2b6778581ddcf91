// Bad-block mark records against the devices (through detection) and
// against the image's spare data.
#include <cstring>
#include <string>
#include <vector>

#include "tests/stdnand/engine_fixture.h"

namespace enginetest {
namespace {

using testsupport::CatchRaise;
using testsupport::Raised;

// Spare unit values of mark page 0 of block 5 per DUT (unit 0, unit 1);
// the record of the scheme; which DUTs detection calls bad.
struct DeviceCase {
  const char* name;
  std::vector<uint16_t> record;
  uint16_t units[4][2];
  uint8_t bad;
};

class DeviceMarkTest : public EngineTest, public ::testing::WithParamInterface<DeviceCase> {};

void PutSpare(sim::NandChip& chip, uint32_t block, uint32_t page, uint32_t unit, uint16_t value) {
  const uint32_t u = chip.Geometry().main_units + unit;
  chip.PokeBits(block, page, u, static_cast<uint16_t>(chip.Unit(block, page, u) ^ value));
}

TEST_P(DeviceMarkTest, DetectionJudgesTheRecord) {
  const DeviceCase& c = GetParam();
  std::vector<uint16_t> record = c.record;
  hostp->SetFeature("Bad block handling type", kTestSchemeId);
  Script().record = record.data();
  for (unsigned n = 0; n < 4; ++n) {
    for (uint32_t u = 0; u < 2; ++u) PutSpare(*chips[n], 5, 0, u, c.units[n][u]);
  }
  PowerUp();
  if (HasFatalFailure()) return;
  EXPECT_EQ(c.bad, engine->m_PrimaryBadBlockInfo_p[5]);
  EXPECT_EQ(0, engine->m_PrimaryBadBlockInfo_p[4]);
  ExpectNoChipWarnings();
}

const DeviceCase kDeviceCases[] = {
    {"BothUnitsAnded", {1, 1, 15}, {{0, 0}, {0, 0xFFFF}, {0xFFFF, 0}, {0xFFFF, 0xFFFF}}, 0x1},
    {"SecondUnitOred", {0, 2, 15}, {{0, 0xFFFF}, {0xFFFF, 0}, {0xFFFF, 0xFFFF}, {0, 0}}, 0xA},
    {"EitherUnitOred", {2, 2, 15}, {{0, 0xFFFF}, {0xFFFF, 0x1}, {0xFFFF, 0xFFFF}, {0, 0}}, 0xB},
    {"LowByte", {4, 15}, {{0xFF00, 0}, {0x00FF, 0}, {0xFFFF, 0}, {0xFFFE, 0}}, 0x9},
    {"HighByte", {6, 15}, {{0xFF00, 0}, {0x00FF, 0}, {0xFFFF, 0}, {0x7FFF, 0}}, 0xA},
    {"NoTestCode", {0, 0, 15}, {{0, 0}, {0, 0}, {0, 0}, {0, 0}}, 0x0},
    {"Empty", {15}, {{0, 0}, {0, 0}, {0, 0}, {0, 0}}, 0x0},
};

INSTANTIATE_TEST_SUITE_P(Records, DeviceMarkTest, ::testing::ValuesIn(kDeviceCases),
                         [](const ::testing::TestParamInfo<DeviceCase>& i) {
                           return std::string(i.param.name);
                         });

using MarkTest = EngineTest;

// Counts the data reads chip n took after the last mark read command of a
// page (the reads of the record walk).
TEST_F(MarkTest, AFirstAndCodeThatFindsNoMarkEndsTheWalk) {
  std::vector<uint16_t> record = {1, 1, 15};
  hostp->SetFeature("Bad block handling type", kTestSchemeId);
  hostp->SetFeature("forcely close safety ID check", 1);
  Script().record = record.data();
  ASSERT_FALSE(CreateAndInit().raised);
  for (sim::NandChip* chip : chips) chip->EnableTrace(1 << 16);
  ASSERT_FALSE(CatchRaise([this] { engine->PowerUp(); }).raised);
  // Every mark page: reads after the bare 0x00 that returns to data output.
  size_t walks = 0, reads = 0;
  bool inWalk = false;
  for (const sim::NandTraceEntry& e : chips[0]->Trace()) {
    if (e.kind == sim::NandTraceKind::kCommand) {
      inWalk = e.value == 0x00;
      walks += inWalk;
    } else if (e.kind == sim::NandTraceKind::kDataRead && inWalk) {
      ++reads;
    }
  }
  // Minus the bare read commands of the resets (ResetDie reads block 0).
  EXPECT_GE(walks, 2u * 16);
  EXPECT_EQ(2u * 16, reads);
}

TEST_F(MarkTest, WithTheSpecialFlagOnlyDutsTakingPartCanBeMarked) {
  std::vector<uint16_t> record = {2, 15};
  hostp->SetFeature("Bad block handling type", kTestSchemeId);
  hostp->SetFeature("Bad Block Flag Type", 1);
  hostp->SetFeature("Special BB flag", 0x1234);
  Script().record = record.data();
  PutSpare(*chips[0], 6, 0, 0, 0x1234);
  PutSpare(*chips[1], 6, 0, 0, 0x0000);
  PutSpare(*chips[2], 6, 1, 0, 0x1234);
  chips[3]->SetId({0x0098, 0x00BC});  // fails at power-up: no cycles, no mark
  PowerUp();
  if (HasFatalFailure()) return;
  EXPECT_EQ(0x5, engine->m_PrimaryBadBlockInfo_p[6]);
  for (uint32_t b = 0; b < 16; ++b) {
    if (b != 6) {
      EXPECT_EQ(0, engine->m_PrimaryBadBlockInfo_p[b]) << b;
    }
  }
}

TEST_F(MarkTest, TheSpecialFlagTypeWithoutAFlagIsRefused) {
  std::vector<uint16_t> record = {2, 15};
  hostp->SetFeature("Bad block handling type", kTestSchemeId);
  hostp->SetFeature("Bad Block Flag Type", 1);
  Script().record = record.data();
  ASSERT_FALSE(CreateAndInit().raised);
  const Raised r = CatchRaise([this] { engine->PowerUp(); });
  EXPECT_EQ(552u, r.code);
  EXPECT_EQ("Cannot find Special BB mark", r.text);
}

// The image side: one page of the small device (2048 + 64 words) per
// socket buffer, erased, with the bytes of a case poked into the spare.
struct ImageCase {
  const char* name;
  bool hasRecord;
  std::vector<uint16_t> record;
  std::vector<std::pair<uint32_t, uint8_t>> spareBytes;  // byte offset in the spare, value
  uint32_t words;  // page data length in words; 0 = the whole page
  bool raises;
  std::string text;
};

class ImageMarkTest : public EngineTest, public ::testing::WithParamInterface<ImageCase> {};

TEST_P(ImageMarkTest, ImageSpareIsChecked) {
  const ImageCase& c = GetParam();
  ASSERT_NE(nullptr, Create());
  std::vector<uint8_t> page(engine->m_PageBytes, 0xFF);
  for (const auto& b : c.spareBytes) page[2 * 2048 + b.first] = b.second;
  uint8_t* data[4] = {page.data(), nullptr, nullptr, nullptr};
  std::vector<uint16_t> record = c.record;
  const uint32_t words = c.words != 0 ? c.words : engine->m_PageWords;
  const Raised r = CatchRaise([&] {
    engine->CheckImageBadBlkmark(words, data, BadBlockMgr::DATA_MODE_IMAGE, 3, 1,
                                 c.hasRecord ? record.data() : nullptr);
  });
  EXPECT_EQ(c.raises, r.raised);
  if (c.raises) {
    EXPECT_EQ(553u, r.code);
    EXPECT_EQ(c.text, r.text);
    EXPECT_TRUE(LogHas("Datafile has invalid bad block mark: blk=3, page=1"));
  }
}

const ImageCase kImageCases[] = {
    {"ErasedWordIsGood", false, {}, {}, 0, false, ""},
    {"MarkedWordIsRefused", false, {}, {{1, 0x00}}, 0, true,
     "m_DataWidth = 16, m_bUse8BitBadBlockMarking = 0, adjustedBBMarkOffset = 0, "
     "m_BadBlkmarkOffset = 0\n"},
    {"MainOnlyDataIsNotChecked", false, {}, {{0, 0x00}}, 2048, false, ""},
    {"AndErasedIsGood", true, {1, 15}, {}, 0, false, ""},
    {"AndMarkedIsRefused", true, {1, 15}, {{0, 0x12}}, 0, true,
     "Datafile has invalid bad block mark: blk=3, page=1 BBmark != NULL i =  1\n"},
    {"OrMarkedIsRefused", true, {0, 2, 15}, {{3, 0x00}}, 0, true,
     "Datafile has invalid bad block mark: blk=3, page=1 BBmark != NULL i =  2\n"},
    {"OrErasedIsGood", true, {0, 2, 15}, {{0, 0x00}}, 0, false, ""},
    {"LowByteOnly", true, {4, 15}, {{0, 0x00}}, 0, false, ""},
    {"HighByteMarked", true, {6, 15}, {{0, 0x7F}}, 0, true,
     "Datafile has invalid bad block mark: blk=3, page=1 BBmark != NULL i =  1\n"},
    {"NoTestCodeIsGood", true, {0, 0, 15}, {{0, 0}, {2, 0}}, 0, false, ""},
    {"EmptyRecordIsGood", true, {15}, {{0, 0}}, 0, false, ""},
    {"UnitsOutsideThePageDataAreNotTested", true, {0, 2, 15}, {}, 2049, false, ""},
    // An erased OR unit makes the page good, whatever a later AND unit holds.
    {"AnOrCodeSeenMakesTheUndecidedGood", true, {2, 1, 15}, {{2, 0x00}}, 0, false, ""},
};

INSTANTIATE_TEST_SUITE_P(Cases, ImageMarkTest, ::testing::ValuesIn(kImageCases),
                         [](const ::testing::TestParamInfo<ImageCase>& i) {
                           return std::string(i.param.name);
                         });

TEST_F(MarkTest, SocketBuffersAreCheckedEachAndNamedInTheText) {
  ASSERT_NE(nullptr, Create());
  std::vector<uint8_t> good(engine->m_PageBytes, 0xFF), bad(engine->m_PageBytes, 0xFF);
  bad[2 * 2048 + 1] = 0x00;
  uint8_t* data[4] = {good.data(), nullptr, bad.data(), good.data()};
  uint16_t record[] = {2, 15};
  Raised r = CatchRaise([&] {
    engine->CheckImageBadBlkmark(engine->m_PageWords, data, BadBlockMgr::DATA_MODE_SCHEME, 7, 0,
                                 record);
  });
  EXPECT_EQ(553u, r.code);
  EXPECT_EQ("Datafile has invalid bad block mark: blk=7, page=0 skt=2 BBmark != NULL i =  1\n",
            r.text);
  // In image mode only the first buffer counts.
  data[0] = good.data();
  r = CatchRaise([&] {
    engine->CheckImageBadBlkmark(engine->m_PageWords, data, BadBlockMgr::DATA_MODE_IMAGE, 7, 0,
                                 record);
  });
  EXPECT_FALSE(r.raised);
  // Nothing after the standard path completed.
  engine->m_bStdProgramDone = true;
  data[0] = bad.data();
  r = CatchRaise([&] {
    engine->CheckImageBadBlkmark(engine->m_PageWords, data, BadBlockMgr::DATA_MODE_IMAGE, 7, 0,
                                 record);
  });
  EXPECT_FALSE(r.raised);
}

TEST_F(MarkTest, ByteWideMarksUseTheByteOffset) {
  struct Case {
    uint8_t width;
    bool use8Bit;
    uint32_t hostLane;
    uint32_t markByte;  // spare byte that holds 0x00
    bool raises;
    std::string text;
  };
  const Case cases[] = {
      {8, false, 0, 5, true,
       "m_DataWidth = 8, m_bUse8BitBadBlockMarking = 0, adjustedBBMarkOffset = 0, "
       "m_BadBlkmarkOffset = 5\n"},
      {8, false, 0, 4, false, ""},
      {16, true, 0, 4, true,
       "m_DataWidth = 16, m_bUse8BitBadBlockMarking = 1, adjustedBBMarkOffset = 4, "
       "m_BadBlkmarkOffset = 2\n"},
      {16, true, 1, 4, false, ""},
      {16, true, 1, 5, true,
       "m_DataWidth = 16, m_bUse8BitBadBlockMarking = 1, adjustedBBMarkOffset = 5, "
       "m_BadBlkmarkOffset = 2\n"},
  };
  for (const Case& c : cases) {
    parms.m_DataWidth = c.width;
    parms.m_bbMarkSpec = 0;
    hostp->SetHostBuffer(8, c.hostLane);
    ASSERT_NE(nullptr, Create(c.use8Bit));
    std::vector<uint8_t> page(engine->m_PageBytes, 0xFF);
    const uint32_t spare = 2048 * c.width / 8;
    page[spare + c.markByte] = 0x00;
    uint8_t* data[4] = {page.data(), nullptr, nullptr, nullptr};
    const Raised r = CatchRaise([&] {
      engine->CheckImageBadBlkmark(engine->m_PageWords, data, BadBlockMgr::DATA_MODE_IMAGE, 0, 0,
                                   nullptr);
    });
    EXPECT_EQ(c.raises, r.raised) << int(c.width) << " " << c.markByte;
    EXPECT_EQ(c.text, r.text);
    Destroy();
  }
}

}  // namespace
}  // namespace enginetest
