/*
 * Maps a recording device into the shared bus and reaches it through typed pointers and a plain
 * register read, checking routing, access counts and the fault left by an unmapped address.
 */
#include "sim/hw/bus.h"

#include <gtest/gtest.h>

#include <map>

#include "platform/regs.h"

namespace {

class Recorder : public sim::BusDevice {
 public:
  uint32_t Read(uint32_t addr, unsigned width) override { return (addr & 0xFF) + width; }
  void Write(uint32_t addr, unsigned width, uint32_t value) override { writes[addr] = value + width; }
  std::map<uint32_t, uint32_t> writes;
};

TEST(Bus, RoutesAccessesByAddressAndWidthAndCountsUnmapped) {
  sim::Bus& bus = sim::Bus::Instance();
  bus.Clear();
  Recorder dev;
  bus.Map(0x1000, 0x100, &dev);

  IoPtr<uint16_t> reg(0x1010);
  EXPECT_EQ(static_cast<uint16_t>(reg[1]), 0x12 + 16);
  *reg = 5;
  EXPECT_EQ(dev.writes[0x1010], 5u + 16);
  IoPtr<uint32_t> wide(0x1020);
  wide[0] |= 0x100;  // one read, one write
  // The read answers 0x20 + 32 = 0x40, OR-ing makes 0x140, and the device stores that plus the
  // width, 0x160.
  EXPECT_EQ(dev.writes[0x1020], ((0x20u + 32) | 0x100) + 32);
  EXPECT_EQ(bus.ReadCount(), 2u);
  EXPECT_EQ(bus.WriteCount(), 2u);

  EXPECT_EQ(platform::RegRead32(0x2000), 0u);
  ASSERT_EQ(bus.Faults().size(), 1u);
  bus.Clear();
}

}  // namespace
