#include "platform/output_group.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>

#include "platform/paths.h"

namespace quorvel {

namespace {

// Temporary files of outputs being written (only where the file system gives
// no unnamed files) and provisional outputs of open groups. A conversion
// writes a few hundred parts at most: the table holds many times that.
constexpr size_t kRemovalSlots = 4096;
std::atomic<const char*> gRemovals[kRemovalSlots];

constexpr int kStoppingSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void RemoveOutputsAndStop(int signal) {
  for (auto& slot : gRemovals) {
    if (const char* path = slot.load()) unlink(path);
  }
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
  raise(signal);
}

// The innermost open group of each thread.
thread_local TOutputGroup* tOpenGroup = nullptr;

std::string JoinedNames(const std::vector<std::string>& paths) {
  std::string text;
  for (size_t i = 0; i < paths.size(); ++i) {
    if (i > 0) text += i + 1 == paths.size() ? " and " : ", ";
    text += ShownPath(FileNameOf(paths[i]));
  }
  return text;
}

}  // namespace

void RemoveOutputsOnSignals() {
  struct sigaction action {};
  action.sa_handler = RemoveOutputsAndStop;
  sigemptyset(&action.sa_mask);
  // Every stopping signal waits while the handler runs, so two of them never
  // walk the table at once.
  for (const int signal : kStoppingSignals) sigaddset(&action.sa_mask, signal);
  for (const int signal : kStoppingSignals) sigaction(signal, &action, nullptr);
}

TSignalsHeld::TSignalsHeld() {
  sigset_t stopping;
  sigemptyset(&stopping);
  for (const int signal : kStoppingSignals) sigaddset(&stopping, signal);
  pthread_sigmask(SIG_BLOCK, &stopping, &FSaved);
}

TSignalsHeld::~TSignalsHeld() { pthread_sigmask(SIG_SETMASK, &FSaved, nullptr); }

void RemoveOnSignal(const char* path) {
  for (auto& slot : gRemovals) {
    const char* empty = nullptr;
    if (slot.compare_exchange_strong(empty, path)) return;
  }
}

void ForgetOnSignal(const char* path) noexcept {
  for (auto& slot : gRemovals) {
    const char* expected = path;
    if (slot.compare_exchange_strong(expected, nullptr)) return;
  }
}

// ---------------------------------------------------------------------------

TOutputGroup::TOutputGroup() : FOuter(tOpenGroup) { tOpenGroup = this; }

TOutputGroup::~TOutputGroup() { Discard(); }

void TOutputGroup::NoteCommitted(const std::string& path) {
  if (tOpenGroup != nullptr) tOpenGroup->Take(path);
}

void TOutputGroup::Take(const std::string& path) {
  FFiles.push_back(path);
  FRemoved.reserve(FFiles.size());  // so that Discard never allocates
  RemoveOnSignal(FFiles.back().c_str());
}

void TOutputGroup::Close() noexcept {
  FOpen = false;
  if (tOpenGroup == this) tOpenGroup = FOuter;
}

void TOutputGroup::Keep() {
  if (!FOpen) return;
  Close();
  // The outer group notes each file for the signal handler before this one
  // forgets it.
  for (const std::string& path : FFiles) {
    if (FOuter != nullptr) FOuter->Take(path);
    ForgetOnSignal(path.c_str());
  }
}

void TOutputGroup::Discard() noexcept {
  if (!FOpen) return;
  Close();
  for (const std::string& path : FFiles) {
    if (unlink(path.c_str()) == 0) FRemoved.push_back(path);
    ForgetOnSignal(path.c_str());
  }
}

std::string TOutputGroup::RemovedNote() const {
  if (FRemoved.empty()) return {};
  return " (" + JoinedNames(FRemoved) + ", written before, " + (FRemoved.size() == 1 ? "is" : "are") + " removed)";
}

}  // namespace quorvel
