#pragma once
// Keeps the calling thread and one other thread on two different processors
// for as long as the scope lives, then gives the calling thread back the
// processors it could use before.
#include <sched.h>

#include <thread>

namespace quorvel {

class TProcessorsApart {
 public:
  // Does nothing when the calling thread may use only one processor, or when
  // the system refuses; the threads then run where the scheduler puts them.
  explicit TProcessorsApart(std::thread& other);
  ~TProcessorsApart();
  TProcessorsApart(const TProcessorsApart&) = delete;
  TProcessorsApart& operator=(const TProcessorsApart&) = delete;

 private:
  cpu_set_t FCallerCpus;  // the caller's processors, given back at the end
  bool FPinned = false;
};

}  // namespace quorvel
