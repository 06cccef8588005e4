#include "convert/write_behind.h"

#include <pthread.h>
#include <sched.h>

namespace quorvel {

TWriteBehind::TWriteBehind(uint8_t* buffer, size_t pieceBytes, size_t slots, TWrite write)
    : FBuffer(buffer), FPieceBytes(pieceBytes), FSlots(slots), FWrite(std::move(write)), FBytes(slots, 0) {
  FThread = std::thread([this] { Writer(); });
  PinApart();
}

// Keeps the two threads on two different processors for the length of the
// copy. Left to itself the scheduler tends to wake the writer on the
// processor of the thread that woke it, so for long stretches both halves of
// the copy share one processor while another idles; on a two-processor
// machine that made a conversion of 100 MB about a fifth slower, and its time
// vary from run to run. The caller stays where it runs; the writer takes
// another processor the caller may use. The caller's own set is given back
// when the copy ends.
void TWriteBehind::PinApart() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0 || CPU_COUNT(&allowed) < 2) return;
  int here = sched_getcpu();
  if (here < 0 || here >= CPU_SETSIZE || !CPU_ISSET(here, &allowed)) return;
  int other = -1;
  for (int c = 1; c < CPU_SETSIZE && other < 0; ++c) {
    const int candidate = (here + c) % CPU_SETSIZE;
    if (CPU_ISSET(candidate, &allowed)) other = candidate;
  }
  if (other < 0) return;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(other, &one);
  if (pthread_setaffinity_np(FThread.native_handle(), sizeof one, &one) != 0) return;
  CPU_ZERO(&one);
  CPU_SET(here, &one);
  FCallerCpus = allowed;
  FPinned = pthread_setaffinity_np(pthread_self(), sizeof one, &one) == 0;
}

TWriteBehind::~TWriteBehind() {
  {
    std::lock_guard lock(FMutex);
    FStop = true;
  }
  FChanged.notify_all();
  FThread.join();
  if (FPinned) pthread_setaffinity_np(pthread_self(), sizeof FCallerCpus, &FCallerCpus);
}

void TWriteBehind::RethrowFailure() {
  if (FFailure) std::rethrow_exception(FFailure);
}

uint8_t* TWriteBehind::Take() {
  std::unique_lock lock(FMutex);
  FChanged.wait(lock, [this] { return FFailure || FHanded - FWritten < FSlots; });
  RethrowFailure();
  return FBuffer + (FHanded % FSlots) * FPieceBytes;
}

void TWriteBehind::Hand(size_t bytes) {
  {
    std::lock_guard lock(FMutex);
    FBytes[FHanded % FSlots] = bytes;
    ++FHanded;
  }
  FChanged.notify_all();
}

void TWriteBehind::Finish() {
  std::unique_lock lock(FMutex);
  FChanged.wait(lock, [this] { return FFailure || FWritten == FHanded; });
  RethrowFailure();
}

void TWriteBehind::Writer() {
  std::unique_lock lock(FMutex);
  for (;;) {
    FChanged.wait(lock, [this] { return FStop || FWritten < FHanded; });
    if (FStop || FFailure) return;
    const size_t slot = FWritten % FSlots;
    const size_t bytes = FBytes[slot];
    lock.unlock();
    try {
      FWrite(FBuffer + slot * FPieceBytes, bytes);
    } catch (...) {
      lock.lock();
      FFailure = std::current_exception();
      FChanged.notify_all();
      return;
    }
    lock.lock();
    ++FWritten;
    FChanged.notify_all();
  }
}

}  // namespace quorvel
