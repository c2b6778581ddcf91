/*
 * Exercises the simulated NAND flash chip through its bus, then checks the results both on the bus
 * and through the chip's direct array accessors. A driver turns block, page and column numbers
 * into command, address and data cycles, and polls the status byte after each operation, because
 * the chip stays busy for a number of bus cycles. The fixture supplies a powered, selected chip
 * with a small geometry, while tests that need another configuration build their own chip and
 * driver. Most tests end by requiring that no protocol warning was raised, so a wrong order of
 * cycles fails them even when the data is right. One table-driven test provokes the warnings
 * deliberately, and another injects each fault into a fresh chip.
 */
#include "sim/hw/nand_chip.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using sim::NandChip;
using sim::NandChipConfig;
using sim::NandFault;
using sim::NandGeometry;
using sim::NandWarning;

// The literal numbers in the tests depend on this geometry: 64 main units plus 8 spare units per
// page, so columns 0 to 71, and 8 pages per block. Row 9 is therefore block 1 page 1, and the row
// of block 16 lies past the end of the chip.
NandChipConfig SmallConfig() {
  NandChipConfig c;
  c.geometry = NandGeometry::Small();
  return c;
}

// Drives one chip the way a controller does, cycle by cycle.
class Driver {
 public:
  explicit Driver(NandChip& chip) : chip_(chip) {}

  void Cmd(uint8_t c) { chip_.WriteCommand(c); }
  uint16_t Read() { return chip_.ReadData(); }

  // The cycle counts come from the chip's geometry, so the same driver serves every address style.
  // On a chip with one column cycle the upper column byte is never sent, so col has to fit in 8
  // bits there.
  void Address(uint32_t col, uint32_t row) {
    const NandGeometry& g = chip_.Geometry();
    chip_.WriteAddress(col & 0xFF);
    if (g.ColumnCycles() == 2) chip_.WriteAddress((col >> 8) & 0xFF);
    Row(row);
  }
  void Row(uint32_t row) {
    // Row bytes go out lowest first. With three row cycles, row 0x1234 is sent as 0x34, 0x12,
    // 0x00.
    for (unsigned i = 0; i < chip_.Geometry().RowCycles(); ++i) chip_.WriteAddress((row >> (8 * i)) & 0xFF);
  }
  // No range check is made, which lets tests address rows outside the chip: RowOf(16, 0) gives 128
  // on the small geometry.
  uint32_t RowOf(uint32_t block, uint32_t page) const {
    return block * chip_.Geometry().pages_per_block + page;
  }

  // Status polls until ready; returns the last status (0 when never ready).
  uint8_t WaitReady(int polls = 1000) {
    // The chip is left in status output afterwards, so a caller that wants page data must send a
    // read command again. In the status byte 0x40 means ready, 0x80 not write-protected and 0x01
    // failed: 0xE0 is a pass, 0xE1 a failure and 0x60 a protected chip.
    Cmd(0x70);
    for (int i = 0; i < polls; ++i) {
      const uint8_t s = static_cast<uint8_t>(Read());
      if (s & 0x40) return s;
    }
    return 0;
  }

  // Performs a complete page load and then reads n units in sequence from col. Large-page chips
  // start the load at 0x30; small-page chips have already started it at the last address cycle, so
  // the confirm is left out for them.
  std::vector<uint16_t> ReadUnits(uint32_t block, uint32_t page, uint32_t col, size_t n) {
    Cmd(0x00);
    Address(col, RowOf(block, page));
    if (chip_.Geometry().LargePage()) Cmd(0x30);
    WaitReady();
    // WaitReady switched the output to status. A bare 0x00 switches it back to the page register
    // at the latched column without a new load; without it the loop would collect status bytes.
    Cmd(0x00);
    std::vector<uint16_t> out;
    for (size_t i = 0; i < n; ++i) out.push_back(Read());
    return out;
  }

  // Returns the final status, or 0 if the chip never became ready. The page is not erased first,
  // so the data is ANDed into whatever it already holds. With empty data the confirm programs
  // nothing.
  uint8_t Program(uint32_t block, uint32_t page, uint32_t col, const std::vector<uint16_t>& data) {
    Cmd(0x80);
    Address(col, RowOf(block, page));
    for (uint16_t u : data) chip_.WriteData(u);
    Cmd(0x10);
    return WaitReady();
  }

  // Erase takes row cycles alone, with no column, and the row of page 0 stands for the whole
  // block.
  uint8_t Erase(uint32_t block) {
    Cmd(0x60);
    Row(RowOf(block, 0));
    Cmd(0xD0);
    return WaitReady();
  }

  uint8_t Reset() {
    Cmd(0xFF);
    return WaitReady();
  }

 private:
  NandChip& chip_;
};

class NandChipTest : public ::testing::Test {
 protected:
  // The default argument lets googletest construct the fixture without parameters. The chip must
  // be both powered and selected before a test starts, since cycles sent otherwise are ignored and
  // counted as warnings.
  explicit NandChipTest(NandChipConfig config = SmallConfig()) : chip(config), bus(chip) {
    chip.SetPower(true);
    chip.SetChipEnableHigh(false);
  }
  // Must stay declared before bus: members are constructed in declaration order, and bus keeps a
  // reference to the chip.
  NandChip chip;
  Driver bus;
};

