#pragma once
// Writes pieces of a buffer on a second thread while the caller fills the
// next piece: a copy that reads, converts and writes then takes about as long
// as its slower half instead of the sum of both. The caller takes a free
// piece, fills it and hands it on; pieces are written (by a write function
// that may change them first) in the order handed on.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/processors.h"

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
  // The writer and the caller on two processors while the copy runs: left to
  // itself the scheduler tends to wake the writer on the processor of the
  // thread that woke it, so both halves of the copy share one processor while
  // another idles (on two processors, a conversion of 100 MB a fifth slower
  // and its time varying from run to run). Ends after the writer is joined.
  std::optional<TProcessorsApart> FApart;
};

}  // namespace quorvel
