// The static buffer allocator: the algorithm object, the controller driver
// and the bad-block scheme are placed in QbHeapBuff, handed out strictly
// last-in-first-out. pQbElements[0] is the buffer's first aligned address,
// pQbElements[n + 1] the end of block n (where block n + 1 would start).
#include <cstdio>

#include "LM_Phapi.h"
#include "lm/lm_internal.h"

namespace {

constexpr const char* kFile = "LM_Phapi";

alignas(LM_Phapi::kQbAlign) unsigned char QbHeapBuff[LM_Phapi::kQbHeapSize];
uintptr_t pQbElements[LM_Phapi::kQbMaxBlocks + 1];
uint32_t pQbCurPtrNum = 0;

uintptr_t AlignUp(uintptr_t value) {
  return (value + (LM_Phapi::kQbAlign - 1)) & ~uintptr_t{LM_Phapi::kQbAlign - 1};
}

}  // namespace

void LmAllocatorReset() {
  pQbCurPtrNum = 0;
  for (uintptr_t& mark : pQbElements) mark = 0;
}

uintptr_t LM_Phapi::QbHeapStart() { return reinterpret_cast<uintptr_t>(QbHeapBuff); }
uint32_t LM_Phapi::QbBlocksOutstanding() { return pQbCurPtrNum; }

void* LM_Phapi::AlignedBufGet(unsigned size) {
  const uintptr_t bufferStart = reinterpret_cast<uintptr_t>(QbHeapBuff);
  if (pQbCurPtrNum == 0) pQbElements[0] = AlignUp(bufferStart);
  if (pQbCurPtrNum >= kQbMaxBlocks) {
    ExceptionThrow(LM_ERR_ALLOC, __LINE__, kFile, "too many elements allocated");
    return nullptr;
  }
  const uint32_t wanted = size == 0 ? 1u : size;
  const uintptr_t start = pQbElements[pQbCurPtrNum];
  const uintptr_t used = start - bufferStart;
  // Compare against what is left, so that a huge request cannot wrap.
  if (wanted > kQbHeapSize - used || AlignUp(start + wanted) - bufferStart > kQbHeapSize) {
    char text[64];
    std::snprintf(text, sizeof text, "unable to alloc %d bytes", static_cast<int>(wanted));
    ExceptionThrow(LM_ERR_ALLOC, __LINE__, kFile, text);
    return nullptr;
  }
  pQbElements[pQbCurPtrNum + 1] = AlignUp(start + wanted);
  ++pQbCurPtrNum;
  return reinterpret_cast<void*>(start);
}

void LM_Phapi::AlignedBufFree(void*) {
  if (pQbCurPtrNum > 0) --pQbCurPtrNum;
}
