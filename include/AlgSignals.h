// The two signals the host and the load module exchange.
//
//   AlgApiSignal (3), host to module: +0 u32 3, +4 the host's ProgAPI pointer
//   AlgApiSignal (3), reply:          +0 u32 3, +4 the TWAlgorithm pointer
//   AlgDestroySignal (4), both ways:  +0 u32 4
//
// A pointer is stored at +4 in the machine's own byte order and width (four
// bytes on the target, so the reply is 8 bytes there); it is copied in and
// out bytewise, since +4 need not be aligned for a pointer on every build.
// Replies go to the sender of the signal they answer.
#pragma once

#include <cstdint>
#include <cstring>

#include "platform/ose.h"

constexpr SIGSELECT ALG_API_SIGNAL = 3;
constexpr SIGSELECT ALG_DESTROY_SIGNAL = 4;

struct AlgApiSignal {
  SIGSELECT sigNo;
  unsigned char pointer[sizeof(void*)];
};

struct AlgDestroySignal {
  SIGSELECT sigNo;
};

union SIGNAL {
  SIGSELECT sigNo;
  AlgApiSignal algApi;
  AlgDestroySignal algDestroy;
};

constexpr OSBUFSIZE kAlgApiSignalSize = static_cast<OSBUFSIZE>(sizeof(SIGSELECT) + sizeof(void*));
constexpr OSBUFSIZE kAlgDestroySignalSize = static_cast<OSBUFSIZE>(sizeof(SIGSELECT));

inline void* AlgApiPointerGet(const union SIGNAL* sig) {
  void* p = nullptr;
  std::memcpy(&p, sig->algApi.pointer, sizeof p);
  return p;
}

inline void AlgApiPointerSet(union SIGNAL* sig, const void* p) {
  std::memcpy(sig->algApi.pointer, &p, sizeof p);
}

// The load module's main process (run by the operating system's start-up)
// and the exchange it performs; LmAlgInit does not return.
extern "C" void lm_alg_main(void);
void LmAlgInit();