TEST_F(NandChipTest, ReadIdGivesMakerThenDeviceAndRestartsOnEveryReadIdCommand) {
  EXPECT_EQ(chip.Status(), 0xE0);
  for (int pass = 0; pass < 2; ++pass) {
    bus.Cmd(0x90);
    chip.WriteAddress(0x00);
    EXPECT_EQ(bus.Read(), 0x00EC);
    EXPECT_EQ(bus.Read(), 0x00BC);
  }
  // Read ID twice in a row, as devices with the doubled command get it.
  bus.Cmd(0x90);
  chip.WriteAddress(0x00);
  bus.Cmd(0x90);
  chip.WriteAddress(0x00);
  // Just one unit was due after two commands, and it is the maker code again: the second 0x90
  // restarted the ID output instead of continuing to 0x00BC.
  EXPECT_EQ(bus.Read(), 0x00EC);
  EXPECT_EQ(chip.WarningTotal(), 0u) << chip.WarningsText();
}

TEST_F(NandChipTest, ProgramAndsIntoThePageAndReadsBackAtTheColumn) {
  struct Case {
    uint16_t first, second, expect;
  };
  // Each case programs the same unit twice without an erase, and the result is the AND of both
  // values: 0xF0F0 & 0x0FFF = 0x00F0.
  const Case cases[] = {
      {0xFFFF, 0x1234, 0x1234},
      {0x1234, 0xFFFF, 0x1234},
      {0xF0F0, 0x0FFF, 0x00F0},
      {0x0000, 0xFFFF, 0x0000},  // bits never go back to 1 without erase
  };
  uint32_t page = 0;
  for (const Case& c : cases) {
    EXPECT_EQ(bus.Program(3, page, 5, {c.first}), 0xE0);
    EXPECT_EQ(bus.Program(3, page, 5, {c.second}), 0xE0);
    // Reading starts one unit before the programmed column and ends one after it, so the 0xFFFF on
    // both sides proves that the neighbours were left alone.
    EXPECT_EQ(bus.ReadUnits(3, page, 4, 3), (std::vector<uint16_t>{0xFFFF, c.expect, 0xFFFF}))
        << "first 0x" << std::hex << c.first << " second 0x" << c.second;
    EXPECT_EQ(chip.Unit(3, page, 5), c.expect);
    // Programming 0xFFFF changes no bits but still counts as a program, so every case reaches 2.
    EXPECT_EQ(chip.ProgramCount(3, page), 2u);
    ++page;
  }
  // Unit n is bytes 2n (upper) and 2n + 1 (lower) of the page image.
  const std::vector<uint8_t> bytes = chip.PageBytes(3, 0);
  // Page 0 holds the result of the first case, 0x1234 at unit 5, which makes it bytes 10 and 11
  // with the upper byte first.
  EXPECT_EQ(bytes[10], 0x12);
  EXPECT_EQ(bytes[11], 0x34);
  EXPECT_EQ(chip.WarningTotal(), 0u) << chip.WarningsText();
}

TEST_F(NandChipTest, EraseSetsTheWholeBlockToOnesAndCounts) {
  bus.Program(2, 0, 0, {0x0001, 0x0002});
  bus.Program(2, 7, 70, {0x0003});
  bus.Program(3, 0, 0, {0x0004});
  EXPECT_EQ(chip.StoredPages(), 3u);
  EXPECT_EQ(bus.Erase(2), 0xE0);
  EXPECT_TRUE(chip.BlockErased(2));
  EXPECT_EQ(chip.Unit(3, 0, 0), 0x0004);
  // Erased pages take no storage: of the three stored pages, the two in block 2 are dropped and
  // page 0 of block 3 remains.
  EXPECT_EQ(chip.StoredPages(), 1u);
  EXPECT_EQ(chip.EraseCount(2), 1u);
  EXPECT_EQ(chip.EraseCount(3), 0u);
  EXPECT_EQ(bus.ReadUnits(2, 7, 70, 1)[0], 0xFFFF);
  EXPECT_EQ(chip.WarningTotal(), 0u) << chip.WarningsText();
}

TEST_F(NandChipTest, OperationsAreBusyForTheirTicksCountedInCycles) {
  struct Case {
    const char* name;
    std::function<void()> start;
    uint32_t ticks;
  };
  const sim::NandTiming& t = chip.Config().timing;
  const Case cases[] = {
      {"read", [&] { bus.Cmd(0x00); bus.Address(0, 9); bus.Cmd(0x30); }, t.read_ticks},
      {"program", [&] { bus.Cmd(0x80); bus.Address(0, 9); chip.WriteData(0); bus.Cmd(0x10); },
       t.program_ticks},
      {"erase", [&] { bus.Cmd(0x60); bus.Row(8); bus.Cmd(0xD0); }, t.erase_ticks},
      {"reset", [&] { bus.Cmd(0xFF); }, t.reset_ticks},
  };
  // Each start function ends with the command that makes the chip busy, and nothing may touch the
  // bus between it and the status command, because every cycle uses up one tick.
  for (const Case& c : cases) {
    c.start();
    ASSERT_TRUE(chip.IsBusy()) << c.name;
    bus.Cmd(0x70);  // one tick
    uint32_t busy_reads = 0;
    while ((bus.Read() & 0x40) == 0) ++busy_reads;
    // The two extra ticks are the 0x70 command itself and the read that first sees ready, which
    // the loop does not count. An operation of 10 ticks would give 1 command, 8 busy reads and 1
    // ready read.
    EXPECT_EQ(busy_reads + 2, c.ticks) << c.name;
    EXPECT_FALSE(chip.IsBusy());
  }
  // Advance and RunUntilIdle serve the host's wait.
  bus.Cmd(0xFF);
  // Stops one tick short of the end, so that the next single tick shows the exact moment the chip
  // becomes ready.
  chip.Advance(t.reset_ticks - 1);
  EXPECT_TRUE(chip.IsBusy());
  chip.Advance(1);
  EXPECT_FALSE(chip.IsBusy());
  bus.Cmd(0x60);
  bus.Row(8);
  bus.Cmd(0xD0);
  EXPECT_TRUE(chip.RunUntilIdle());
  EXPECT_EQ(chip.Status(), 0xE0);
  EXPECT_EQ(chip.WarningTotal(), 0u) << chip.WarningsText();
}

