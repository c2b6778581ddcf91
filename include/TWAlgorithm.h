// Root interface of every algorithm object the host holds.
//
// The host calls the operations below directly, in its own process, after
// the load module has handed it the object's TWAlgorithm part. The table
// of virtual operations is part of the interface: its first position holds
// the destructor, the operations follow in the order declared here, and
// FlashAlg's operations follow these.
#pragma once

#include <cstddef>
#include <cstdint>

#include "AlgorithmTypes.h"
#include "DevParms.h"
#include "FlashProgAPI.h"

class TWAlgorithm {
 public:
  // Algorithm type 1 and API type 1.
  TWAlgorithm(DEVPARMS* parms, DEVPINS* pins);
  TWAlgorithm(DEVPARMS* parms, DEVPINS* pins, AlgorithmTypes::ALGO_TYPE_E algoType,
              PROG_API_TYPE_E apiType);
  virtual ~TWAlgorithm();

  // Stores the host object; with API type 2 it is a FlashProgAPI and is
  // registered with LM_Phapi.
  virtual void ProgApiPtrSet(ProgAPI* p);
  // Reads the host words (nothing while no host object is set).
  virtual void Initialize();
  virtual DEVPARMS* GetDevParms();
  virtual DEVPINS* GetDevPins();
  // The algorithm type (low 16 bits of the type member).
  virtual AlgorithmTypes::ALGO_TYPE_E AlgoTypeGet();
  virtual PROG_API_TYPE_E APITypeGet();
  // Supplies 1, 2 and 3 to the DEVPARMS levels (PowerDown: to 0), flag 1.
  virtual void PowerUp();
  virtual void PowerDown();

  // Destroys an algorithm object according to its type: static-buffer
  // objects (type bit 31) are destructed in place and their block given
  // back, heap objects deleted. Null does nothing.
  static void AlgorithmDestruct(TWAlgorithm* alg);

  // Bit 31 of the type member: the object lives in the static buffer.
  static constexpr uint32_t kAlgoTypeStaticBuffer = 0x80000000u;

  TWAlgorithm(const TWAlgorithm&) = delete;
  TWAlgorithm& operator=(const TWAlgorithm&) = delete;

 protected:
  // The host service table, when the host object is one (API type 2).
  FlashProgAPI* HostTable() const;

  ProgAPI* api = nullptr;
  DEVPARMS* devParms = nullptr;
  DEVPINS* devPins = nullptr;
  uint32_t algoType = AlgorithmTypes::ALGO_TYPE_DEFAULT;
  uint32_t apiType = PROG_API_TYPE_DEFAULT;
  // Host words 13, 14, 13, 14, 13, 14, 15, 16 after Initialize; the last
  // two are the compare value port and the compare mask register.
  static constexpr size_t kHostValueComparePort = 6;
  static constexpr size_t kHostValueCompareMaskPort = 7;
  uintptr_t hostValues[8] = {};
};
