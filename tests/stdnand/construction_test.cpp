// The device file and the engine's construction: the records the host
// reads, the factory, the construction forms, the mark defaults and the
// driver's parameter record; and that engine, driver and every registered
// scheme fit the static buffer together.
#include <cstddef>
#include <cstring>
#include <string>

#include "AlgoCreate.h"
#include "tests/stdnand/engine_fixture.h"
#include "tests/support/vtable_slot.h"

namespace enginetest {
namespace {

using testsupport::CatchRaise;
using testsupport::Raised;

using ConstructionTest = EngineTest;

// Pins down what the host and the driver rely on when a device is loaded: the raw bytes of the
// device record, the pin table, the factory and creation calls, and the order of the virtual
// functions. Tests that vary the device change the fixture's parameters before creating, because
// the engine derives its fields while it is built. Engines are destroyed before the next one is
// created, and a creation that raises leaves the engine pointer null.
TEST_F(ConstructionTest, DeviceParametersAreTheHostsBigEndianBytes) {
  const uint8_t expected[84] = {
      0, 0, 0, 1,  0, 0, 0x08, 0x85,  0x64, 0, 0, 0xEC,  0x00, 0xBC, 16, 0,
      0x10, 0x80, 0, 0,  0, 0, 0x08, 0x00,  0, 153, 0, 180, 0x03, 0x20, 0, 160,
      0, 0, 0, 0,  0, 0, 0x0B, 0xB8,  0, 0, 0x13, 0x88,  0, 0, 0, 3,
      0, 0, 0x80, 0,  0, 0, 0, 1,  0, 0, 0, 0,  0, 0, 0, 0,
      0, 0, 0, 0,  0, 0, 0, 0,  0, 0, 0, 0,  0, 0, 0, 0,  0, 0, 0, 0};
  // The size check stops padding or a new field at compile time, before the copy below could hide
  // it. The byte comparison then fixes the order: 0, 0, 0x08, 0x85 is 2181 with the high byte
  // first.
  static_assert(sizeof(DEVPARMS) == sizeof expected, "84 bytes");
  uint8_t bytes[84];
  std::memcpy(bytes, &SAM_KA100O015DB_BGA153::_parms, sizeof bytes);
  for (size_t i = 0; i < sizeof bytes; ++i) EXPECT_EQ(expected[i], bytes[i]) << "offset " << i;
}

TEST_F(ConstructionTest, PinTableNamesEveryBall) {
  using SAM_KA100O015DB_BGA153::_pins;
  unsigned used = 0;
  for (unsigned i = 0; i < SAM_KA100O015DB_BGA153::kBalls; ++i) {
    // The name 0x1F marks an unused ball, which must have level 0. Counting the others catches an
    // entry that was lost or added.
    if (_pins[i].m_pinName == 0x1Fu) {
      EXPECT_EQ(0u, _pins[i].m_pinLevel) << i;
    } else {
      ++used;
    }
  }
  EXPECT_EQ(25u, used);
  auto kind = [&](uint32_t pin) {
    for (const DEVPINS& p : _pins) {
      if (p.m_pinName == pin) return static_cast<uint32_t>(p.m_pinLevel);
    }
    // All ones cannot equal an expected kind, so a pin missing from the table fails the
    // comparison.
    return 0xFFFFFFFFu;
  };
  EXPECT_EQ(11u, kind(3));
  EXPECT_EQ(6u, kind(8));
  EXPECT_EQ(1u, kind(225));
  EXPECT_EQ(4u, kind(0x67));
}

TEST_F(ConstructionTest, TheFactoryBuildsTheEngineFromTheDeviceTables) {
  TWAlgorithm* alg = AlgoCreate();
  ASSERT_NE(nullptr, alg);
  EXPECT_EQ(AlgorithmTypes::ALGO_TYPE_STDNAND, alg->AlgoTypeGet());
  // The downcasts rely on the type code just checked; they go through the class hierarchy so that
  // the compiler can adjust the pointer for each base.
  FlashAlg* flash = static_cast<FlashAlg*>(alg);
  EXPECT_EQ(2048u, flash->GetNumSectors());
  StdNand* nand = static_cast<StdNand*>(flash);
  EXPECT_EQ(2048u, nand->m_DevBlocks);
  EXPECT_EQ(64u, nand->m_PagesPerBlock);
  EXPECT_EQ(2112u, nand->m_PageWords);
  // On the 16-bit bus a page of 2112 words takes twice as many bytes.
  EXPECT_EQ(4224u, nand->m_PageBytes);
  EXPECT_EQ(70u, nand->m_read_timeout);
  EXPECT_EQ(5000u, nand->m_reset_timeout);
  const uint32_t pins[5] = {8, 10, 9, 190, 189};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(pins[i], nand->m_Pins[i]) << i;
  EXPECT_TRUE(DebugContains("StdNand CtorInit\n"));
  TWAlgorithm::AlgorithmDestruct(alg);
  // The message shows that destruction through the base pointer reached the engine's own
  // destructor.
  EXPECT_TRUE(DebugContains("StdNand dtor\n"));
}

TEST_F(ConstructionTest, MarkDefaultsFollowTheBadMarkWordAndTheBusWidth) {
  struct Case {
    uint8_t width;
    uint32_t markWord;
    bool use8Bit;
    uint8_t offset;
    uint16_t mask;
  };
  // Bit 15 of the mark word says that its low bits give the offset: 0x8005 yields 5, and 0x8000 an
  // explicit 0. Without it the offset follows the bus: 5 for 8 bits, 0 for 16 bits, or 2 for 16
  // bits with 8-bit marking. The mask depends on the width alone and leaves out the upper byte on
  // an 8-bit bus.
  const Case cases[] = {
      {16, 0x8000, false, 0, 0},      {16, 0x8005, false, 5, 0}, {8, 0x8007, false, 7, 0xFF00},
      {8, 0, false, 5, 0xFF00},       {16, 0, true, 2, 0},       {16, 0, false, 0, 0},
  };
  for (const Case& c : cases) {
    parms.m_DataWidth = c.width;
    parms.m_bbMarkSpec = c.markWord;
    ASSERT_NE(nullptr, Create(c.use8Bit));
    EXPECT_EQ(c.offset, engine->m_BadBlkmarkOffset) << int(c.width) << " " << c.markWord;
    EXPECT_EQ(c.mask, engine->m_DefaultBBMarkMask) << int(c.width) << " " << c.markWord;
    EXPECT_EQ(c.width, engine->m_DataWidth);
    Destroy();
  }
}

TEST_F(ConstructionTest, TheK719AdapterNeedsTheSePinOnA9) {
  parms.m_algoNumber = 54;
  params.pinSE = 169;
  ASSERT_NE(nullptr, Create());
  EXPECT_TRUE(engine->m_bSpecialDevice);
  Destroy();

  // The same algorithm number without the pin raises during creation, so the assignment to engine
  // never happens.
  params.pinSE = 0;
  const Raised r = CatchRaise([this] { Create(); });
  EXPECT_TRUE(r.raised);
  EXPECT_EQ(552u, r.code);
  EXPECT_EQ("m_pinSE must be A9 on adapter K719", r.text);
  EXPECT_EQ(nullptr, engine);
}

TEST_F(ConstructionTest, ThePinlessFormServesOnlyTheOlderAdapters) {
  // This parameter record sets no pins; the engine fills in the fixed set that goes with the
  // algorithm number, including the SE pin 169.
  StdNandParams old{};
  old.devBlocks = 16;
  old.imageBlocks = 16;
  old.pagesPerBlock = 4;
  old.blkBadMax = 4;
  old.pageMainWords = 2048;
  old.pageSpareWords = 64;
  old.aleStyle = 5;
  old.progTimeout = 70;
  old.resetTimeout = 5000;

  parms.m_algoNumber = 2125;
  engine = StdNand::CreateObj(&parms, SAM_KA100O015DB_BGA153::_pins,
                              SAM_KA100O015DB_BGA153::_sects, &old, false);
  ASSERT_NE(nullptr, engine);
  const uint32_t pins[5] = {8, 166, 167, 165, 164};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(pins[i], engine->m_Pins[i]) << i;
  EXPECT_EQ(169u, engine->m_pinSE);
  EXPECT_EQ(16u, engine->m_DevBlocks);
  Destroy();

  // Nothing but the algorithm number changes, which shows that it alone decides whether the form
  // without pins is accepted.
  parms.m_algoNumber = 2181;
  const Raised r = CatchRaise([&] {
    engine = StdNand::CreateObj(&parms, SAM_KA100O015DB_BGA153::_pins,
                                SAM_KA100O015DB_BGA153::_sects, &old, false);
  });
  EXPECT_EQ(552u, r.code);
  EXPECT_EQ("Obsolete ctor used; please use Parameterset with Pins", r.text);
  EXPECT_EQ(nullptr, engine);
}

TEST_F(ConstructionTest, TheOtherFormsKeepTheirTablesAndValues) {
  NAND_OTP_Info otp{};
  NandDieInfo dies[2] = {{0xBC, 8, 0, 7}, {0xBC, 12, 8, 15}};
  // The trailing values 1 to 5 are distinct, so two swapped limits would show: start, image start,
  // end, image end, then the overall maximum.
  engine = StdNand::CreateObj(&parms, SAM_KA100O015DB_BGA153::_pins,
                              SAM_KA100O015DB_BGA153::_sects, &params, &otp, dies, 1, 2, 3, 4, 5,
                              false);
  ASSERT_NE(nullptr, engine);
  // The pointers themselves are compared: the engine refers to the caller's tables and makes no
  // copy, so they must stay valid while it uses them.
  EXPECT_EQ(&otp, engine->m_pOTPInfo);
  EXPECT_EQ(dies, engine->m_pDieInfo);
  EXPECT_EQ(1u, engine->m_DieAvailStart);
  EXPECT_EQ(2u, engine->m_DieImageStart);
  EXPECT_EQ(3u, engine->m_DieAvailEnd);
  EXPECT_EQ(4u, engine->m_DieImageEnd);
  EXPECT_EQ(5u, engine->m_WholeAvailMax);
  Destroy();

  DEVSECTORGROUPS groups[2] = {{0, 16, 0x21000}, {0, 0, 0}};
  DEVPARMS_64 parms64{0x10800000ull * 4, 16};
  engine = StdNand::CreateObj(&parms, SAM_KA100O015DB_BGA153::_pins, groups, &params, nullptr,
                              nullptr, &parms64, AlgorithmTypes::ALGO_TYPE_8, 0x100000000ull, 2,
                              0x200000000ull, 4, 0x300000000ull, true);
  ASSERT_NE(nullptr, engine);
  EXPECT_EQ(AlgorithmTypes::ALGO_TYPE_8, engine->AlgoTypeGet());
  // These limits lie above 32 bits; a 32-bit step anywhere on the way would turn 0x100000000 into
  // 0.
  EXPECT_EQ(0x100000000ull, engine->m_DieAvailStart);
  EXPECT_EQ(0x200000000ull, engine->m_DieAvailEnd);
  EXPECT_EQ(0x300000000ull, engine->m_WholeAvailMax);
  EXPECT_EQ(groups, engine->GetDevSectorGroups());
  EXPECT_EQ(&parms64, engine->GetDevParms64());
  // The form with sector groups has no plain sector table, so code that walks sectors has to check
  // for null first.
  EXPECT_EQ(nullptr, engine->GetDevSectors());
  EXPECT_TRUE(engine->m_bUse8BitBadBlockMarking);
}

TEST_F(ConstructionTest, DriverRecordTakesTheAddressBytesOfTheStyle) {
  ASSERT_NE(nullptr, Create());
  // The counts match the full address sequences: style 0 sends one column and two row bytes, style
  // 5 two and three.
  const uint32_t bytes[8] = {3, 4, 4, 5, 4, 5, 5, 5};
  for (uint32_t style = 0; style < 8; ++style) {
    engine->m_AleStyle = style;
    NAND_API_PARMS p{};
    engine->InitAPIParams(&p);
    EXPECT_EQ(bytes[style], p.NumAddrBytes) << style;
    EXPECT_EQ(2112u, p.PageSize);
    EXPECT_EQ(16u, p.DataWidth);
    EXPECT_TRUE(p.TwoByteReadCmd);
  }
  // Style 8 is the first value past the table and has to raise instead of leaving a driver record
  // with a made-up byte count.
  engine->m_AleStyle = 8;
  NAND_API_PARMS p{};
  const Raised r = CatchRaise([&] { engine->InitAPIParams(&p); });
  EXPECT_EQ(552u, r.code);
  EXPECT_EQ("m_AleStyle invalid", r.text);
}

using testsupport::SlotOf;

TEST_F(ConstructionTest, TheEnginesOwnOperationsFollowThePagingPartInOrder) {
  using S = StdNand;
  using I = ImagePageInfo;
  // Callers that use table positions depend on this order. A virtual function inserted, removed or
  // moved between these entries shifts the later ones. The casts choose one overload where a name
  // has several.
  const size_t slots[] = {
      SlotOf(&S::SetUpPrePowerUp),
      SlotOf(&S::SetUpPostPowerUp),
      SlotOf(&S::Program_Std),
      SlotOf(&S::Verify_Std),
      SlotOf(&S::BlankCheck_Std),
      SlotOf(&S::Program_SM),
      SlotOf(&S::Verify_SM),
      SlotOf(&S::BlankCheck_SM),
      SlotOf(&S::ProgStatusCheck),
      SlotOf(&S::GetProgResult),
      SlotOf(static_cast<int (S::*)(uint32_t, uint32_t*, uint32_t*)>(&S::EraseBlock)),
      SlotOf(static_cast<int (S::*)(I&, uint32_t, uint32_t*)>(&S::ProgramBlock_Std)),
      SlotOf(&S::ProgramBlock_SM),
      SlotOf(&S::VerifyBlock_Std),
      SlotOf(&S::VerifyBlock_SM),
      SlotOf(&S::PreProgVeriBlocks),
      SlotOf(&S::PreProgVeriBlocksFlagRestore),
      SlotOf(&S::BlankCheckOTP),
      SlotOf(&S::ProgramOTP),
      SlotOf(&S::VerifyOTP),
      SlotOf(&S::ReadOTP),
      SlotOf(&S::BlockNumTranslate),
      SlotOf(&S::MisCompare),
      SlotOf(&S::CheckDieExist),
      SlotOf(&S::SwitchToDie),
      SlotOf(&S::GetBBMarkPages),
      SlotOf(&S::GetRealBBMarkPage),
  };
  // They follow the paging part (whose table is the object's first); the
  // entries that the ABI gives the overrides of FlashAlg's operations come
  // between.
  EXPECT_GT(slots[0], SlotOf(&FlashAlg64::ReadSecProt));
  // Each entry must lie exactly its index behind the first, so the message names the first
  // function out of place.
  for (size_t i = 1; i < sizeof slots / sizeof slots[0]; ++i) EXPECT_EQ(slots[0] + i, slots[i]) << i;
}

// The engine, its driver and the largest registered scheme share the
// static buffer: every scheme is built in turn beside engine and driver.
TEST_F(ConstructionTest, EngineDriverAndEveryRegisteredSchemeFitTheStaticBuffer) {
  ASSERT_NE(nullptr, Create());
  ASSERT_FALSE(CreateAndInit().raised);
  engine->m_bb_mgr_p->DeleteObj();  // the last block taken
  // Cleared so that teardown does not reach the scheme that was just deleted.
  engine->m_bb_mgr_p = nullptr;

  BadBlockMgr::BB_SCHEME_PARAMS p{};
  // The sizes are those of the full device, 2048 blocks of 64 pages, and not of the small test
  // geometry, so the schemes are measured at the size they have to serve.
  p.dev_blocks = 2048;
  p.image_blocks = 2048;
  p.pages_per_blk = 64;
  p.blk_bad_max = 40;
  p.page_size = 2048;
  p.spare_size = 64;
  p.flashapi_p = hostp;
  p.dev_width = 16;
  int built = 0;
  for (int i = 0; i < BadBlockMgr::iNumBBQEntries; ++i) {
    const char* name = "?";
    BadBlockMgr::BBSchemeGetName(BadBlockMgr::BBQ_Ptrs[i], &name);
    BadBlockMgr* scheme = nullptr;
    const Raised r = CatchRaise(
        [&] { BadBlockMgr::BBSchemeContruct(BadBlockMgr::BBQ_Ptrs[i], &p, &scheme); });
    // Code 31 is the one that means the buffer was too small. A scheme may raise another code for
    // reasons of its own; it then leaves the pointer null and is not counted as built.
    EXPECT_NE(31u, r.code) << name << " does not fit beside engine and driver";
    if (scheme != nullptr) {
      // Giving the memory back before the next turn lets every scheme start from the same free
      // space.
      scheme->DeleteObj();
      ++built;
    }
  }
  // Without this count the test would also pass if every scheme raised some other code and none
  // was ever placed in the buffer.
  EXPECT_GT(built, 2);
}

}  // namespace
}  // namespace enginetest