TEST_F(NandChipTest, WhileBusyOnlyStatusAndResetAreTaken) {
  bus.Cmd(0x60);
  bus.Row(8);
  bus.Cmd(0xD0);
  bus.Cmd(0x90);  // ignored
  chip.WriteAddress(0);
  EXPECT_EQ(chip.WarningCount(NandWarning::kCycleWhileBusy), 2u);
  bus.Cmd(0x70);
  // While busy, the ready bit is low and only the not-protected bit shows, hence 0x80 rather than
  // 0xE0.
  EXPECT_EQ(bus.Read(), 0x80);
  bus.Cmd(0xFF);
  EXPECT_EQ(chip.WarningCount(NandWarning::kResetWhileBusy), 1u);
  EXPECT_EQ(bus.WaitReady(), 0xE0);
}

TEST_F(NandChipTest, StatusFailureBitIsKeptUntilNextProgramEraseOrReset) {
  chip.FailProgramAt(1, 2);
  chip.FailEraseAt(4);
  bus.Program(0, 0, 0, {0x5555});
  const std::vector<uint16_t> marked = {0x00AA};

  EXPECT_EQ(bus.Program(1, 2, 0, marked), 0xE1);
  EXPECT_EQ(chip.Unit(1, 2, 0), 0xFFFF) << "a failed program leaves the page";
  // The helper sends its own read and status commands, so this shows that neither of them clears
  // the failure bit.
  bus.ReadUnits(0, 0, 0, 1);  // a read does not clear it
  EXPECT_EQ(bus.WaitReady(), 0xE1);
  EXPECT_EQ(bus.Program(1, 3, 0, marked), 0xE0) << "the next program clears it";

  EXPECT_EQ(bus.Erase(4), 0xE1);
  EXPECT_EQ(bus.Erase(5), 0xE0);
  EXPECT_EQ(bus.Erase(4), 0xE1);
  EXPECT_EQ(bus.Reset(), 0xE0) << "reset clears it";
  // Both attempts on block 4 reported failure, yet both are counted: the erase count tracks
  // attempts, not successes.
  EXPECT_EQ(chip.EraseCount(4), 2u);
}

TEST_F(NandChipTest, ChipEnableHighIgnoresCyclesKeepsStateAndLetsBusyRunOn) {
  // A recognisable value on the undriven bus tells a deselected read apart from real chip output.
  chip.SetBusHold(0x1234);
  bus.Cmd(0x80);
  bus.Address(2, bus.RowOf(1, 1));
  chip.WriteData(0x0101);
  chip.SetChipEnableHigh(true);
  EXPECT_FALSE(chip.DrivesBus());
  bus.Cmd(0xFF);  // not seen
  chip.WriteData(0x0000);
  EXPECT_EQ(bus.Read(), 0x1234);
  chip.SetChipEnableHigh(false);
  // The program sequence survived the deselection, so this unit lands at column 3, right after
  // 0x0101 at column 2. The 0x0000 written while deselected must not take a column.
  chip.WriteData(0x0202);
  bus.Cmd(0x10);
  EXPECT_TRUE(chip.IsBusy());
  chip.SetChipEnableHigh(true);
  const uint64_t before = chip.Clock();
  // The program has to finish within these 40 cycles, so the test depends on the configured
  // program time being no longer than that.
  for (int i = 0; i < 40; ++i) bus.Read();  // deselected cycles still advance time
  EXPECT_EQ(chip.Clock(), before + 40);
  EXPECT_FALSE(chip.IsBusy());
  chip.SetChipEnableHigh(false);
  EXPECT_EQ(bus.ReadUnits(1, 1, 2, 2), (std::vector<uint16_t>{0x0101, 0x0202}));
  // The 43 are the three cycles sent during the first deselection (command, data write, data read)
  // plus the 40 reads during the second.
  EXPECT_EQ(chip.WarningCount(NandWarning::kCycleWhileDeselected), 43u);
}

TEST_F(NandChipTest, PowerOffIgnoresCyclesReadsBusHoldAndKeepsTheArray) {
  bus.Program(6, 0, 0, {0x0F0F});
  bus.Cmd(0x90);  // a sequence in progress is lost with the power
  chip.SetPower(false);
  EXPECT_EQ(bus.Read(), 0xFFFF);
  bus.Cmd(0x60);
  bus.Row(bus.RowOf(6, 0));
  bus.Cmd(0xD0);
  // One read, two commands and the three row cycles of this geometry make 6.
  EXPECT_EQ(chip.WarningCount(NandWarning::kCycleWhileUnpowered), 6u);
  EXPECT_FALSE(chip.IsBusy());
  chip.SetPower(true);
  EXPECT_EQ(chip.Status(), 0xE0);
  // The chip-enable level is not set again after power returns, so this read also relies on the
  // selection outlasting the power cycle.
  EXPECT_EQ(bus.ReadUnits(6, 0, 0, 1)[0], 0x0F0F);
  EXPECT_EQ(chip.EraseCount(6), 0u);
}

