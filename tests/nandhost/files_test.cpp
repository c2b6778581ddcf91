// nandhost's files: image windows, device directories, placement by
// content and the demo image.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "demo.h"
#include "devdir.h"
#include "image.h"
#include "options.h"
#include "report.h"
#include "tests/nandhost/nandhost_child.h"

namespace nandhost {
namespace {

using nandhost_test::TempDir;
using nandhost_test::WriteFile;

// A small geometry of the same shape: pages of 8 bytes, 2 pages, 8 blocks.
Geometry Tiny() {
  // The page size includes the spare bytes, so a page is 6 data bytes and 2 spare, a block is 2 *
  // 8 = 16 bytes and the device 8 * 16 = 128. The numbers in the tests below follow from these.
  Geometry g;
  g.pageBytes = 8;
  g.spareBytes = 2;
  g.pagesPerBlock = 2;
  g.blocks = 8;
  return g;
}

// Blocks kept in memory, socket -> block -> bytes.
class MemoryStore : public BlockStore {
 public:
  // A socket without an entry, a block without an entry and a block of nothing but 0xFF all count
  // as erased, so tests only need to store the blocks they care about.
  bool BlockErased(int skt, uint32_t block) const override {
    auto s = blocks.find(skt);
    if (s == blocks.end()) return true;
    auto b = s->second.find(block);
    if (b == s->second.end()) return true;
    for (uint8_t x : b->second)
      if (x != 0xFF) return false;
    return true;
  }
  void BlockRead(int skt, uint32_t block, std::vector<uint8_t>& out) const override {
    // The output is a full erased block first and is replaced only if there is data. The at()
    // calls cannot throw, since a block that is not erased has both map entries. The size comes
    // from Tiny(), so this store fits only that geometry.
    out.assign(Tiny().BlockBytes(), 0xFF);
    if (!BlockErased(skt, block)) out = blocks.at(skt).at(block);
  }
  void BlockLoad(int skt, uint32_t block, const std::vector<uint8_t>& bytes) override { blocks[skt][block] = bytes; }

