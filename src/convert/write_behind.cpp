/*
 * Double-buffers output across FSlots pieces of one buffer. FHanded and FWritten only grow, and a
 * piece's slot is its count modulo FSlots. Take waits while every slot is handed but unwritten.
 * Hand records the bytes of the piece last taken. The writer thread writes pieces in order. Calls
 * go Take, fill, Hand, repeated, then Finish. The first exception a write throws stops the writer
 * and is rethrown by Take or Finish.
 */
#include "convert/write_behind.h"

namespace quorvel {

TWriteBehind::TWriteBehind(uint8_t* buffer, size_t pieceBytes, size_t slots, TWrite write)
    : FBuffer(buffer), FPieceBytes(pieceBytes), FSlots(slots), FWrite(std::move(write)), FBytes(slots, 0) {
  FThread = std::thread([this] { Writer(); });
  // Started after the thread exists, since it is given that thread.
  FApart.emplace(FThread);
}

TWriteBehind::~TWriteBehind() {
  {
    std::lock_guard lock(FMutex);
    FStop = true;
  }
  FChanged.notify_all();
  FThread.join();
}

void TWriteBehind::RethrowFailure() {
  if (FFailure) std::rethrow_exception(FFailure);
}

uint8_t* TWriteBehind::Take() {
  std::unique_lock lock(FMutex);
  // With 4 slots, 5 handed and 1 written, 5 - 1 = 4 is not below 4, so the caller waits for a
  // write.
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
    // On stop it returns even with pieces unwritten.
    if (FStop || FFailure) return;
    const size_t slot = FWritten % FSlots;
    const size_t bytes = FBytes[slot];
    // Unlocked while writing, so the caller can fill other slots; this slot is not reused until
    // FWritten passes it.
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