TEST_F(NandChipTest, BareReadCommandAfterStatusReturnsToTheLatchedColumnWithoutLoad) {
  bus.Program(5, 3, 10, {0x000A, 0x000B, 0x000C});
  bus.Cmd(0x00);
  bus.Address(10, bus.RowOf(5, 3));
  bus.Cmd(0x30);
  bus.WaitReady();
  bus.Cmd(0x00);
  EXPECT_EQ(bus.Read(), 0x000A);
  EXPECT_EQ(bus.Read(), 0x000B);
  bus.Cmd(0x70);
  EXPECT_EQ(bus.Read(), 0xE0);
  EXPECT_EQ(bus.Read(), 0xE0);
  bus.Cmd(0x00);
  EXPECT_FALSE(chip.IsBusy());
  // Output restarts at the latched column 10 and does not go on from where it stopped: 0x000C
  // would be next if the read position had been kept.
  EXPECT_EQ(bus.Read(), 0x000A);
  // 0x00 0x30 without an address outputs the page register again, not busy.
  bus.Cmd(0x00);
  bus.Cmd(0x30);
  EXPECT_FALSE(chip.IsBusy());
  EXPECT_EQ(bus.Read(), 0x000A);
  EXPECT_EQ(chip.WarningTotal(), 0u) << chip.WarningsText();
}

// The cycle sequences the engine sends on the module's device, as it sends
// them: they must run without a single protocol warning.
TEST(NandChipEngineSequences, ResetIdMarkReadEraseAndProgramOnTheDefaultDevice) {
  NandChip chip;
  // The bad mark is written straight into the array, so the chip does not need power yet.
  chip.SetFactoryBad(1000);
  chip.SetPower(true);
  Driver d(chip);
  // The engine's status compare: ready only, or ready, not protected and passed.
  auto poll = [&](uint16_t mask) {
    // Bit 0 can be in the mask but never in the wanted value. With mask 0xC1 the target is 0xC0:
    // status 0xE0 masks to 0xC0 and matches, while a failed 0xE1 masks to 0xC1 and runs the loop
    // out to false.
    const uint16_t want = mask & 0xC0;
    for (int i = 0; i < 5000; ++i) {
      if ((d.Read() & mask) == want) return true;
    }
    return false;
  };
  // Leaves the chip deselected, so each caller has to drive chip enable low again before its next
  // cycle. The address sent here is followed by 0x70 instead of 0x30, a sequence that has to pass
  // without a warning.
  auto reset_die = [&] {
    chip.SetChipEnableHigh(true);
    chip.SetChipEnableHigh(false);
    d.Cmd(0xFF);
    d.Cmd(0x70);
    EXPECT_TRUE(poll(0x40));
    d.Cmd(0x70);  // read of block 0 page 0, wait and repeat
    EXPECT_TRUE(poll(0x40));
    d.Cmd(0x00);
    d.Address(0, 0);
    d.Cmd(0x70);
    EXPECT_TRUE(poll(0x40));
    d.Cmd(0x00);
    chip.SetChipEnableHigh(true);
  };
  auto mark = [&](uint32_t block, uint32_t page) {
    d.Cmd(0x90);
    chip.WriteAddress(0x00);
    EXPECT_EQ(d.Read(), 0x00EC);
    EXPECT_EQ(d.Read(), 0x00BC);
    d.Cmd(0x00);
    // Column 2048 is the first spare unit, directly after the main area, and it carries the
    // bad-block mark. A block marked bad reads 0x0000 there on its first two pages, a good one
    // 0xFFFF.
    d.Address(2048 + 0, d.RowOf(block, page));
    d.Cmd(0x30);
    d.Cmd(0x70);
    EXPECT_TRUE(poll(0x40));
    d.Cmd(0x00);
    return d.Read();
  };
  reset_die();
  chip.SetChipEnableHigh(false);
  EXPECT_EQ(mark(999, 0), 0xFFFF);
  EXPECT_EQ(mark(1000, 0), 0x0000);
  EXPECT_EQ(mark(1000, 1), 0x0000);
  reset_die();

  // Erase and program: wait for ready, command, address, data, confirm,
  // then the status compare (ready, not protected, passed).
  chip.SetChipEnableHigh(false);
  d.Cmd(0x70);
  EXPECT_TRUE(poll(0x40));
  d.Cmd(0x60);
  d.Row(d.RowOf(7, 0));
  d.Cmd(0xD0);
  d.Cmd(0x70);
  EXPECT_TRUE(poll(0xC1));
  d.Cmd(0x80);
  d.Address(0, d.RowOf(7, 1));
  // Fills the whole page with each unit holding its own index, so a lost or doubled write cycle
  // would shift the value later found in the last unit, 2111.
  for (uint32_t i = 0; i < 2112; ++i) chip.WriteData(static_cast<uint16_t>(i));
  d.Cmd(0x10);
  d.Cmd(0x70);
  EXPECT_TRUE(poll(0xC1));
  reset_die();
  EXPECT_EQ(chip.Unit(7, 1, 2111), 2111);
  EXPECT_EQ(chip.WarningTotal(), 0u) << chip.WarningsText();
}

TEST(NandChipGeometry, EveryAddressStyleTakesItsCyclesAndReachesTheLastRow) {
  const unsigned expected_cycles[8] = {3, 4, 4, 5, 4, 5, 5, 5};
  for (unsigned style = 0; style < 8; ++style) {
    NandChipConfig c = SmallConfig();
    c.geometry.addr_style = style;
    // The styles with one column byte get a 128-unit main area, so together with the spare units
    // the page still fits an 8-bit column.
    c.geometry.main_units = style <= 1 ? 128 : 64;  // small page: one column byte
    NandChip chip(c);
    chip.SetPower(true);
    chip.SetChipEnableHigh(false);
    Driver bus(chip);
    EXPECT_EQ(c.geometry.AddressCycles(), expected_cycles[style]) << style;
    // The last page of the last block is the highest row, so an error in splitting the row over
    // the address cycles would miss it or raise a warning.
    const uint32_t last = c.geometry.blocks - 1;
    EXPECT_EQ(bus.Program(last, 7, 3, {0x0A0B}), 0xE0) << style;
    EXPECT_EQ(chip.Unit(last, 7, 3), 0x0A0B) << style;
    EXPECT_EQ(bus.ReadUnits(last, 7, 3, 1)[0], 0x0A0B) << style;
    EXPECT_EQ(bus.Erase(last), 0xE0);
    EXPECT_TRUE(chip.BlockErased(last));
    EXPECT_EQ(chip.WarningTotal(), 0u) << "style " << style << "\n" << chip.WarningsText();
  }
}