  std::map<int, std::map<uint32_t, std::vector<uint8_t>>> blocks;
};

// Counts up from first and wraps after 0xFF. Bytes(16, 0x10) is 0x10 to 0x1F, so blocks whose
// first values lie 16 or more apart differ in every byte, and a misplaced one cannot compare
// equal.
std::vector<uint8_t> Bytes(size_t n, uint8_t first) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(first + i);
  return v;
}

TEST(NandhostImage, WindowsPadAShortPageAndReadErasedPastTheFile) {
  TempDir dir;
  const Geometry g = Tiny();
  // One block and three bytes of the next page.
  WriteFile(dir.File("img"), Bytes(g.BlockBytes() + 3, 1));
  ImageFile image;
  image.Open(dir.File("img"), g);
  // The file has 16 + 3 = 19 bytes with the values 1 to 19; the started second block counts as a
  // whole one.
  EXPECT_EQ(image.Blocks(), 2u);

  std::vector<uint8_t> window;
  // Three blocks from block 1 on, 48 bytes: 17, 18 and 19 from the file, then 45 bytes of 0xFF for
  // the rest of block 1 and for blocks 2 and 3, which the file does not reach.
  image.ReadBlocks(1, 3, window);
  ASSERT_EQ(window.size(), 3 * g.BlockBytes());
  EXPECT_EQ(window[0], g.BlockBytes() + 1);
  EXPECT_EQ(window[2], g.BlockBytes() + 3);
  for (size_t i = 3; i < window.size(); ++i) ASSERT_EQ(window[i], 0xFF) << i;

  uint8_t buf[4];
  // Offsets 14 to 17 cross from block 0 into block 1 and give the values 15 to 18, so byte reads
  // are not bound to blocks.
  image.ReadAt(g.BlockBytes() - 2, buf, sizeof buf);
  EXPECT_EQ(buf[0], g.BlockBytes() - 1);
  EXPECT_EQ(buf[3], g.BlockBytes() + 2);
}

TEST(NandhostImage, EmptyMissingAndOversizedImagesAreUsageErrors) {
  TempDir dir;
  const Geometry g = Tiny();
  WriteFile(dir.File("empty"), {});
  // 129 bytes, a single byte more than the device's 128, to catch a limit that is off by one.
  WriteFile(dir.File("big"), Bytes(g.BlockBytes() * g.blocks + 1, 0));
  const struct {
    std::string path;
    const char* says;
  } cases[] = {{dir.File("empty"), "is empty"}, {dir.File("none"), "cannot read image"}, {dir.File("big"), "the device holds"}};
  for (const auto& c : cases) {
    ImageFile image;
    try {
      image.Open(c.path, g);
      // Reached only if Open accepted the image.
      ADD_FAILURE() << c.path << " opened";
    } catch (const UsageError& e) {
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
    }
  }
}

TEST(NandhostDevices, SaveWritesUsedBlocksOnlyAndLoadGivesThemBack) {
  TempDir dir;
  const Geometry g = Tiny();
  MemoryStore store;
  store.blocks[4][3] = Bytes(g.BlockBytes(), 0x10);
  store.blocks[1][7] = Bytes(g.BlockBytes(), 0x20);
  store.blocks[1][2] = std::vector<uint8_t>(g.BlockBytes(), 0xFF);  // erased: no file
  // A stale file of a block that is erased now goes away.
  std::filesystem::create_directories(dir.File("skt1"));
  WriteFile(dir.File("skt1/block-0005.bin"), Bytes(g.BlockBytes(), 0));

  SaveDevices(dir.Path(), {1, 4}, g, store);
  EXPECT_TRUE(std::filesystem::exists(dir.File("skt4/block-0003.bin")));
  EXPECT_TRUE(std::filesystem::exists(dir.File("skt1/block-0007.bin")));
  EXPECT_FALSE(std::filesystem::exists(dir.File("skt1/block-0002.bin")));
  // If this file stayed, the next load would bring back data in a block that had been erased.
  EXPECT_FALSE(std::filesystem::exists(dir.File("skt1/block-0005.bin")));
  EXPECT_EQ(nandhost_test::ReadFile(dir.File("skt4/block-0003.bin")).size(), g.BlockBytes());

  MemoryStore loaded;
  LoadDevices(dir.Path(), {1, 4}, g, loaded);
  // Comparing the whole map also shows that erased block 2 got no entry: loading stores just the
  // blocks that have files.
  EXPECT_EQ(loaded.blocks, (std::map<int, std::map<uint32_t, std::vector<uint8_t>>>{
                               {1, {{7, store.blocks[1][7]}}}, {4, {{3, store.blocks[4][3]}}}}));

  // A directory that does not exist yet holds erased devices.
  MemoryStore none;
  LoadDevices(dir.File("new"), {1, 2, 3, 4}, g, none);
  EXPECT_TRUE(none.blocks.empty());
}

TEST(NandhostDevices, MalformedBlockFilesAreUsageErrors) {
  const Geometry g = Tiny();
  // The first two sizes are no whole number of 16-byte blocks. The third file has the right size,
  // so only its number is wrong: the last block is 7.
  const struct {
    const char* name;
    size_t size;
    const char* says;
  } cases[] = {
      {"skt2/block-0001.bin", 5, "is not"},
      {"skt2/block-0001.bin", 2 * 16 + 1, "is not"},
      {"skt2/block-0008.bin", 16, "beyond the device"},
  };
  for (const auto& c : cases) {
    // A new directory for each case, so the malformed file of one cannot cause the error expected
    // of the next.
    TempDir dir;
    std::filesystem::create_directories(dir.File("skt2"));
    WriteFile(dir.File(c.name), Bytes(c.size, 0));
    // Files that are not block files are left alone.
    WriteFile(dir.File("skt2/notes.txt"), Bytes(3, 0));
    MemoryStore store;
    try {
      LoadDevices(dir.Path(), {2}, g, store);
      ADD_FAILURE() << c.name << " of " << c.size << " bytes loaded";
    } catch (const UsageError& e) {
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
    }
  }
  TempDir dir;
  WriteFile(dir.File("plain"), {});
  MemoryStore store;
  // An existing path that is not a directory is refused, unlike the missing one in the test above,
  // which counts as erased devices.
  EXPECT_THROW(LoadDevices(dir.File("plain"), {2}, g, store), UsageError);
}

TEST(NandhostPlacement, FindsEachImageBlockByContentInOrder) {
  const Geometry g = Tiny();
  // Image blocks 0 and 2 are equal; block 1 is erased; block 3 differs.
  std::vector<uint8_t> bytes;
  for (uint8_t first : {0x10, 0xFF, 0x10, 0x40}) {
    // An erased block needs its own branch: Bytes(16, 0xFF) would wrap to 0xFF, 0x00, 0x01 and so
    // on.
    auto b = first == 0xFF ? std::vector<uint8_t>(g.BlockBytes(), 0xFF) : Bytes(g.BlockBytes(), first);
    bytes.insert(bytes.end(), b.begin(), b.end());
  }
  ImageFile image;
  image.Assign(bytes, g);
  MemoryStore store;
  // Socket 3: block 1 bad and skipped, the copies at 0 and 3, block 3 at 5.
  store.blocks[3][0] = Bytes(g.BlockBytes(), 0x10);
  store.blocks[3][1] = Bytes(g.BlockBytes(), 0x99);
  store.blocks[3][3] = Bytes(g.BlockBytes(), 0x10);
  store.blocks[3][5] = Bytes(g.BlockBytes(), 0x40);
  // Block 0 is found at 0. Block 1 is erased and gets no entry, as its content would match any
  // unused block. Block 2 equals block 0, but device block 0 is taken, so it goes to 3, and block
  // 3 follows at 5.
  EXPECT_EQ(FindPlacement(image, 0, 3, 3, g, store), (std::map<uint32_t, uint32_t>{{0, 0}, {2, 3}, {3, 5}}));
  // With the range starting at image block 2, nothing has claimed device block 0 yet, so the same
  // content is now found there.
  EXPECT_EQ(FindPlacement(image, 2, 3, 3, g, store), (std::map<uint32_t, uint32_t>{{2, 0}, {3, 5}}));
  // Nothing programmed: nothing placed.
  EXPECT_TRUE(FindPlacement(image, 0, 3, 2, g, store).empty());
}

TEST(NandhostDemo, ImageIsTheSameOnEveryMachineWithErasedSpare) {
  Geometry g;  // the device's
  const std::vector<uint8_t> image = DemoImage(g);
  ASSERT_EQ(image.size(), size_t{16} * g.BlockBytes());
  // A 64-bit FNV-1a hash over the image; the unsigned product wraps by design. Any changed byte or
  // reordering should show as a different value, which the failure message prints in hex.
  uint64_t h = 0xcbf29ce484222325ull;
  for (uint8_t b : image) h = (h ^ b) * 0x100000001b3ull;
  EXPECT_EQ(h, 0x119c3f550668727aull) << std::hex << h;
  // The spare bytes are the last ones of each page, so the inner loop starts at pageBytes -
  // spareBytes.
  for (uint32_t page = 0; page < 16 * g.pagesPerBlock; ++page)
    for (uint32_t i = g.pageBytes - g.spareBytes; i < g.pageBytes; ++i)
      ASSERT_EQ(image[size_t{page} * g.pageBytes + i], 0xFF);
}

}  // namespace
}  // namespace nandhost
