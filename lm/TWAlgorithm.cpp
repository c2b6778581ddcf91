// The algorithm interface classes' bodies and the algorithm destroyer.
#include "TWAlgorithm.h"

#include "FlashAlg"
#include "FlashAlg64"
#include "LM_Phapi.h"
#include "platform/ose.h"

// Holds the host object and device tables an algorithm works with, and uses them to read the host
// words, switch the supplies and destroy the object by its type code. ProgApiPtrSet has to come
// before Initialize, PowerUp and PowerDown, which do nothing while HostTable gives null. This
// shorter constructor passes the default types to the full one.
TWAlgorithm::TWAlgorithm(DEVPARMS* parms, DEVPINS* pins)
    : TWAlgorithm(parms, pins, AlgorithmTypes::ALGO_TYPE_DEFAULT, PROG_API_TYPE_DEFAULT) {}

// Only stores the pointers; the destructor does not free them.
TWAlgorithm::TWAlgorithm(DEVPARMS* parms, DEVPINS* pins, AlgorithmTypes::ALGO_TYPE_E type,
                         PROG_API_TYPE_E progApiType)
    : devParms(parms), devPins(pins), algoType(type), apiType(progApiType) {
  dbgprintf("TWAlgorithm Constructed\n");
}

TWAlgorithm::~TWAlgorithm() = default;

// The downcast is valid only for the flash API type, so that is tested first. A null host object
// stays null, which leaves callers one check to make.
FlashProgAPI* TWAlgorithm::HostTable() const {
  return apiType == PROG_API_TYPE_FLASH ? static_cast<FlashProgAPI*>(api) : nullptr;
}

// Registration is module-wide: the last object given a flash host decides which table LM_Phapi
// uses.
void TWAlgorithm::ProgApiPtrSet(ProgAPI* p) {
  api = p;
  if (APITypeGet() == PROG_API_TYPE_FLASH) LM_Phapi::LMRegisterAPI(static_cast<FlashProgAPI*>(p));
}

void TWAlgorithm::Initialize() {
  FlashProgAPI* host = HostTable();
  if (host == nullptr) return;
  const uintptr_t word13 = host->HostValue13Get();
  const uintptr_t word14 = host->HostValue14Get();
  hostValues[0] = word13;
  hostValues[1] = word14;
  hostValues[2] = word13;
  hostValues[3] = word14;
  hostValues[4] = word13;
  hostValues[5] = word14;
  hostValues[kHostValueComparePort] = host->HostValue15Get();
  hostValues[kHostValueCompareMaskPort] = host->HostValue16Get();
  dbgprintf("TWAlgorithm Initialized\n");
}

DEVPARMS* TWAlgorithm::GetDevParms() { return devParms; }
DEVPINS* TWAlgorithm::GetDevPins() { return devPins; }

AlgorithmTypes::ALGO_TYPE_E TWAlgorithm::AlgoTypeGet() {
  return static_cast<AlgorithmTypes::ALGO_TYPE_E>(algoType & 0xFFFFu);
}

PROG_API_TYPE_E TWAlgorithm::APITypeGet() { return static_cast<PROG_API_TYPE_E>(apiType); }

void TWAlgorithm::PowerUp() {
  FlashProgAPI* host = HostTable();
  if (host == nullptr || devParms == nullptr) return;
  host->Supply1Set(devParms->m_vccSetting[0], 1);
  host->Supply2Set(devParms->m_vccSetting[1], 1);
  host->Supply3Set(devParms->m_vccSetting[2], 1);
}

// Needs no DEVPARMS, unlike PowerUp, because the levels are all 0.
void TWAlgorithm::PowerDown() {
  FlashProgAPI* host = HostTable();
  if (host == nullptr) return;
  host->Supply1Set(0, 1);
  host->Supply2Set(0, 1);
  host->Supply3Set(0, 1);
}

void TWAlgorithm::AlgorithmDestruct(TWAlgorithm* alg) {
  if (alg == nullptr) return;
  switch (alg->AlgoTypeGet()) {
    case AlgorithmTypes::ALGO_TYPE_3:
    case AlgorithmTypes::ALGO_TYPE_4:
    case AlgorithmTypes::ALGO_TYPE_6:
      delete alg;
      break;
    case AlgorithmTypes::ALGO_TYPE_STDNAND:
    case AlgorithmTypes::ALGO_TYPE_8:
    case AlgorithmTypes::ALGO_TYPE_9: {
      // The casts rely on the type code alone, so only FlashAlg64 objects may carry these three
      // types.
      FlashAlg64* object = static_cast<FlashAlg64*>(static_cast<FlashAlg*>(alg));
      // Reads the member directly because AlgoTypeGet strips bit 31.
      if (alg->algoType & kAlgoTypeStaticBuffer) {
        dbgprintf("TWAlg Destruct: manual delete from LM_Phapi buffer\n");
        // The memory is not from the heap, so the destructor is called by hand. AlignedBufFree
        // releases the most recent block whatever the pointer, so such objects must be destroyed
        // in reverse order of creation.
        object->~FlashAlg64();
        LM_Phapi::AlignedBufFree(object);
      } else {
        delete object;
      }
      break;
    }
    // Other types are neither destructed nor freed; a new algorithm type needs its own case.
    default:
      break;
  }
}

// Uses the object's own host table if set, else the module's. ExceptionThrow returns when no table
// is registered, so control can come back to the caller.
void FlashAlg::RaiseNotSupported(unsigned line, const char* file) {
  const unsigned short sourceLine = static_cast<unsigned short>(line);
  if (flashApi != nullptr) {
    flashApi->ErrorRaise(LM_ERR_NOT_SUPPORTED, sourceLine, file, nullptr);
  } else {
    LM_Phapi::ExceptionThrow(LM_ERR_NOT_SUPPORTED, sourceLine, file, nullptr);
  }
}