TEST(NandChipGeometry, SmallPageReadsLoadOnTheLastAddressCycleAnd0x50PointsToSpare) {
  NandChipConfig c = SmallConfig();
  c.geometry.addr_style = 1;
  NandChip chip(c);
  chip.SetPower(true);
  chip.SetChipEnableHigh(false);
  Driver bus(chip);
  std::vector<uint8_t> page(c.geometry.PageBytes(), 0xFF);
  // Spare unit 2 is page unit 64 + 2 = 66, so its bytes are 132 and 133. Clearing byte 133, the
  // lower one, makes the unit read 0xFF00.
  page[2 * (64 + 2) + 1] = 0x00;  // spare unit 2, lower byte
  chip.SetPageBytes(4, 1, page);

  bus.Cmd(0x50);
  // After 0x50 the column counts from the start of the spare area, so 2 selects page unit 66. The
  // chip is busy as soon as the last row cycle arrives, with no 0x30 sent.
  bus.Address(2, bus.RowOf(4, 1));
  EXPECT_TRUE(chip.IsBusy());
  bus.WaitReady();
  bus.Cmd(0x50);  // the repeated read command resumes output
  EXPECT_EQ(bus.Read(), 0xFF00);
  EXPECT_EQ(chip.WarningTotal(), 0u) << chip.WarningsText();
}

TEST(NandChipGeometry, X8ChipMovesBytesAndLeavesTheUpperLinesToBusHold) {
  NandChipConfig c = SmallConfig();
  c.geometry.bus_width = 8;
  c.bus_hold = 0xAB00;
  NandChip chip(c);
  chip.SetPower(true);
  chip.SetChipEnableHigh(false);
  Driver bus(chip);
  // Only the lower byte of each written unit reaches an x8 chip: 0x1234 stores 0x34. Reads put the
  // stored byte under the upper half of the bus hold, giving 0xAB34.
  bus.Program(1, 0, 0, {0x1234, 0x0056});
  EXPECT_EQ(chip.PageBytes(1, 0)[0], 0x34);
  EXPECT_EQ(chip.PageBytes(1, 0)[1], 0x56);
  EXPECT_EQ(bus.ReadUnits(1, 0, 0, 2), (std::vector<uint16_t>{0xAB34, 0xAB56}));
  EXPECT_EQ(c.geometry.PageBytes(), 72u);
}

TEST_F(NandChipTest, ProtocolMisuseRaisesItsWarning) {
  struct Case {
    const char* name;
    std::function<void()> run;
    NandWarning expect;
  };
  // Each sequence must break exactly one rule. The column cases sit at the page edge: unit 71 is
  // the last, so address 72 is already outside, and reading two units from 71 runs over by one.
  // Cases that deselect or unpower the chip restore it themselves, because the next reset would
  // otherwise be ignored.
  const Case cases[] = {
      {"data without program", [&] { chip.WriteData(0); }, NandWarning::kDataWithoutProgram},
      {"data after 0x00", [&] { bus.Cmd(0x00); bus.Address(0, 0); chip.WriteData(0); },
       NandWarning::kDataWithoutProgram},
      {"short address then confirm",
       [&] { bus.Cmd(0x00); chip.WriteAddress(0); chip.WriteAddress(0); bus.Cmd(0x30); },
       NandWarning::kWrongAddressCycles},
      {"extra address cycle", [&] { bus.Cmd(0x80); bus.Address(0, 0); chip.WriteAddress(0); },
       NandWarning::kWrongAddressCycles},
      {"short program address", [&] { bus.Cmd(0x80); chip.WriteAddress(0); chip.WriteData(0); },
       NandWarning::kWrongAddressCycles},
      {"row beyond the chip",
       [&] { bus.Cmd(0x00); bus.Address(0, bus.RowOf(16, 0)); bus.Cmd(0x30); },
       NandWarning::kRowBeyondChip},
      {"column beyond the page",
       [&] { bus.Cmd(0x00); bus.Address(72, 0); bus.Cmd(0x30); },
       NandWarning::kColumnBeyondPage},
      {"reading past the page end",
       [&] { bus.ReadUnits(0, 0, 71, 2); }, NandWarning::kColumnBeyondPage},
      {"confirm alone", [&] { bus.Cmd(0xD0); }, NandWarning::kConfirmWithoutSetup},
      {"read without 0x30", [&] { bus.Cmd(0x00); bus.Address(0, 0); bus.Read(); },
       NandWarning::kReadWithoutConfirm},
      {"unknown command", [&] { bus.Cmd(0x42); }, NandWarning::kUnknownCommand},
      {"address alone", [&] { chip.WriteAddress(1); }, NandWarning::kAddressWithoutCommand},
      {"deselected", [&] { chip.SetChipEnableHigh(true); bus.Cmd(0x70); chip.SetChipEnableHigh(false); },
       NandWarning::kCycleWhileDeselected},
      {"unpowered", [&] { chip.SetPower(false); bus.Read(); chip.SetPower(true); },
       NandWarning::kCycleWhileUnpowered},
      {"reset while busy", [&] { bus.Cmd(0xFF); bus.Cmd(0xFF); }, NandWarning::kResetWhileBusy},
      {"data read while busy", [&] { bus.Cmd(0xFF); bus.Read(); }, NandWarning::kCycleWhileBusy},
  };
  for (const Case& c : cases) {
    // Reset comes before clearing the warnings because a case may leave the chip busy, and
    // resetting it then raises a warning of its own that must not count against the next case.
    bus.Reset();
    chip.ClearWarnings();
    c.run();
    EXPECT_EQ(chip.WarningCount(c.expect), 1u) << c.name << "\n" << chip.WarningsText();
    EXPECT_EQ(chip.WarningTotal(), 1u) << c.name << "\n" << chip.WarningsText();
  }
}

