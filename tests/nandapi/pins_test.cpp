// Control pins and processor-driven bus cycles.
#include <gtest/gtest.h>

#include <algorithm>

#include "ByteOrder.h"

#include "driver_fixture.h"

namespace drivertest {
namespace {

using sim::addr::kFpgaBase;

class PinsTest : public DriverTest {};

// InitPins takes CE, WE, OE, ALE and CLE in that order. The dedicated WE and OE pins are recorded
// in m_switchMask[2], while ALE and CLE, being address lines here, go into m_switchMask[1].
TEST_F(PinsTest, DevicePinsOnTheAcceleratedFpga) {
  InitAccelerated(5);
  fpga->SetSelector(4, 0xFFFFFFFF);
  ClearCalls();
  api->InitPins(PIN_CE, PIN_WE, PIN_OE, PIN_A30, PIN_A29);
  // Address line n becomes the mask 1 << n, so A30 gives 0x40000000 and A29 gives 0x20000000.
  // m_switchMask[1] is the OR of the two, 0x60000000.
  EXPECT_EQ(0x40000000u, api->m_aleMask);
  EXPECT_EQ(0x20000000u, api->m_cleMask);
  EXPECT_EQ(0x60000000u, api->m_switchMask[1]);
  EXPECT_EQ(0x3u, api->m_switchMask[2]);  // OE 9 and WE 10
  EXPECT_EQ(0x2C000000u, fpga->SmReg(0xA0));
  // Selector 4 was preset to all ones so that cleared bits show: only bits 29 and 30 may drop, and
  // the other 30 bits must survive.
  EXPECT_EQ(0x9FFFFFFFu, fpga->Selector(4));  // CLE and ALE low
  // Entries are service, pin, a and b, in call order. Address line n has pin number 160 + n, so
  // after the service 20 call come ALE (190), CLE (189), pin 8, WE (10) and OE (9). Reordering the
  // calls inside InitPins fails this test.
  const std::vector<PinCall> expected = {
      {20, 16, 0, 0}, {10, 190, 1, 0}, {10, 189, 1, 0}, {10, 8, 1, 1}, {10, 10, 4, 1},
      {10, 9, 4, 1}};
  // This check is fatal because the loop below indexes Calls() up to the expected size.
  ASSERT_EQ(expected.size(), Calls().size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(expected[i].service, Calls()[i].service) << i;
    EXPECT_EQ(expected[i].pin, Calls()[i].pin) << i;
    EXPECT_EQ(expected[i].a, Calls()[i].a) << i;
    EXPECT_EQ(expected[i].b, Calls()[i].b) << i;
  }
}

TEST_F(PinsTest, DevicePinsOnTheStandardFpgaLeaveTheSwitchWordClear) {
  Init(0x0100, 0);
  api->InitPins(PIN_CE, PIN_WE, PIN_OE, PIN_A30, PIN_A29);
  EXPECT_EQ(0x40000000u, api->m_aleMask);
  EXPECT_EQ(0x20000000u, api->m_cleMask);
  EXPECT_EQ(0u, api->m_switchMask[1]);
}

// WE and OE may also sit on address lines. They then join ALE and CLE in m_switchMask[1], and
// m_switchMask[2], the word for the dedicated pins, stays 0.
TEST_F(PinsTest, AddressLineOePinAndWePinProgramThePinMode) {
  InitAccelerated(5);
  fpga->SetSelector(21, 0xFFFF);
  api->InitPins(PIN_CE, PIN_A26, PIN_A27, PIN_A28, PIN_A17);
  // From 0xFFFF the low eight bits and bits 9 and 10 are cleared, leaving 0xF900. The mask drops
  // the upper half, which this test does not check.
  EXPECT_EQ(0xF900u, fpga->Selector(21) & 0xFFFF);
  // The first constant is A26 and A27 together (0x04000000 | 0x08000000), then come A28 for ALE
  // and A17 for CLE.
  EXPECT_EQ(0x0C000000u | 0x10000000u | 0x00020000u, api->m_switchMask[1]);
  EXPECT_EQ(0u, api->m_switchMask[2]);
  EXPECT_EQ(0x00400000u | 0x02000000u, fpga->SmReg(0xA0));
}

// One choice of pins with its expected outcome. An error of 0 with an empty text means the pins
// are accepted, and ale_mask counts only then. The initialisers are positional, with WE before OE
// as in the InitPins call.
struct PinCase {
  bool accelerated;
  PIN_NAME_E we, oe, ale, cle;
  uint32_t error;
  const char* text;
  uint32_t ale_mask;
};

class PinTable : public DriverTest, public ::testing::WithParamInterface<PinCase> {};

TEST_P(PinTable, AcceptsOrRefuses) {
  const PinCase& c = GetParam();
  if (c.accelerated)
    InitAccelerated(5);
  else
    Init(0x0100, 0);
  // Raised() yields code 0 and an empty text when the call raises nothing, so accepted and refused
  // rows share the same two checks.
  const HostErrorRaised e = Raised([&] { api->InitPins(PIN_CE, c.we, c.oe, c.ale, c.cle); });
  EXPECT_EQ(c.error, e.code);
  EXPECT_STREQ(c.text, e.text);
  if (c.error == 0) {
    EXPECT_EQ(c.ale_mask, api->m_aleMask);
  }
}

// A5 serves as ALE on the standard FPGA but is refused on the accelerated one, where A18 is
// accepted. Giving A30 to both latches there is reported against CLE. The value 192 is one past
// A31 (160 + 31 = 191), so it tests the upper end of the address lines, and the last row takes A31
// itself, 1 << 31.
INSTANTIATE_TEST_SUITE_P(
    Pins, PinTable,
    ::testing::Values(
        PinCase{false, PIN_WE, PIN_OE, PIN_A5, PIN_A29, 0, "", 0x20},
        PinCase{true, PIN_WE, PIN_OE, PIN_A5, PIN_A29, 33, "unsupported setting for ALE pin", 0},
        PinCase{true, PIN_WE, PIN_OE, PIN_A18, PIN_A17, 0, "", 0x00040000},
        PinCase{true, PIN_WE, PIN_OE, PIN_A30, PIN_A30, 33, "unsupported setting for CLE pin", 0},
        PinCase{false, PIN_WE, PIN_OE, PIN_A30, static_cast<PIN_NAME_E>(12), 33,
                "unsupported setting for CLE pin", 0},
        PinCase{false, PIN_WE, PIN_OE, static_cast<PIN_NAME_E>(192), PIN_A29, 33,
                "unsupported setting for ALE pin", 0},
        PinCase{false, PIN_WE, static_cast<PIN_NAME_E>(1), PIN_A30, PIN_A29, 33,
                "unsupported setting for OE pin", 0},
        PinCase{false, PIN_OE, PIN_OE, PIN_A30, PIN_A29, 33, "unsupported setting for WE pin", 0},
        PinCase{false, PIN_WE_6, PIN_OE_5, PIN_A31, PIN_A0, 0, "", 0x80000000}));

// The third argument of Init selects legacy mode. WE, OE, ALE and CLE are on A6, A7, A5 and A4, so
// the switch word covers bits 4 to 7, 0xF0, and the CLE and ALE masks are 0x10 and 0x20.
TEST_F(PinsTest, LegacyModeWiresTheLowAddressLines) {
  Init(0x0100, 0, true);
  fpga->SetSelector(8, 0xC0);
  fpga->SetSelector(9, 0xFF);
  fpga->SetSelector(4, 0x3F);
  ClearCalls();
  api->InitPins(PIN_CE, PIN_A6, PIN_A7, PIN_A5, PIN_A4);
  // The presets are chosen so that both directions show: selector 8 goes from 0xC0 to 0x3F, so
  // bits 6 and 7 are cleared and bits 0 to 5 set, while selector 9 loses just bits 0 and 1.
  EXPECT_EQ(0x3Fu, fpga->Selector(8));
  EXPECT_EQ(0xFCu, fpga->Selector(9));
  EXPECT_EQ(0x10u, api->m_cleMask);
  EXPECT_EQ(0x20u, api->m_aleMask);
  EXPECT_EQ(0xF0u, api->m_switchMask[1]);
  EXPECT_EQ(0x0110u, fpga->Selector(26) & 0x0110u);  // legacy bits of both owners
  // Bits 4 and 5, the CLE and ALE lines, are driven low, and the low four bits, which drive the
  // chip enables in legacy mode, are kept.
  EXPECT_EQ(0x0Fu, fpga->Selector(4));
  ASSERT_EQ(1u, Calls().size());  // HostSlot20 only: no pin drivers
  EXPECT_EQ(20u, Calls()[0].service);

  // Legacy mode refuses the dedicated WE pin, and this error carries a code without a text.
  const HostErrorRaised e = Raised([&] { api->InitPins(PIN_CE, PIN_WE, PIN_A7, PIN_A5, PIN_A4); });
  EXPECT_EQ(32u, e.code);
  EXPECT_FALSE(hostp->Errors().back().hasText);
}

// In legacy mode the driver switches the chip enable itself through selector 4, one bit per DUT,
// without a host call.
TEST_F(PinsTest, LegacyChipEnableDrivesTheActiveDuts) {
  Init(0x0100, 0, true);
  fpga->SetDut(0x5000);  // DUT 0 and DUT 2
  fpga->SetSelector(4, 0x0F);
  ClearCalls();
  api->PinSet(PIN_CE, PIN_LOW);
  // Only the bits of the active DUTs 0 and 2 fall, 0x0F & ~0x05 = 0x0A. DUTs 1 and 3 keep their
  // level.
  EXPECT_EQ(0x0Au, fpga->Selector(4));
  api->PinSet(PIN_CE, PIN_HIGH);
  EXPECT_EQ(0x0Fu, fpga->Selector(4));
  EXPECT_TRUE(Calls().empty());
  // The chip enable can be low or high but not an input: that state raises 553 without a text.
  EXPECT_EQ(553u, Raised([&] { api->PinSet(PIN_CE, PIN_INPUT); }).code);
  EXPECT_FALSE(hostp->Errors().back().hasText);

  api->PinSet(PIN_A9, PIN_HIGH);  // not the chip enable: the host drives it
  ASSERT_EQ(1u, Calls().size());
  EXPECT_EQ(6u, Calls()[0].service);
  EXPECT_EQ(169u, Calls()[0].pin);
  EXPECT_EQ(1u, Calls()[0].a);
}

// AddrWriteSet sends four different bytes in one address cycle, bytes[n] to DUT n. It has to put
// back what it borrows: selector 7 returns to its earlier value, and selectors 0 to 3 end at 0.
TEST_F(PinsTest, AddressCycleCarriesEachDutsOwnByte) {
  InitAccelerated(5);
  AddChips();
  for (auto& chip : chips) chip->EnableTrace(16);
  DevicePins();
  fpga->SetSelector(7, 0x1234);
  Command(0x90);
  const uint16_t bytes[4] = {0x11, 0x22, 0x33, 0x44};
  api->AddrWriteSet(bytes);
  for (unsigned n = 0; n < 4; ++n) {
    // The address cycle must be the last thing the chip saw, so the newest trace entry is checked.
    // The fatal emptiness check protects back(), which is undefined on an empty vector.
    const std::vector<sim::NandTraceEntry> trace = chips[n]->Trace();
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(sim::NandTraceKind::kAddress, trace.back().kind) << n;
    EXPECT_EQ(bytes[n], trace.back().value) << n;
    EXPECT_EQ(0u, fpga->Selector(n));
  }
  EXPECT_EQ(0x1234u, fpga->Selector(7));
  // Both latch lines must be low again, or the next bus cycle would be taken as a command or an
  // address.
  EXPECT_EQ(0u, fpga->Selector(4) & (api->m_aleMask | api->m_cleMask));
}

// Outside legacy mode SetDataPins touches no register. In legacy mode a true flag writes the value
// to the gang port, and a false flag reads the port once instead.
TEST_F(PinsTest, SetDataPinsOnlyInLegacyMode) {
  Init(0x0100, 0, false);
  fpga->EnableAccessLog(true);
  api->SetDataPins(0x1234, true);
  EXPECT_TRUE(fpga->AccessLog().empty());
  api->DeleteObj();

  Init(0x0100, 0, true);
  fpga->ClearAccessLog();
  api->SetDataPins(0x00A5, true);
  api->SetDataPins(0, false);
  uint32_t gang_writes = 0, gang_reads = 0;
  for (const sim::FpgaAccess& a : fpga->AccessLog()) {
    // Accesses to other registers are passed over, so the two counts cover the data port alone.
    if (a.addr != sim::addr::kGangDataPort) continue;
    if (a.write) {
      ++gang_writes;
      EXPECT_EQ(0x00A5u, a.value);
    } else {
      ++gang_reads;
    }
  }
  EXPECT_EQ(1u, gang_writes);
  EXPECT_EQ(1u, gang_reads);
  // These hold after the last call, the one with the false flag: bit 6 is set in selector 4 and
  // clear in selector 8.
  EXPECT_EQ(0x40u, fpga->Selector(4) & 0x40u);
  EXPECT_EQ(0u, fpga->Selector(8) & 0x40u);
}

TEST_F(PinsTest, DataWritesPutEveryUnitOnTheGangPortInOrder) {
  Init(0x0100, 0);
  fpga->EnableAccessLog(true);
  const uint8_t bytes[3] = {0xFF, 0x00, 0x80};
  const uint16_t words[2] = {0xBEEF, 0x0001};
  api->DataWriteBuff8(bytes, 0);
  // A length of 0 must write nothing; otherwise an extra 0xFF would lead the list below.
  api->DataWriteBuff8(bytes, 3);
  api->DataWriteBuff16(words, 2);
  std::vector<uint32_t> seen;
  for (const sim::FpgaAccess& a : fpga->AccessLog()) {
    // Bytes also go out as 16-bit writes and are zero-extended: 0x80 arrives as 0x0080, not as
    // 0xFF80.
    EXPECT_TRUE(a.write && a.addr == sim::addr::kGangDataPort && a.width == 16);
    seen.push_back(a.value);
  }
  EXPECT_EQ((std::vector<uint32_t>{0xFF, 0x00, 0x80, 0xBEEF, 0x0001}), seen);
}

// Four DUTs hold the same page except where a test changes one; the
// compares run against the page as expected data.
class CompareTest : public DriverTest {
 protected:
  // The order matters: the page length comes from the geometry of chips[0], so the chips must
  // exist before the page is filled. The step of 7 makes neighbouring units differ, so a compare
  // that slips by one unit would show.
  void SetUp() override {
    DriverTest::SetUp();
    InitAccelerated(5);
    AddChips();
    DevicePins();
    const uint32_t units = chips[0]->Geometry().PageUnits();
    for (uint32_t u = 0; u < units; ++u) page.push_back(static_cast<uint16_t>(0x3C00 + u * 7));
  }
  // Writes the words to block 1, page 2 of one DUT, high byte first. The fatal check inside leaves
  // only this helper, and the calling test goes on.
  void Store(unsigned dut, const std::vector<uint16_t>& words) {
    std::vector<uint8_t> bytes;
    for (uint16_t w : words) {
      bytes.push_back(static_cast<uint8_t>(w >> 8));
      bytes.push_back(static_cast<uint8_t>(w));
    }
    ASSERT_TRUE(chips[dut]->SetPageBytes(1, 2, bytes));
  }
  void StoreAll() {
    for (unsigned n = 0; n < 4; ++n) Store(n, page);
  }
  // Row 10 is 1 * 8 + 2, the page that Store() fills. Each compare in these tests is preceded by
  // its own Read(), so that it starts at unit 0 of the page.
  void Read() {
    const uint32_t rows[4] = {10, 10, 10, 10};  // block 1, page 2 of 8-page blocks
    ReadPage(rows);
  }
  std::vector<uint16_t> page;
};

TEST_F(CompareTest, PlainFormOrsTheMismatchFlags) {
  StoreAll();
  std::vector<uint16_t> other = page;
  other[3] ^= 0x0100;
  Store(1, other);
  Read();
  // Bit n of the result stands for DUT n, so the changed unit in DUT 1 gives 0x2.
  EXPECT_EQ(0x2u, api->DataCompareBuff16(page.data(), static_cast<uint32_t>(page.size())));
  Read();
  // With no units to compare the result is 0, although DUT 1 still holds the different page.
  EXPECT_EQ(0u, api->DataCompareBuff16(page.data(), 0));
}

// A DUT fails once its running count of wrong bits exceeds the limit. Its result word then holds
// the unit where that happened in the low part and the count so far from bit 24 up.
TEST_F(CompareTest, CountingFormStoresWhereTheLimitWasPassed) {
  StoreAll();
  std::vector<uint16_t> dut2 = page;
  dut2[5] ^= 0x0001;
  Store(2, dut2);
  std::vector<uint16_t> dut3 = page;
  dut3[4] ^= 0x0003;  // two bits at unit 4, two more at unit 9
  dut3[9] ^= 0x0300;
  Store(3, dut3);
  Read();
  uint32_t results[4] = {0, 0, 0, 0};
  EXPECT_EQ(0xCu,
            api->DataCompareBuff16(page.data(), static_cast<uint32_t>(page.size()), 0, results));
  EXPECT_EQ(5u | 0x01000000u, results[2]);
  // With a limit of 0, DUT 3 fails at unit 4 with two bits. Its later errors at unit 9 change
  // neither the unit nor the count.
  EXPECT_EQ(4u | 0x02000000u, results[3]);
  EXPECT_EQ(0u, results[0]);

  // Allowing three bits: DUT 2 passes; DUT 3 passes the limit at unit 9.
  Read();
  uint32_t again[4] = {0, 0, 0, 0};
  EXPECT_EQ(0x8u,
            api->DataCompareBuff16(page.data(), static_cast<uint32_t>(page.size()), 3, again));
  EXPECT_EQ(0u, again[2]);
  // Two bits at unit 4 are within the limit of three. Two more at unit 9 bring the total to four,
  // hence 9 with a count of 4.
  EXPECT_EQ(9u | 0x04000000u, again[3]);

  Read();
  // The results array is optional: with a null pointer the failure mask is still returned.
  EXPECT_EQ(0xCu, api->DataCompareBuff16(page.data(), static_cast<uint32_t>(page.size()), 0,
                                         nullptr));
}

// The byte form counts only the low 8 bits: a DUT that differs in the upper
// byte alone is flagged by the port but is not a failure.
TEST_F(CompareTest, ByteFormIgnoresDifferencesAboveTheLowByte) {
  // The upper bytes are cleared first, so bit 14 of unit 6 in DUT 1 is the only difference from
  // the byte data.
  std::vector<uint16_t> low(page.size());
  for (size_t u = 0; u < page.size(); ++u) low[u] = page[u] & 0xFF;
  for (unsigned n = 0; n < 4; ++n) Store(n, low);
  std::vector<uint16_t> dut1 = low;
  dut1[6] |= 0x4000;
  Store(1, dut1);
  std::vector<uint8_t> bytes(low.size());
  for (size_t u = 0; u < low.size(); ++u) bytes[u] = static_cast<uint8_t>(low[u]);
  Read();
  // The plain form returns the port's flags and so reports DUT 1, while the counting form below
  // passes the same data.
  EXPECT_EQ(0x2u, api->DataCompareBuff8(bytes.data(), static_cast<uint32_t>(bytes.size())));
  Read();
  uint32_t results[4] = {0, 0, 0, 0};
  EXPECT_EQ(0u, api->DataCompareBuff8(bytes.data(), static_cast<uint32_t>(bytes.size()), 0,
                                      results));
  EXPECT_EQ(0u, results[1]);
}

TEST_F(PinsTest, CopyToBlockRamRoundsUpToWholeWords) {
  InitAccelerated(4);
  std::vector<uint8_t> source(4225);
  for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<uint8_t>(i * 13 + 1);
  fpga->EnableAccessLog(true);
  api->CopyData2BRAM(source.data(), false, 4225);
  // 4225 bytes are 1056 whole words and one byte over, so 1057 writes.
  EXPECT_EQ(1057u, fpga->AccessLog().size());
  for (const sim::FpgaAccess& a : fpga->AccessLog()) EXPECT_TRUE(a.write && a.width == 32);
  EXPECT_EQ(0x010E1B28u, fpga->BramWord(0x10000));  // bytes 0..3, the first most significant
  for (uint32_t w = 0; w < 1056; ++w)
    ASSERT_EQ(byteorder::LoadBe32(source.data() + 4 * w), fpga->BramWord(0x10000 + 4 * w)) << w;
  // Index 4224 holds (4224 * 13 + 1) & 0xFF = 0x81. It goes into the top byte and the unused three
  // are padded with ones, giving 0x81FFFFFF.
  EXPECT_EQ(static_cast<uint32_t>(source[4224]) << 24 | 0x00FFFFFFu,
            fpga->BramWord(0x10000 + 4 * 1056));
}

// Whole words in odd and even numbers, with and without a padded last word.
TEST_F(PinsTest, CopyToBlockRamKeepsEveryWordBigEndian) {
  InitAccelerated(4);
  const uint8_t source[15] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  const uint32_t lengths[] = {4, 8, 12, 13, 15};
  for (const uint32_t length : lengths) {
    SCOPED_TRACE(length);
    api->CopyData2BRAM(source, false, length);
    // The condition admits whole words only: for length 13, w runs from 0 to 2, and the byte left
    // over is checked below.
    for (uint32_t w = 0; 4 * w + 4 <= length; ++w)
      EXPECT_EQ(byteorder::LoadBe32(source + 4 * w), fpga->BramWord(0x10000 + 4 * w)) << w;
    if (length % 4 != 0) {
      uint8_t last[4] = {0xFF, 0xFF, 0xFF, 0xFF};
      // length / 4 * 4 rounds down to the start of the partial word. For 15 that is 12, and the
      // word becomes 0D 0E 0F FF.
      std::copy(source + length / 4 * 4, source + length, last);
      EXPECT_EQ(byteorder::LoadBe32(last), fpga->BramWord(0x10000 + length / 4 * 4));
    }
  }
}

// The second buffer starts at offset 0x11000 in revision 3 and at 0x14000 in revision 4. The log
// is cleared after initialisation, so the two entries are the two words of the copy.
TEST_F(PinsTest, SecondPageBufferByRevision) {
  const uint8_t source[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  for (const uint8_t revision : {uint8_t{3}, uint8_t{4}}) {
    SCOPED_TRACE(revision);
    InitAccelerated(revision);
    fpga->ClearAccessLog();
    fpga->EnableAccessLog(true);
    api->CopyData2BRAM(source, true, 8);
    ASSERT_EQ(2u, fpga->AccessLog().size());
    EXPECT_EQ(kFpgaBase + (revision >= 4 ? 0x14000u : 0x11000u), fpga->AccessLog()[0].addr);
    EXPECT_EQ(0x05060708u, fpga->AccessLog()[1].value);
    fpga->EnableAccessLog(false);
    api->DeleteObj();
    api = nullptr;
  }
}

// The length is checked before the first write, so a refused copy leaves the log empty. In
// revision 3 the second buffer takes 0x1000 bytes, which is 0x400 words, and refuses one byte
// more.
TEST_F(PinsTest, CopyLongerThanThePageBufferIsRefused) {
  InitAccelerated(3);
  std::vector<uint8_t> source(0x2001);
  fpga->EnableAccessLog(true);
  EXPECT_EQ(40u, Raised([&] { api->CopyData2BRAM(source.data(), false, 0x2001); }).code);
  EXPECT_EQ(40u, Raised([&] { api->CopyData2BRAM(source.data(), true, 0x1001); }).code);
  EXPECT_TRUE(fpga->AccessLog().empty());
  api->CopyData2BRAM(source.data(), true, 0x1000);
  EXPECT_EQ(0x400u, fpga->AccessLog().size());
}

// The extended pins need revision 5; revision 4 refuses both calls. The last argument of ExtPinSet
// is a DUT mask, and each pin group owns four neighbouring bits of register 0xA8, one for each
// DUT.
TEST_F(PinsTest, ExtendedPinGroups) {
  InitAccelerated(4);
  const HostErrorRaised e = Raised([&] { api->ExtPinSet(PIN_CE, PIN_HIGH, 1); });
  EXPECT_EQ(32u, e.code);
  EXPECT_STREQ("assert failed: IsDUTSpecificCESupported()==true", e.text);
  EXPECT_EQ(32u, Raised([&] { api->ExtPinEnable(true); }).code);
  api->DeleteObj();

  InitAccelerated(5);
  // Mask 0x5 selects DUTs 0 and 2 in the group at bits 16 to 19, giving 0x00050000. Setting DUT 0
  // low through PIN_CE then leaves 0x00040000.
  api->ExtPinSet(PIN_4, PIN_HIGH, 0x5);
  EXPECT_EQ(0x00050000u, fpga->SmReg(0xA8));
  api->ExtPinSet(PIN_CE, PIN_LOW, 0x1);  // the same group as pin 4
  EXPECT_EQ(0x00040000u, fpga->SmReg(0xA8));
  api->ExtPinSet(PIN_EXT_226, PIN_HIGH, 0xF);
  api->ExtPinSet(PIN_26, PIN_HIGH, 0x8);
  // PIN_EXT_226 fills bits 4 to 7 with 0xF, and PIN_26 sets bit 23 for DUT 3. The earlier bit 18
  // stays, so calls for one group leave the others alone.
  EXPECT_EQ(0x008400F0u, fpga->SmReg(0xA8));
  EXPECT_EQ(39u, Raised([&] { api->ExtPinSet(PIN_A9, PIN_HIGH, 1); }).code);
  EXPECT_EQ(39u, Raised([&] { api->ExtPinSet(PIN_EXT_225, PIN_INPUT, 1); }).code);
  EXPECT_FALSE(hostp->Errors().back().hasText);

  fpga->SetSelector(5, 0x8014);  // pins of bits 2, 4 and 15 present
  api->ExtPinEnable(true);
  // With three pins present, enabling raises all four DUT bits in each of three groups, whatever
  // was set before.
  EXPECT_EQ(0x00F000F0u | 0x000F0000u, fpga->SmReg(0xA8));
  // Bit 14 is the enable itself: it is added on enabling and removed on disabling, and the
  // presence bits 2, 4 and 15 are kept.
  EXPECT_EQ(0xC014u, fpga->Selector(5));
  api->ExtPinEnable(false);
  EXPECT_EQ(0x8014u, fpga->Selector(5));
}

}  // namespace
}  // namespace drivertest
