#pragma once
// Outputs that stand or fall together, and what a stopping signal removes.
//
// A conversion split into numbered parts is one result: a group is opened
// for it, and the files committed while the group is open are provisional
// until Keep(). When the group ends without Keep() (an exception, or the
// process stopped by SIGINT, SIGTERM or SIGHUP once RemoveOutputsOnSignals
// is in place), the files it committed are removed, so no lone first part
// of a failed conversion stays to be taken for the whole.
#include <signal.h>

#include <deque>
#include <string>
#include <vector>

namespace quorvel {

// On SIGINT, SIGTERM and SIGHUP, removes the temporary files of the outputs
// being written and the provisional files of the open groups, then ends the
// process as the signal would have.
void RemoveOutputsOnSignals();

// While it lives, SIGINT, SIGTERM and SIGHUP wait on the calling thread, so
// a file put in place is also noted where the signal handler finds it
// before the handler can run.
class TSignalsHeld {
 public:
  TSignalsHeld();
  ~TSignalsHeld();
  TSignalsHeld(const TSignalsHeld&) = delete;
  TSignalsHeld& operator=(const TSignalsHeld&) = delete;

 private:
  sigset_t FSaved;  // the thread's signal mask before
};

// The paths the signal handler removes: a fixed table of plain pointers,
// which a handler may read. The caller keeps each path alive and unchanged
// until it is forgotten. Should the table be full, a path is only not
// removed on a signal.
void RemoveOnSignal(const char* path);
void ForgetOnSignal(const char* path) noexcept;

class TOutputGroup {
 public:
  // Opens the group: the files this thread commits from now on belong to it
  // (to the innermost group, when groups are nested).
  TOutputGroup();
  // Removes the group's files unless Keep() or Discard() came first.
  ~TOutputGroup();
  TOutputGroup(const TOutputGroup&) = delete;
  TOutputGroup& operator=(const TOutputGroup&) = delete;

  // Ends the group and makes its files final (in a nested group: hands them
  // to the group around it, where they stay provisional).
  void Keep();
  // Ends the group and removes its files; Removed() then names the ones
  // removed. A caller that wants to name them in its error calls this in its
  // handler, before it throws.
  void Discard() noexcept;

  bool IsOpen() const { return FOpen; }
  // The files committed while the group was open, in order.
  std::vector<std::string> Files() const { return {FFiles.begin(), FFiles.end()}; }
  const std::vector<std::string>& Removed() const { return FRemoved; }
  // What an error says about the removed files: empty when none, else
  // " (run_01.mat, written before, is removed)" or
  // " (run_01.mat and run_02.mat, written before, are removed)".
  std::string RemovedNote() const;

  // Called by the output file when path has been put in place (with the
  // signals held): the calling thread's open group, if any, takes it.
  static void NoteCommitted(const std::string& path);

 private:
  void Take(const std::string& path);
  void Close() noexcept;

  std::deque<std::string> FFiles;  // a deque: the signal table points into it
  std::vector<std::string> FRemoved;
  TOutputGroup* FOuter = nullptr;
  bool FOpen = true;
};

}  // namespace quorvel