TEST_F(NandChipTest, AbandonedOrEmptyProgramsProgramNothing) {
  // All four sequences address row 9, which is block 1 page 1, the page checked below. A status,
  // read or reset command drops the loaded data, so a later 0x10 has nothing to program.
  const std::vector<std::function<void()>> sequences = {
      [&] { bus.Cmd(0x80); bus.Address(0, 9); chip.WriteData(0); bus.Cmd(0x70); bus.Cmd(0x10); },
      [&] { bus.Cmd(0x80); bus.Address(0, 9); chip.WriteData(0); bus.Cmd(0x00); bus.Cmd(0x10); },
      [&] { bus.Cmd(0x80); bus.Address(0, 9); bus.Cmd(0x10); },  // no data
      [&] { bus.Cmd(0x80); bus.Address(0, 9); chip.WriteData(0); bus.Cmd(0xFF); },
  };
  for (const auto& run : sequences) {
    run();
    bus.WaitReady();
    EXPECT_TRUE(chip.PageErased(1, 1));
    EXPECT_EQ(chip.ProgramCount(1, 1), 0u);
  }
}

TEST_F(NandChipTest, OtpEntrySequenceRedirectsArrayAccessUntilReset) {
  NandChipConfig c = SmallConfig();
  c.otp.entry = {0x29, 0x17, 0x04, 0x19};
  c.otp.first_row = 0;
  c.otp.rows = 4;
  NandChip otp(c);
  otp.SetPower(true);
  otp.SetChipEnableHigh(false);
  Driver d(otp);

  // A broken sequence does not enter.
  d.Cmd(0x29);
  d.Cmd(0x17);
  d.Cmd(0x70);
  d.Cmd(0x04);
  d.Cmd(0x19);
  EXPECT_FALSE(otp.InOtpMode());
  for (uint8_t b : c.otp.entry) d.Cmd(b);
  EXPECT_TRUE(otp.InOtpMode());
  // In OTP mode the row selects an OTP page, so block 0 page 2 is OTP row 2. The same address is
  // read again after the reset to show that the main array did not change.
  EXPECT_EQ(d.Program(0, 2, 0, {0x1111}), 0xE0);
  EXPECT_EQ(d.ReadUnits(0, 2, 0, 1)[0], 0x1111);
  EXPECT_EQ(d.Erase(0), 0xE1) << "OTP pages cannot be erased";
  d.Cmd(0x00);
  d.Address(0, 5);  // beyond the OTP rows
  d.Cmd(0x30);
  EXPECT_EQ(otp.WarningCount(NandWarning::kRowBeyondChip), 1u);
  EXPECT_EQ(d.Reset(), 0xE0);
  EXPECT_FALSE(otp.InOtpMode());
  EXPECT_EQ(d.ReadUnits(0, 2, 0, 1)[0], 0xFFFF) << "main array untouched";
  EXPECT_EQ(otp.OtpPageBytes(2)[0], 0x11);
  // OTP pages and the refused erase stay out of the main array's storage and erase counts.
  EXPECT_EQ(otp.StoredPages(), 0u);
  EXPECT_EQ(otp.EraseCount(0), 0u);
}

