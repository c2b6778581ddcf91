// The two-bit bad-block table: body, signatures, and the reader's side of
// the table-style detection (page bytes from bus words, marking, the
// record of tables found, the hand-over to the engine).
#include "bbm/common/two_bit_bbt.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/support/scheme_harness.h"

namespace {

using bbm::BbtCopy;
using bbmtest::SchemeGeometry;
using bbmtest::SchemeHarness;

// A small device of `blocks` blocks (small pages keep the tests fast).
SchemeGeometry Device(uint32_t blocks, uint8_t width = 16) {
  // The block count is used for both the device and the image; tests that compare page bytes vary
  // the bus width.
  SchemeGeometry g;
  g.dev_blocks = g.image_blocks = blocks;
  g.page_size = 256;
  g.spare_size = 8;
  g.dev_width = width;
  return g;
}

std::vector<BadBlockMgr::BadBlkTable> List(const std::vector<uint32_t>& blocks) {
  std::vector<BadBlockMgr::BadBlkTable> list;
  for (uint32_t b : blocks) list.push_back({b, 0});
  return list;
}

// Each block has two bits, lowest block in the lowest bits, four blocks to a byte. Block 5 is in
// byte 1, bits 2 and 3, so 0xFF becomes 0xF3. With a first block of 2048, block 2051 is the fourth
// pair of byte 0, giving 0x3F, while 2056 is the first block past the two bytes.
TEST(TwoBitTableBody, ListedBlocksInsideTheRangeClearTheirPair) {
  struct Case {
    std::vector<uint32_t> bad;
    uint32_t firstBlock;
    std::vector<uint8_t> body;
  };
  const Case cases[] = {
      {{}, 0, {0xFF, 0xFF}},
      {{0}, 0, {0xFC, 0xFF}},
      {{5}, 0, {0xFF, 0xF3}},
      {{4, 5, 6, 7}, 0, {0xFF, 0x00}},
      {{2, 3}, 0, {0x0F, 0xFF}},
      // Blocks outside [first, first + 8) are not this body's.
      {{3, 8, 2051, 2056}, 2048, {0x3F, 0xFF}},
  };
  for (const Case& c : cases) {
    // The filler is neither 0xFF nor 0, so the expected bytes appear only if the writer also sets
    // the pairs of good blocks.
    std::vector<uint8_t> body(2, 0x5A);
    const auto list = List(c.bad);
    bbm::BbtBodyWrite(body.data(), 2, c.firstBlock, list.data(), static_cast<uint32_t>(list.size()));
    EXPECT_EQ(c.body, body) << "first " << c.firstBlock << ", " << c.bad.size() << " bad";
  }
}

TEST(TwoBitTableBody, EachSocketGetsItsOwnList) {
  SchemeHarness h(Device(64));
  BadBlockMgr& s = h.Create(1);
  ASSERT_FALSE(h.PowerUp({{{5}, {}, {2, 63}, {}}}));
  // 64 blocks at four to a byte take 16 bytes. The buffer is reused for every socket, so pairs
  // cleared for socket 2 would show up in socket 3 if the body were not rewritten in full.
  std::vector<uint8_t> body(16);
  const std::vector<std::vector<uint8_t>> expected = {
      {0xFF, 0xF3}, {0xFF, 0xFF}, {0xCF, 0xFF}, {0xFF, 0xFF}};
  for (uint32_t socket = 0; socket < 4; ++socket) {
    bbm::BbtBodyWriteSocket(s, socket, body.data(), 16, 0);
    EXPECT_EQ(expected[socket], std::vector<uint8_t>(body.begin(), body.begin() + 2)) << socket;
    // Block 63 is the last pair of the last byte, bits 6 and 7, so only socket 2 reads 0x3F there.
    EXPECT_EQ(socket == 2 ? 0x3F : 0xFF, body[15]) << socket;
  }
}

// The header is five bytes, a four-byte signature and the version 1. The sixth byte, 0xEE, is a
// guard that the writer must leave alone.
TEST(TwoBitTableSignature, MainAndMirrorCopiesAreNamedWithTheVersion) {
  uint8_t at[6] = {0, 0, 0, 0, 0, 0xEE};
  bbm::BbtHeaderWrite(at, BbtCopy::kMain);
  EXPECT_EQ(0, std::memcmp(at, "\x42\x62\x74\x30\x01\xEE", 6));
  EXPECT_EQ(BbtCopy::kMain, bbm::BbtSignatureRead(at));
  EXPECT_TRUE(bbm::BbtHeaderValid(at));
  bbm::BbtHeaderWrite(at, BbtCopy::kMirror);
  EXPECT_EQ(0, std::memcmp(at, "\x31\x74\x62\x42\x01", 5));
  EXPECT_EQ(BbtCopy::kMirror, bbm::BbtSignatureRead(at));
  // Another version makes the header invalid even though the signature bytes are still those of
  // the mirror.
  at[4] = 0x02;
  EXPECT_FALSE(bbm::BbtHeaderValid(at));
  // Near misses: the mirror's signature in reverse byte order, a shuffled one, and the 0xFF bytes
  // of an erased page.
  for (const char* other : {"Bbt1", "bB0t", "\xFF\xFF\xFF\xFF"}) {
    EXPECT_EQ(BbtCopy::kNone, bbm::BbtSignatureRead(reinterpret_cast<const uint8_t*>(other)));
  }
}

TEST(TwoBitTablePlacement, IndexesWalkThePagesOfEachCopyInTurn) {
  const bbm::BbtPlacement p{100, 2, 3, 1};  // first block, copies, pages per copy, first page
  EXPECT_EQ(6, p.NumPages());
  int block = -5;
  int page = -5;
  // Index 4 with three pages per copy is copy 1, page 1 of that copy: block 100 + 1 and, counting
  // from first page 1, page 2.
  EXPECT_EQ(1, p.QueryPage(4, block, page));
  EXPECT_EQ(101, block);
  EXPECT_EQ(2, page);
  EXPECT_EQ(1u, p.PageInCopy(4));
  // The indexes just outside 0 to 5 return 0 and must leave both outputs at their preset -5.
  for (int outside : {-1, 6}) {
    block = page = -5;
    EXPECT_EQ(0, p.QueryPage(outside, block, page));
    EXPECT_EQ(-5, block);
    EXPECT_EQ(-5, page);
  }
}

// Bus words of a page built in the target's byte order, as the engine
// programs and reads them back (the scheme's exchange, then upper byte
// first on the bus).
std::vector<uint16_t> BusWords(BadBlockMgr& s, std::vector<uint8_t> page) {
  // The page was passed by value, so the exchange leaves the caller's bytes intact for the
  // comparison.
  s.BBMgr_SwapEndian(page.data(), 0, nullptr, 0);
  std::vector<uint16_t> words(s.m_full_page_size);
  for (uint32_t w = 0; w < words.size(); ++w) {
    // A 16-bit bus takes two page bytes per word, so the page must hold twice as many bytes as
    // there are words. An 8-bit bus takes one, with the upper half of the word read as 0xFF.
    words[w] = s.m_dev_word_size == 2 ? static_cast<uint16_t>(page[2 * w] << 8 | page[2 * w + 1])
                                      : static_cast<uint16_t>(0xFF00 | page[w]);
  }
  return words;
}

TEST(TwoBitTableReader, PageBytesComeBackInTheOrderTheSchemeBuiltThem) {
  for (uint8_t width : {uint8_t{16}, uint8_t{8}}) {
    SCOPED_TRACE(static_cast<int>(width));
    SchemeHarness h(Device(64, width));
    BadBlockMgr& s = h.Create(1);
    bbm::BbtReader reader;
    ASSERT_TRUE(reader.Allocate(&h.Api(), s.m_dev_blocks, s.m_full_page_size));
    std::vector<uint8_t> page(s.m_page_sz_bytes);
    // 13 is odd, so a byte value repeats only after 256 bytes and any exchanged neighbours differ.
    for (size_t k = 0; k < page.size(); ++k) page[k] = static_cast<uint8_t>(k * 13 + 7);
    const std::vector<uint16_t> words = BusWords(s, page);
    const uint8_t* bytes = reader.PageBytes(s, words.data());
    EXPECT_EQ(page, std::vector<uint8_t>(bytes, bytes + page.size()));
  }
}

// Info has one byte per block with one bit per socket: socket 2 marks 0x04, socket 0 marks 0x01.
// The third body byte covers blocks 8 to 11, but the device ends at 9, so the bad pairs of 10 and
// 11 must not be written past the array.
TEST(TwoBitTableReader, EveryPairButElevenReadsBadUpToTheDeviceEnd) {
  SchemeHarness h(Device(10));
  BadBlockMgr& s = h.Create(1);
  bbm::BbtReader reader;
  ASSERT_TRUE(reader.Allocate(&h.Api(), s.m_dev_blocks, s.m_full_page_size));
  // Pairs from block 0 up: 00, 01, 10, 11 | 11 x4 | 11, 00 (9), 00 (10), 00 (11).
  const uint8_t body[3] = {0xE4, 0xFF, 0x03};
  reader.MarkBody(2, body, 3, 0);
  reader.MarkBody(0, body, 1, 4);  // the same byte for blocks 4 to 7
  std::vector<uint8_t> expected(10, 0);
  expected[0] = expected[1] = expected[2] = 0x04;
  expected[4] = expected[5] = expected[6] = 0x01;
  expected[9] = 0x04;
  EXPECT_EQ(expected, std::vector<uint8_t>(reader.Info(), reader.Info() + 10));

  std::vector<uint8_t> out(10, 0xAA);
  // Without a destination, or with the flag false, CopyInfo returns 0 and copies nothing.
  EXPECT_EQ(0, reader.CopyInfo(nullptr, true));
  EXPECT_EQ(0, reader.CopyInfo(out.data(), false));
  EXPECT_EQ(std::vector<uint8_t>(10, 0xAA), out);
  EXPECT_EQ(1, reader.CopyInfo(out.data(), true));
  EXPECT_EQ(expected, out);
  EXPECT_EQ(1, reader.Reset());
  EXPECT_EQ(std::vector<uint8_t>(10, 0), std::vector<uint8_t>(reader.Info(), reader.Info() + 10));
}

TEST(TwoBitTableReader, TheRecordOfTablesFoundKeepsTheHighestIndexPerSocket) {
  SchemeHarness h(Device(16));
  BadBlockMgr& s = h.Create(1);
  bbm::BbtReader reader;
  ASSERT_TRUE(reader.Allocate(&h.Api(), s.m_dev_blocks, s.m_full_page_size));
  EXPECT_FALSE(reader.AnyFound());
  // No sockets asked for counts as all found, even before any table is noted.
  EXPECT_TRUE(reader.AllFound(0, 0));
  reader.NoteFound(1, 2, 14);
  // A lower index noted later must not replace index 2, nor its block 14.
  reader.NoteFound(1, 0, 12);
  reader.NoteFound(3, 0, 12);
  EXPECT_TRUE(reader.AnyFound());
  EXPECT_EQ(2, reader.LastFound(1));
  EXPECT_EQ(14u, reader.FoundBlock(1));
  EXPECT_EQ(bbm::BbtReader::kNotFound, reader.LastFound(0));
  // The mask 0xA asks for sockets 1 and 3, the second argument for the least index each must have
  // reached. Socket 3 stopped at 0, so asking for 1 fails; 0xB adds socket 0, which has no table.
  EXPECT_TRUE(reader.AllFound(0xA, 0));
  EXPECT_FALSE(reader.AllFound(0xA, 1));
  EXPECT_FALSE(reader.AllFound(0xB, 0));
  reader.Reset();
  EXPECT_FALSE(reader.AnyFound());
  // 0 is also a block number, so FoundBlock alone does not tell whether a table was found.
  EXPECT_EQ(0u, reader.FoundBlock(1));
}

TEST(TwoBitTableReader, AnalyzeHandsOnlyActiveSocketsPagesInRange) {
  SchemeHarness h(Device(16));
  BadBlockMgr& s = h.Create(1);
  // Bits 0 and 2: sockets 1 and 3 are inactive and must not reach the decode, although they have
  // page pointers too.
  h.SetActiveSockets(0x5);
  bbm::BbtReader reader;
  ASSERT_TRUE(reader.Allocate(&h.Api(), s.m_dev_blocks, s.m_full_page_size));
  std::vector<uint16_t> words(s.m_full_page_size, 0xFFFF);
  uint16_t* pages[4] = {words.data(), words.data(), words.data(), words.data()};
  std::vector<uint32_t> seen;
  // A decode that returns nothing counts as accepting the page.
  const auto decode = [&](uint32_t socket, const uint8_t*) { seen.push_back(socket); };
  EXPECT_EQ(0, reader.Analyze(s, 2, 2, pages, decode));
  EXPECT_EQ(0, reader.Analyze(s, -1, 2, pages, decode));
  EXPECT_TRUE(seen.empty());
  EXPECT_EQ(1, reader.Analyze(s, 1, 2, pages, decode));
  EXPECT_EQ((std::vector<uint32_t>{0, 2}), seen);
  // A decode that rejects a page ends the reading there.
  seen.clear();
  const auto reject = [&](uint32_t socket, const uint8_t*) {
    seen.push_back(socket);
    return false;
  };
  EXPECT_EQ(0, reader.Analyze(s, 1, 2, pages, reject));
  // Socket 2 is active as well but is not decoded once socket 0's page is rejected.
  EXPECT_EQ((std::vector<uint32_t>{0}), seen);
}

// The second allocation fails, so the first attempt ends with one buffer taken and the reader not
// ready for use; calling Allocate again completes it.
TEST(TwoBitTableReader, NoHostMemoryIsReportedToTheScheme) {
  SchemeHarness h(Device(16));
  BadBlockMgr& s = h.Create(1);
  bbm::BbtReader reader;
  h.FailHostAllocation(2);  // the work page
  EXPECT_FALSE(reader.Allocate(&h.Api(), s.m_dev_blocks, s.m_full_page_size));
  // A second try keeps the array it has; the harness checks nothing leaks.
  EXPECT_TRUE(reader.Allocate(&h.Api(), s.m_dev_blocks, s.m_full_page_size));
}

// A copy of three pages: a socket counts as complete once every page
// index passed, whichever copy it passed in.
TEST(TwoBitTableReader, PassedPagesAreRecordedPerSocketAndPageIndex) {
  SchemeHarness h(Device(16));
  BadBlockMgr& s = h.Create(1);
  bbm::BbtReader reader;
  ASSERT_TRUE(reader.Allocate(&h.Api(), s.m_dev_blocks, s.m_full_page_size, 3));
  reader.NotePassed(0, 2);  // copy 0: page 2 only
  reader.NotePassed(0, 0);  // copy 1: pages 0 and 1
  reader.NotePassed(0, 1);
  reader.NotePassed(1, 2);
  reader.NotePassed(1, 7);  // outside the copy: ignored
  // Socket 0 has pages 0, 1 and 2 between the two copies. Socket 1 has only page 2, so adding it
  // to the mask makes the answer false.
  EXPECT_TRUE(reader.AllPassed(0x1));
  EXPECT_FALSE(reader.AllPassed(0x3));
  EXPECT_TRUE(reader.Passed(1, 2));
  EXPECT_FALSE(reader.Passed(1, 1));
  EXPECT_TRUE(reader.AllPassed(0));
  reader.Reset();
  EXPECT_FALSE(reader.AllPassed(0x1));
}

TEST(TwoBitTableReader, BlocksTheSchemeKeepsAreNotMarked) {
  SchemeHarness h(Device(16));
  BadBlockMgr& s = h.Create(1);
  bbm::BbtReader reader;
  ASSERT_TRUE(reader.Allocate(&h.Api(), s.m_dev_blocks, s.m_full_page_size));
  const uint8_t body[4] = {0xFF, 0xFF, 0xFF, 0x0F};  // blocks 14 and 15 bad
  std::vector<uint32_t> kept;
  // The callback is asked only about blocks that read bad, in rising order; returning true keeps
  // the block unmarked. Block 14 gets socket 1's bit, 0x02, and block 15 stays 0.
  reader.MarkBody(1, body, 4, 0, [&](uint32_t block) {
    kept.push_back(block);
    return block == 15;
  });
  EXPECT_EQ((std::vector<uint32_t>{14, 15}), kept);
  EXPECT_EQ(0x02, reader.Info()[14]);
  EXPECT_EQ(0x00, reader.Info()[15]);
}

}  // namespace
