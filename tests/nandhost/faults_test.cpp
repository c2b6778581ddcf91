// Faults land on the chip of the socket they name (Skt4 is DUT 0).

#include <gtest/gtest.h>

#include "faults.h"
#include "options.h"
#include "sim/hw/bus.h"
#include "sim/nand_programmer.h"

namespace nandhost {
namespace {

// Four different faults, one per socket, are applied together, so a fault that landed on the wrong
// chip would show up in another socket's checks. The chip index is 4 minus the socket number:
// socket 1 is Chip(3), socket 3 is Chip(1).
TEST(NandhostFaults, EachKindReachesTheNamedSocketOnly) {
  // The bus is one instance shared by the whole process, so whatever an earlier test left on it
  // has to go before this programmer is built.
  sim::Bus::Instance().Clear();
  sim::NandSetup setup;
  setup.chip.geometry = sim::NandGeometry::Small();
  sim::NandProgrammer p(setup);

  std::vector<Fault> faults(4);
  faults[0].kind = Fault::Kind::Empty;
  faults[0].skt = 4;
  faults[1].kind = Fault::Kind::Id;
  faults[1].skt = 1;
  faults[1].maker = 0x98;
  faults[1].device = 0x12;
  faults[2].kind = Fault::Kind::Busy;
  faults[2].skt = 2;
  faults[3].kind = Fault::Kind::Flip;
  faults[3].skt = 3;
  faults[3].block = 5;
  faults[3].page = 1;
  faults[3].unit = 7;
  faults[3].bit = 15;
  ApplyFactoryBadBlocks({{3, {2, 9}}}, p);
  ApplyFaults(faults, p);

  EXPECT_FALSE(p.Chip(0).DrivesBus());
  // Chips 1 to 3 are powered and selected first; chip enable is active low, hence the false.
  for (unsigned dut = 1; dut < 4; ++dut) {
    p.Chip(dut).SetPower(true);
    p.Chip(dut).SetChipEnableHigh(false);
    EXPECT_TRUE(p.Chip(dut).DrivesBus()) << dut;
  }
  EXPECT_EQ(p.Chip(3).Config().id, (std::vector<uint16_t>{0x98, 0x12}));
  // Socket 2 has only the busy fault, so its ID must be untouched by the one given to socket 1.
  EXPECT_EQ(p.Chip(2).Config().id, (std::vector<uint16_t>{0x00EC, 0x00BC}));
  // Socket 2 answers a reset and never becomes ready; socket 3 does.
  p.Chip(2).WriteCommand(0xFF);
  EXPECT_FALSE(p.Chip(2).RunUntilIdle());
  p.Chip(1).WriteCommand(0xFF);
  EXPECT_TRUE(p.Chip(1).RunUntilIdle());
  EXPECT_TRUE(p.Chip(1).IsFactoryBad(2));
  EXPECT_TRUE(p.Chip(1).IsFactoryBad(9));
  EXPECT_FALSE(p.Chip(0).IsFactoryBad(2));

  // A flip waits for ApplyFlips, then changes the one bit.
  EXPECT_EQ(p.Chip(1).Unit(5, 1, 7), 0xFFFF);
  ApplyFlips(faults, p);
  // Bit 15 of an erased unit goes from 1 to 0: 0xFFFF ^ 0x8000 = 0x7FFF.
  EXPECT_EQ(p.Chip(1).Unit(5, 1, 7), 0x7FFF);
  EXPECT_EQ(p.Chip(2).Unit(5, 1, 7), 0xFFFF);
}

TEST(NandhostFaults, PlacesTheDeviceDoesNotHaveAreUsageErrors) {
  const sim::NandGeometry g = sim::NandGeometry::Default();
  // Gives the usage error's text, or an empty string when the options pass; an exception of
  // another type escapes and fails the test.
  auto error = [&](const Options& o) -> std::string {
    try {
      CheckFaults(o, g);
    } catch (const UsageError& e) {
      return e.what();
    }
    return "";
  };
  // The fault is parsed before error() enters its try block, so a place beyond the device must get
  // through ParseFault and be refused by CheckFaults, which knows the geometry.
  auto with = [](const std::string& fault) {
    Options o;
    o.faults.push_back(ParseFault(fault));
    return o;
  };
  EXPECT_NE(error(with("prog:1:2048:0")).find("block 2048 is beyond the device"), std::string::npos);
  EXPECT_NE(error(with("prog:1:3:64")).find("page 64 is beyond the block"), std::string::npos);
  EXPECT_NE(error(with("flip:1:3:63:2112:0")).find("unit 2112 is beyond the page"), std::string::npos);
  // The highest place there is: block 2047, page 63, unit 2111, bit 15. The three cases above each
  // go one past one of these limits.
  EXPECT_EQ(error(with("flip:4:2047:63:2111:15")), "");
  Options unpopulated = with("busy:2");
  unpopulated.sockets = {1, 3};
  EXPECT_NE(error(unpopulated).find("not populated"), std::string::npos);
  Options bad;
  bad.bad[3] = {2048};
  EXPECT_NE(error(bad).find("beyond the device"), std::string::npos);
}

}  // namespace
}  // namespace nandhost