// Every fault, injected into a fresh chip, and what the bus shows of it.
TEST(NandChipFaults, EachFaultShowsOnTheBus) {
  struct Check {
    NandFault fault;
    std::function<void(sim::NandFaultSpec&)> setup;
    std::function<void(NandChip&, Driver&)> check;
  };
  const std::vector<Check> checks = {
      {NandFault::kEmptySocket, [](sim::NandFaultSpec&) {},
       [](NandChip& c, Driver& d) {
         d.Cmd(0x90);
         c.WriteAddress(0);
         EXPECT_EQ(d.Read(), 0xFFFF);
         // Nobody drives the bus, so the status poll reads the hold value 0xFFFF, cut to 0xFF. Its
         // 0x40 bit looks like ready, and WaitReady returns on the first poll.
         EXPECT_EQ(d.Program(0, 0, 0, {0}), 0xFF) << "status reads the bus hold";
         EXPECT_EQ(c.StoredPages(), 0u);
         EXPECT_EQ(c.WarningTotal(), 0u);
       }},
      {NandFault::kWrongMakerId, [](sim::NandFaultSpec& s) { s.value = 0x0098; },
       [](NandChip& c, Driver& d) {
         d.Cmd(0x90);
         c.WriteAddress(0);
         EXPECT_EQ(d.Read(), 0x0098);
         EXPECT_EQ(d.Read(), 0x00BC);
       }},
      {NandFault::kWrongDeviceId, [](sim::NandFaultSpec& s) { s.value = 0x00DA; },
       [](NandChip& c, Driver& d) {
         d.Cmd(0x90);
         c.WriteAddress(0);
         EXPECT_EQ(d.Read(), 0x00EC);
         EXPECT_EQ(d.Read(), 0x00DA);
       }},
      {NandFault::kFactoryBadBlock, [](sim::NandFaultSpec& s) { s.block = 3; },
       [](NandChip& c, Driver& d) {
         // Unit 64 is the first spare unit. By default the mark covers that one unit on pages 0
         // and 1, which is why unit 65 and page 2 still read erased.
         EXPECT_EQ(d.ReadUnits(3, 0, 64, 2), (std::vector<uint16_t>{0x0000, 0xFFFF}));
         EXPECT_EQ(d.ReadUnits(3, 1, 64, 1)[0], 0x0000);
         EXPECT_EQ(d.ReadUnits(3, 2, 64, 1)[0], 0xFFFF);
         EXPECT_EQ(d.Erase(3), 0xE1);
         EXPECT_TRUE(c.IsFactoryBad(3));
       }},
      {NandFault::kProgramFailure, [](sim::NandFaultSpec& s) { s.block = 2; s.page = 5; },
       [](NandChip&, Driver& d) {
         EXPECT_EQ(d.Program(2, 4, 0, {0}), 0xE0);
         EXPECT_EQ(d.Program(2, 5, 0, {0}), 0xE1);
       }},
      {NandFault::kEraseFailure, [](sim::NandFaultSpec& s) { s.block = 7; },
       [](NandChip&, Driver& d) {
         EXPECT_EQ(d.Erase(6), 0xE0);
         EXPECT_EQ(d.Erase(7), 0xE1);
       }},
      {NandFault::kNeverReady, [](sim::NandFaultSpec& s) { s.value = 0xD0; },
       [](NandChip& c, Driver& d) {
         // 0 is WaitReady's result when the ready bit stays low for all its polls, and is not a
         // status the chip returned.
         EXPECT_EQ(d.Erase(1), 0u);
         EXPECT_FALSE(c.RunUntilIdle());
         EXPECT_EQ(d.Reset(), 0u) << "reset does not help";
         c.SetPower(false);
         c.SetPower(true);
         EXPECT_EQ(c.Status(), 0xE0) << "a power cycle does";
       }},
      {NandFault::kWriteProtect, [](sim::NandFaultSpec&) {},
       [](NandChip& c, Driver& d) {
         EXPECT_EQ(d.Program(0, 0, 0, {0}), 0x60);
         EXPECT_TRUE(c.PageErased(0, 0));
         // Writes the array directly, bypassing the write protection, so that there is non-erased
         // data by which a refused erase can be seen.
         c.SetPageBytes(0, 1, std::vector<uint8_t>(c.Geometry().PageBytes(), 0));
         EXPECT_EQ(d.Erase(0), 0x60);
         EXPECT_FALSE(c.PageErased(0, 1));
       }},
      {NandFault::kBitErrors,
       [](sim::NandFaultSpec& s) { s.block = 1; s.page = 2; s.unit = 9; s.value = 0x0101; },
       [](NandChip& c, Driver& d) {
         d.Program(1, 2, 9, {0x5555});
         // The fault flips bits on the way out: 0x5555 ^ 0x0101 = 0x5454. The stored unit keeps
         // its value.
         EXPECT_EQ(d.ReadUnits(1, 2, 9, 1)[0], 0x5454);
         EXPECT_EQ(c.Unit(1, 2, 9), 0x5555) << "the array holds what was programmed";
         EXPECT_EQ(d.ReadUnits(1, 2, 9, 1)[0], 0x5454) << "every read";
         c.PokeBits(1, 2, 10, 0x8001);  // changes the array itself, once
         EXPECT_EQ(d.ReadUnits(1, 2, 10, 1)[0], 0x7FFE);
       }},
      {NandFault::kGrowingBadMark, [](sim::NandFaultSpec& s) { s.block = 5; s.after_cycles = 100; },
       [](NandChip& c, Driver& d) {
         // This read has to finish before the 100 cycles are over. The mark then appears without
         // any program, and the block starts to fail erases.
         EXPECT_EQ(d.ReadUnits(5, 0, 64, 1)[0], 0xFFFF);
         c.Advance(100);
         EXPECT_EQ(d.ReadUnits(5, 0, 64, 1)[0], 0x0000);
         EXPECT_EQ(d.Erase(5), 0xE1);
       }},
      {NandFault::kOtpContents,
       [](sim::NandFaultSpec& s) {
         s.block = 0;
         s.page = 1;
         s.bytes.assign(NandGeometry::Small().PageBytes(), 0xFF);
         s.bytes[0] = 0x12;
         s.bytes[1] = 0x34;
       },
       [](NandChip& c, Driver& d) {
         for (uint8_t b : c.Config().otp.entry) d.Cmd(b);
         EXPECT_EQ(d.ReadUnits(0, 1, 0, 1)[0], 0x1234);
         d.Reset();
         EXPECT_EQ(d.ReadUnits(0, 1, 0, 1)[0], 0xFFFF);
       }},
  };
  // Must stop the test on a mismatch, since the loop below uses one index for both lists. A new
  // fault therefore needs an entry here at the same position as in the enumeration.
  ASSERT_EQ(checks.size(), std::size(sim::kAllNandFaults));
  for (size_t i = 0; i < checks.size(); ++i) {
    const NandFault fault = sim::kAllNandFaults[i];
    ASSERT_EQ(checks[i].fault, fault) << "checks follow the enumeration";
    SCOPED_TRACE(sim::NandFaultName(fault));
    NandChipConfig config = SmallConfig();
    // The OTP entry commands and rows are set for every fault but are needed by the OTP contents
    // check alone.
    config.otp.entry = {0xA5, 0x5A};
    config.otp.rows = 8;
    NandChip chip(config);
    Driver d(chip);
    sim::NandFaultSpec injected;
    injected.fault = fault;
    // The setup fills in the fault's parameters, so it has to run before the injection. Injecting
    // before power-on makes the fault present from the first cycle.
    checks[i].setup(injected);
    chip.Inject(injected);
    chip.SetPower(true);
    chip.SetChipEnableHigh(false);
    checks[i].check(chip, d);
  }
}

