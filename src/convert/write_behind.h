#pragma once
// Writes pieces of a buffer on a second thread while the caller fills the
// next piece: a copy that reads, converts and writes then takes about as long
// as its slower half instead of the sum of both. The caller takes a free
// piece, fills it and hands it on; pieces are written (by a write function
// that may change them first) in the order handed on.
#include <sched.h>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace quorvel {

class TWriteBehind {
 public:
  using TWrite = std::function<void(uint8_t* data, size_t bytes)>;

  // Pieces of pieceBytes each, slots of them, in memory starting at buffer.
  TWriteBehind(uint8_t* buffer, size_t pieceBytes, size_t slots, TWrite write);
  // Stops the writing thread; pieces not yet written are dropped (the caller
  // is leaving because of an error of its own).
  ~TWriteBehind();
  TWriteBehind(const TWriteBehind&) = delete;
  TWriteBehind& operator=(const TWriteBehind&) = delete;

  // A free piece, once one is; rethrows what a write threw.
  uint8_t* Take();
  // Queues the piece last taken, of bytes bytes, for writing.
  void Hand(size_t bytes);
  // Waits until every piece handed on is written; rethrows what a write threw.
  void Finish();

 private:
  void Writer();
  // Puts the writer and the caller on two processors (see the .cpp).
  void PinApart();
  void RethrowFailure();

  uint8_t* FBuffer;
  size_t FPieceBytes;
  size_t FSlots;
  TWrite FWrite;
  std::vector<size_t> FBytes;  // per slot: the bytes handed on
  size_t FHanded = 0;          // pieces handed on so far
  size_t FWritten = 0;         // pieces written so far
  bool FStop = false;
  std::exception_ptr FFailure;
  std::mutex FMutex;
  std::condition_variable FChanged;
  std::thread FThread;
  cpu_set_t FCallerCpus;  // the caller's processors, given back at the end
  bool FPinned = false;
};

}  // namespace quorvel
