/*
 * Pins the other thread to the next processor the caller may use after the one it runs on, and the
 * caller to its current processor. It saves the caller's allowed set so the destructor can restore
 * it. A failed step before the other thread is pinned leaves both threads unpinned.
 */
#include "platform/processors.h"

#include <pthread.h>

namespace quorvel {

// The caller stays where it runs; the other thread takes the next processor
// the caller may use.
TProcessorsApart::TProcessorsApart(std::thread& other) {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0 || CPU_COUNT(&allowed) < 2) return;
  const int here = sched_getcpu();
  if (here < 0 || here >= CPU_SETSIZE || !CPU_ISSET(here, &allowed)) return;
  int there = -1;
  // The search wraps around: with here = 3 and allowed {0, 1, 3}, c = 1 tries 4, which is not
  // allowed, and the search then wraps to 0.
  for (int c = 1; c < CPU_SETSIZE && there < 0; ++c) {
    if (CPU_ISSET((here + c) % CPU_SETSIZE, &allowed)) there = (here + c) % CPU_SETSIZE;
  }
  if (there < 0) return;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(there, &one);
  if (pthread_setaffinity_np(other.native_handle(), sizeof one, &one) != 0) return;
  CPU_ZERO(&one);
  CPU_SET(here, &one);
  FCallerCpus = allowed;
  FPinned = pthread_setaffinity_np(pthread_self(), sizeof one, &one) == 0;
}

TProcessorsApart::~TProcessorsApart() {
  // Restores the caller's set only when the caller was pinned.
  if (FPinned) pthread_setaffinity_np(pthread_self(), sizeof FCallerCpus, &FCallerCpus);
}

}  // namespace quorvel