TEST(NandChipBadMarks, MarkUnitAndPagesAreConfigurableAndEraseCanKeepTheMark) {
  NandChipConfig c = SmallConfig();
  c.bad_mark.spare_unit = 5;
  c.bad_mark.pages = {0, 7};
  c.bad_mark.erase_fails = false;
  NandChip chip(c);
  chip.SetPower(true);
  chip.SetChipEnableHigh(false);
  Driver d(chip);
  chip.SetFactoryBad(2);
  d.Program(2, 3, 0, {0x0000});
  // With erase_fails off, the erase passes and clears page 3, but the marks on pages 0 and 7 must
  // outlast it.
  EXPECT_EQ(d.Erase(2), 0xE0);
  EXPECT_TRUE(chip.PageErased(2, 3));
  EXPECT_EQ(chip.Unit(2, 0, 64 + 5), 0x0000);
  EXPECT_EQ(chip.Unit(2, 7, 64 + 5), 0x0000);
  EXPECT_EQ(chip.Unit(2, 1, 64 + 5), 0xFFFF);
  EXPECT_EQ(chip.Unit(2, 0, 64 + 4), 0xFFFF);
  EXPECT_EQ(chip.EraseCount(2), 1u);
}

TEST(NandChipBadMarks, WholeSpareMarkZeroesEverySpareUnitOfTheMarkPages) {
  NandChipConfig c = SmallConfig();
  c.bad_mark.whole_spare = true;
  c.bad_mark.erase_fails = false;
  NandChip chip(c);
  chip.SetFactoryBad(3);
  // Unit looks directly into the array, so this chip is never powered or selected.
  for (uint32_t page : {0u, 1u})
    for (uint32_t unit = 64; unit < 72; ++unit) EXPECT_EQ(chip.Unit(3, page, unit), 0x0000) << page << " " << unit;
  EXPECT_EQ(chip.Unit(3, 0, 63), 0xFFFF);
  EXPECT_EQ(chip.Unit(3, 2, 64), 0xFFFF);
}

TEST(NandChipStorage, FullSizeChipsStoreOnlyProgrammedPages) {
  // Four sockets of the full device cost only their programmed pages.
  std::vector<std::unique_ptr<NandChip>> chips;
  for (int i = 0; i < 4; ++i) {
    chips.push_back(std::make_unique<NandChip>());
    chips.back()->SetPower(true);
    chips.back()->SetChipEnableHigh(false);
  }
  NandChip& chip = *chips[1];
  Driver d(chip);
  const std::vector<uint16_t> ones(2112, 0xFFFF);
  // All-ones data leaves the pages in their erased state, so nothing is stored for them although
  // each program is counted.
  for (uint32_t page = 0; page < 64; ++page) d.Program(2047, page, 0, ones);
  EXPECT_EQ(chip.StoredPages(), 0u);
  EXPECT_EQ(chip.ProgramCount(2047, 63), 1u);
  d.Program(2047, 10, 2111, {0x00FF});
  EXPECT_EQ(chip.StoredPages(), 1u);
  EXPECT_EQ(d.ReadUnits(2047, 10, 2111, 1)[0], 0x00FF);
  EXPECT_EQ(chip.UsedBlocks(), std::vector<uint32_t>{2047});
  EXPECT_EQ(chip.WarningTotal(), 0u) << chip.WarningsText();
}

TEST(NandChipStorage, BlocksSaveAndLoadInBusByteOrder) {
  NandChip chip(SmallConfig());
  chip.SetPower(true);
  chip.SetChipEnableHigh(false);
  Driver d(chip);
  d.Program(3, 1, 2, {0xA1B2});
  std::vector<uint8_t> block = chip.SaveBlock(3);
  const uint32_t page_bytes = chip.Geometry().PageBytes();
  ASSERT_EQ(block.size(), page_bytes * 8u);
  // The block image holds its pages one after another. Page 1 starts at page_bytes, and unit 2 is
  // 4 bytes further, upper byte first.
  EXPECT_EQ(block[page_bytes + 4], 0xA1);
  EXPECT_EQ(block[page_bytes + 5], 0xB2);

  NandChip other(SmallConfig());
  EXPECT_TRUE(other.LoadBlock(9, block));
  EXPECT_EQ(other.Unit(9, 1, 2), 0xA1B2);
  EXPECT_EQ(other.StoredPages(), 1u) << "erased pages of a loaded block are not stored";
  // An image of the wrong size is refused, and so is a block number outside the chip.
  EXPECT_FALSE(other.LoadBlock(9, std::vector<uint8_t>(10)));
  EXPECT_FALSE(other.LoadBlock(16, block));
}

TEST_F(NandChipTest, TraceKeepsTheLastCyclesWhenOn) {
  bus.Cmd(0x70);
  EXPECT_TRUE(chip.Trace().empty()) << "off by default";
  // Four entries is exactly the number of bus cycles sent below, so anything recorded earlier
  // would have been pushed out of the trace.
  chip.EnableTrace(4);
  chip.SetChipEnableHigh(true);
  chip.SetChipEnableHigh(false);
  bus.Cmd(0x90);
  chip.WriteAddress(0x00);
  bus.Read();
  bus.Read();
  const std::vector<sim::NandTraceEntry> t = chip.Trace();
  ASSERT_EQ(t.size(), 4u);
  EXPECT_EQ(t[0].kind, sim::NandTraceKind::kCommand);
  EXPECT_EQ(t[0].value, 0x90);
  EXPECT_EQ(t[1].kind, sim::NandTraceKind::kAddress);
  EXPECT_EQ(t[2].kind, sim::NandTraceKind::kDataRead);
  EXPECT_EQ(t[2].value, 0x00EC);
  EXPECT_EQ(t[3].value, 0x00BC);
  EXPECT_NE(chip.TraceText().find("CMD 0x0090"), std::string::npos) << chip.TraceText();
}

}  // namespace
