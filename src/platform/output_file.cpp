#include "platform/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <vector>

#include "platform/error.h"
#include "platform/paths.h"

namespace quorvel {

namespace {

// Writes smaller than this are gathered until this much is pending.
constexpr size_t kGatherBytes = 64 * 1024;

// The temporary files being written, for the signal handler: plain pointers
// in a fixed table, which a handler may read. A handful of outputs are ever
// open at once; should the table be full, that file is only not removed on
// a signal.
constexpr size_t kTemporarySlots = 64;
std::atomic<const char*> gTemporaries[kTemporarySlots];

void Register(const char* path) {
  for (auto& slot : gTemporaries) {
    const char* empty = nullptr;
    if (slot.compare_exchange_strong(empty, path)) return;
  }
}

void Unregister(const char* path) {
  for (auto& slot : gTemporaries) {
    const char* expected = path;
    if (slot.compare_exchange_strong(expected, nullptr)) return;
  }
}

extern "C" void RemoveTemporariesAndStop(int signal) {
  for (auto& slot : gTemporaries) {
    if (const char* path = slot.load()) unlink(path);
  }
  std::signal(signal, SIG_DFL);
  raise(signal);
}

}  // namespace

void RemoveOutputsOnSignals() {
  struct sigaction action {};
  action.sa_handler = RemoveTemporariesAndStop;
  sigemptyset(&action.sa_mask);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

TOutputFile::~TOutputFile() { Abort(); }

void TOutputFile::Create(const std::string& path) {
  Abort();
  FPending.reserve(kGatherBytes);
  FPath = path;
  std::string temp = FolderPartOf(path) + "." + FileNameOf(path) + ".part-XXXXXX";
  std::vector<char> name(temp.begin(), temp.end());
  name.push_back('\0');
  const int fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) ThrowIoError("create", path, errno);
  // mkstemp makes the file private to us; give it the permissions an ordinary
  // new file would get.
  const mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);
  FFd = fd;
  FTempPath = name.data();
  Register(FTempPath.c_str());
}

void TOutputFile::Write(const void* src, size_t n) {
  if (FFd < 0) throw TIoError("cannot write " + FPath + ": file not open");
  const auto* in = static_cast<const uint8_t*>(src);
  if (FPending.size() + n <= kGatherBytes) {
    FPending.insert(FPending.end(), in, in + n);
    return;
  }
  Flush();
  if (n < kGatherBytes) {
    FPending.assign(in, in + n);
  } else {
    WriteThrough(in, n);
  }
}

void TOutputFile::Flush() {
  if (FPending.empty()) return;
  WriteThrough(FPending.data(), FPending.size());
  FPending.clear();
}

void TOutputFile::WriteThrough(const uint8_t* in, size_t n) {
  while (n > 0) {
    const ssize_t put = write(FFd, in, n);
    if (put < 0) {
      if (errno == EINTR) continue;
      ThrowIoError("write", FPath, errno);
    }
    in += put;
    n -= static_cast<size_t>(put);
  }
}

void TOutputFile::Commit() {
  if (FFd < 0) throw TIoError("cannot close " + FPath + ": file not open");
  try {
    Flush();
  } catch (...) {
    Abort();
    throw;
  }
  const int fd = FFd;
  FFd = -1;
  Unregister(FTempPath.c_str());
  if (close(fd) != 0) {
    const int err = errno;
    unlink(FTempPath.c_str());
    FTempPath.clear();
    ThrowIoError("close", FPath, err);
  }
  if (rename(FTempPath.c_str(), FPath.c_str()) != 0) {
    const int err = errno;
    unlink(FTempPath.c_str());
    FTempPath.clear();
    ThrowIoError("create", FPath, err);
  }
  FTempPath.clear();
}

void TOutputFile::Abort() noexcept {
  FPending.clear();
  if (FFd >= 0) {
    close(FFd);
    FFd = -1;
  }
  if (!FTempPath.empty()) {
    Unregister(FTempPath.c_str());
    unlink(FTempPath.c_str());
    FTempPath.clear();
  }
}

TOutputScope::TOutputScope(TOutputSink& sink, const std::string& path) : FSink(sink) { FSink.Create(path); }

TOutputScope::~TOutputScope() {
  if (FOpen) FSink.Abort();
}

void TOutputScope::Commit() {
  FOpen = false;
  FSink.Commit();
}

void TOutputClaims::Claim(const std::string& output, const std::string& input) {
  if (SameFile(output, input)) {
    throw TRefusedError("its output " + output + " would replace the file itself");
  }
  for (const auto& [claimed, by] : FClaimed) {
    if (SameFile(claimed, output) && !SameFile(by, input)) {
      throw TRefusedError("its output " + output + " is already written from " + by + " in this run");
    }
  }
  FClaimed.emplace_back(output, input);
}

void WriteWholeFile(const std::string& path, const void* data, size_t n) {
  TOutputFile file;
  TOutputScope scope(file, path);
  file.Write(data, n);
  scope.Commit();
}

}  // namespace quorvel
