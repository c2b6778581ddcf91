// The load module's main process: builds the algorithm object, swaps
// pointers with the host (signal 3) and then serves the host's termination
// signal (4) for the rest of its life. The algorithm work itself runs in
// the host's process, which calls the object directly.
#include "AlgSignals.h"
#include "AlgoCreate.h"
#include "TWAlgorithm.h"
#include "platform/ose.h"

namespace {

// Selection lists: the entry count, then the signal numbers.
const SIGSELECT algApiSigSel[] = {1, ALG_API_SIGNAL};
const SIGSELECT anySigSel[] = {0};

}  // namespace

void LmAlgInit() {
  TWAlgorithm* alg = AlgoCreate();
  if (alg == nullptr) {
    dbgprintf("LmAlgInit():  Unable to create algorithm.\n");
  } else {
    union SIGNAL* received = receive(algApiSigSel);
    // A signal 3 too short to carry the pointer is not taken as one.
    while (sigsize(&received) < kAlgApiSignalSize) {
      dbgprintf("LmAlgInit(): Received unknown signal\n");
      free_buf(&received);
      received = receive(algApiSigSel);
    }
    dbgprintf("LmAlgInit():  Received ptr to ProgAPI\n");
    alg->ProgApiPtrSet(static_cast<ProgAPI*>(AlgApiPointerGet(received)));
    union SIGNAL* reply = alloc(kAlgApiSignalSize, ALG_API_SIGNAL);
    AlgApiPointerSet(reply, alg);
    send(&reply, sender(&received));
    dbgprintf("LmAlgInit():  Sent ptr to TWAlgorithm.\n");
    free_buf(&received);
  }

  for (;;) {
    union SIGNAL* received = receive(anySigSel);
    if (received->sigNo == ALG_DESTROY_SIGNAL) {
      if (alg != nullptr) {
        TWAlgorithm::AlgorithmDestruct(alg);
        alg = nullptr;
      }
      union SIGNAL* reply = alloc(kAlgDestroySignalSize, ALG_DESTROY_SIGNAL);
      send(&reply, sender(&received));
    } else {
      dbgprintf("LmAlgInit(): Received unknown signal\n");
    }
    free_buf(&received);
  }
}

extern "C" void lm_alg_main(void) {
  LmAlgInit();
  stop(current_process());
}
