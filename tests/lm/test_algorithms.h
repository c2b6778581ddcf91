// Algorithm objects built from the interface classes for the entry's and
// the interfaces' tests, and the device factory those tests hand the
// module (the test program links with --wrap=AlgoCreate).
#pragma once

#include <functional>
#include <new>

#include "FlashAlg64"
#include "LM_Phapi.h"

namespace lmtest {

// A FlashAlg64 that counts its destructions and heap deletions.
class CountingAlg : public FlashAlg64 {
 public:
  explicit CountingAlg(uint32_t type = AlgorithmTypes::ALGO_TYPE_STDNAND, DEVPARMS* parms = nullptr)
      : FlashAlg64(parms, nullptr, nullptr) {
    algoType = type;
  }
  ~CountingAlg() override { ++destroyed; }
  static void* operator new(size_t bytes) { return ::operator new(bytes); }
  static void operator delete(void* p) {
    ++heapDeletes;
    ::operator delete(p);
  }
  // Builds one in the static buffer, marked as living there.
  static CountingAlg* InStaticBuffer(uint32_t type = AlgorithmTypes::ALGO_TYPE_STDNAND) {
    void* block = LM_Phapi::AlignedBufGet(sizeof(CountingAlg));
    return ::new (block) CountingAlg(type | TWAlgorithm::kAlgoTypeStaticBuffer);
  }
  uintptr_t HostValue(unsigned i) const { return hostValues[i]; }
  ProgAPI* Api() const { return api; }
  FlashProgAPI* OwnTable() const { return flashApi; }

  static inline int destroyed = 0;
  static inline int heapDeletes = 0;
};

// What the module's call of AlgoCreate returns in these tests.
inline std::function<TWAlgorithm*()> algoFactory;

}  // namespace lmtest
