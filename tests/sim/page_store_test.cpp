// Chips that share a page store hold a page of the same bytes once, and a
// change through one chip (program, poke, overwrite, erase) leaves what the
// others hold alone.
#include "sim/hw/page_store.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "sim/hw/nand_chip.h"
#include "sim/nand_programmer.h"

namespace {

using sim::NandChip;
using sim::NandChipConfig;
using sim::NandGeometry;

// Programs unit 0 of a page with `value` through the bus cycles.
void ProgramFirstUnit(NandChip& chip, uint32_t row, uint16_t value) {
  chip.WriteCommand(0x80);
  for (uint8_t a : {uint8_t{0}, uint8_t{0}, static_cast<uint8_t>(row), static_cast<uint8_t>(row >> 8), uint8_t{0}})
    chip.WriteAddress(a);
  chip.WriteData(value);
  chip.WriteCommand(0x10);
  chip.RunUntilIdle();
}

TEST(PageStore, SharedPagesAreHeldOnceAndChangedByCopy) {
  NandChipConfig config;
  config.geometry = NandGeometry::Small();
  auto store = std::make_shared<sim::PageStore>(config.geometry.PageBytes());
  NandChip a(config, store);
  NandChip b(config, store);
  a.SetPower(true);
  a.SetChipEnableHigh(false);

  std::vector<uint8_t> page(config.geometry.PageBytes(), 0xFF);
  page[0] = 0x12;
  page[7] = 0x00;
  ASSERT_TRUE(a.SetPageBytes(1, 2, page));
  ASSERT_TRUE(b.SetPageBytes(1, 2, page));
  ASSERT_TRUE(b.SetPageBytes(5, 0, page));  // the same bytes elsewhere
  EXPECT_EQ(store->Pages(), 1u);
  EXPECT_EQ(a.StoredPages(), 1u);
  EXPECT_EQ(b.StoredPages(), 2u);

  // A program through one chip gives it a page of its own.
  ProgramFirstUnit(a, 1 * 8 + 2, 0x0200);
  EXPECT_EQ(a.Unit(1, 2, 0), 0x0200u & 0x12FFu);
  EXPECT_EQ(b.PageBytes(1, 2), page);
  EXPECT_EQ(store->Pages(), 2u);

  // So does a poke; poking it back finds the shared page again.
  b.PokeBits(5, 0, 3, 0x00F0);
  EXPECT_EQ(b.PageBytes(1, 2), page);
  EXPECT_EQ(store->Pages(), 3u);
  b.PokeBits(5, 0, 3, 0x00F0);
  EXPECT_EQ(b.PageBytes(5, 0), page);
  EXPECT_EQ(store->Pages(), 2u);

  // A page goes with its last reference.
  ASSERT_TRUE(b.SetPageBytes(1, 2, std::vector<uint8_t>(page.size(), 0xFF)));
  ASSERT_TRUE(b.SetPageBytes(5, 0, std::vector<uint8_t>(page.size(), 0xFF)));
  EXPECT_EQ(store->Pages(), 1u) << "what chip a programmed";
  EXPECT_TRUE(b.BlockErased(1));
  EXPECT_FALSE(a.BlockErased(1));
}

TEST(PageStore, ProgrammersChipsShareOneStoreOfTheirPageSize) {
  sim::NandSetup setup;
  setup.chip.geometry = NandGeometry::Small();
  sim::NandProgrammer p(setup);
  for (unsigned n = 1; n < 4; ++n) EXPECT_EQ(&p.Chip(n).Store(), &p.Chip(0).Store());
  EXPECT_EQ(p.Chip(0).Store().PageBytes(), setup.chip.geometry.PageBytes());

  // A store of another page size is not taken.
  auto other = std::make_shared<sim::PageStore>(16);
  NandChip chip(setup.chip, other);
  EXPECT_NE(&chip.Store(), other.get());
}

}  // namespace
