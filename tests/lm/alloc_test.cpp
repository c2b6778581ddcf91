// The static buffer allocator.
#include <gtest/gtest.h>

#include "LM_Phapi.h"
#include "sim/ose/kernel.h"
#include "tests/support/host_fixture.h"

namespace {

using testsupport::CatchRaise;
constexpr uint32_t kAlign = LM_Phapi::kQbAlign;

class StaticBuffer : public testsupport::HostFixture {
 protected:
  static uintptr_t Get(unsigned size) { return reinterpret_cast<uintptr_t>(LM_Phapi::AlignedBufGet(size)); }
};

TEST_F(StaticBuffer, SmallRequestsTakeOneAlignmentUnitEach) {
  // The allocator is checked against a running address: every request must start exactly where the
  // rounded size of the one before it ended.
  const uintptr_t start = LM_Phapi::QbHeapStart();
  EXPECT_EQ(start % kAlign, 0u);
  uintptr_t expected = start;
  for (unsigned size : {1u, 2u, 3u, 0u, kAlign, kAlign + 1}) {
    const uintptr_t p = Get(size);
    EXPECT_EQ(p, expected) << size;
    // A size of zero still uses up one full unit, so the next block never shares its address.
    // Other sizes round up: 1, 2 and 3 each use kAlign bytes, and kAlign + 1 uses two units.
    const unsigned used = size == 0 ? kAlign : (size + kAlign - 1) / kAlign * kAlign;
    expected += used;
  }
  EXPECT_EQ(LM_Phapi::QbBlocksOutstanding(), 6u);
}

TEST_F(StaticBuffer, ExactFitSucceedsAndOneByteMoreRaises) {
  const uintptr_t start = LM_Phapi::QbHeapStart();
  EXPECT_EQ(Get(100), start);
  // This asks for precisely what is left once the first 100 bytes have been rounded up, so the
  // block must end on the last byte of the buffer.
  EXPECT_EQ(Get(LM_Phapi::kQbHeapSize - 100 - (100 % kAlign == 0 ? 0 : kAlign - 100 % kAlign)),
            start + (100 + kAlign - 1) / kAlign * kAlign);
  // A null pointer still gives back a block. Two calls undo the two requests above, which is why
  // the full-size request below starts at the heap start again.
  LM_Phapi::AlignedBufFree(nullptr);
  LM_Phapi::AlignedBufFree(nullptr);

  EXPECT_EQ(Get(LM_Phapi::kQbHeapSize), start);
  LM_Phapi::AlignedBufFree(nullptr);
  // The heap holds 14336 bytes, so one more gives the 14337 in the text. A refused request must
  // not count as an outstanding block.
  testsupport::Raised r = CatchRaise([] { LM_Phapi::AlignedBufGet(LM_Phapi::kQbHeapSize + 1); });
  EXPECT_EQ(r.code, 31u);
  EXPECT_EQ(r.text, "unable to alloc 14337 bytes");
  EXPECT_EQ(LM_Phapi::QbBlocksOutstanding(), 0u);
  // A request so large that start + size would wrap is refused as well.
  r = CatchRaise([] { LM_Phapi::AlignedBufGet(0xFFFFFFFFu); });
  EXPECT_EQ(r.code, 31u);
}

TEST_F(StaticBuffer, FourteenthOutstandingBlockRaises) {
  for (unsigned i = 0; i < LM_Phapi::kQbMaxBlocks; ++i) EXPECT_NE(Get(8), 0u);
  const testsupport::Raised r = CatchRaise([] { LM_Phapi::AlignedBufGet(8); });
  EXPECT_EQ(r.code, 31u);
  // Both limits raise code 31, so only the text tells a full block table from a full heap.
  EXPECT_EQ(r.text, "too many elements allocated");
  EXPECT_EQ(LM_Phapi::QbBlocksOutstanding(), LM_Phapi::kQbMaxBlocks);
}

TEST_F(StaticBuffer, FreeingAndAllocatingAgainReturnsTheSameAddress) {
  const uintptr_t first = Get(40);
  const uintptr_t second = Get(24);
  // Blocks behave like a stack: after the newest is released, a request of a different size begins
  // at its address.
  LM_Phapi::AlignedBufFree(reinterpret_cast<void*>(second));
  EXPECT_EQ(Get(64), second);
  LM_Phapi::AlignedBufFree(nullptr);
  LM_Phapi::AlignedBufFree(nullptr);
  LM_Phapi::AlignedBufFree(nullptr);  // nothing outstanding: stays 0
  EXPECT_EQ(LM_Phapi::QbBlocksOutstanding(), 0u);
  EXPECT_EQ(Get(4), first);
}

TEST_F(StaticBuffer, WithoutHostTableErrorsPrintAndReturnNull) {
  LM_Phapi::LMRegisterAPI(nullptr);
  // With no host table the error call comes back, so the allocator has to return null itself. The
  // 14340 expected below is 14336 + 4.
  EXPECT_EQ(LM_Phapi::AlignedBufGet(LM_Phapi::kQbHeapSize + 4), nullptr);
  for (unsigned i = 0; i < LM_Phapi::kQbMaxBlocks; ++i) EXPECT_NE(Get(1), 0u);
  EXPECT_EQ(LM_Phapi::AlignedBufGet(1), nullptr);
  EXPECT_EQ(LM_Phapi::QbBlocksOutstanding(), LM_Phapi::kQbMaxBlocks);
  EXPECT_TRUE(DebugContains("Error at LM_Phapi line "));
  EXPECT_TRUE(DebugContains(": unable to alloc 14340 bytes\n"));
  EXPECT_TRUE(DebugContains(": too many elements allocated\n"));
}

}  // namespace
