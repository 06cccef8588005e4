#include "platform/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <optional>
#include <random>

#include "platform/error.h"

namespace quorvel {

namespace {

// Writes smaller than this are gathered until this much is pending.
constexpr size_t kGatherBytes = 64 * 1024;

// Names already taken are passed over; this many in a row means something
// else is wrong.
constexpr int kNameAttempts = 100;

// A hidden name of fixed length (20 bytes) beside the output, so that any
// output name the file system accepts leaves room for it.
std::string TemporaryName() {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  const auto now = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  thread_local std::mt19937_64 generator(std::random_device{}() ^ static_cast<uint64_t>(getpid()) ^ now);
  std::string name = ".quorvel-XXXXXX.part";
  for (size_t i = 9; i < 15; ++i) name[i] = kLetters[generator() % (sizeof kLetters - 1)];
  return name;
}

// An unnamed file is given its name through its entry in /proc.
bool CanNameUnnamedFiles() {
  static const bool can = access("/proc/self/fd", X_OK) == 0;
  return can;
}

// The errors of a file system (or kernel) that has no unnamed files.
bool MeansNoUnnamedFiles(int err) { return err == EOPNOTSUPP || err == EISDIR || err == EINVAL; }

}  // namespace

TOutputFile::~TOutputFile() { Abort(); }

void TOutputFile::Create(const std::string& path) {
  Abort();
  FPending.reserve(kGatherBytes);
  FPath = path;
  if (FPreferred == TTemporary::Unnamed && CanNameUnnamedFiles() && CreateUnnamed(FolderOf(path))) return;
  CreateNamed(FolderPartOf(path));
}

bool TOutputFile::CreateUnnamed(const std::string& folder) {
  const int fd = open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (fd < 0) {
    if (MeansNoUnnamedFiles(errno)) return false;
    ThrowIoError("create", FPath, errno);
  }
  FFd = fd;
  return true;
}

void TOutputFile::CreateNamed(const std::string& folder) {
  const TSignalsHeld held;  // the name is noted for the signal handler before a signal can come
  for (int attempt = 1;; ++attempt) {
    std::string temp = folder + TemporaryName();
    const int fd = open(temp.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
    if (fd >= 0) {
      FFd = fd;
      FTempPath = std::move(temp);
      RemoveOnSignal(FTempPath.c_str());
      return;
    }
    if (errno != EEXIST || attempt == kNameAttempts) ThrowIoError("create", FPath, errno);
  }
}

void TOutputFile::Write(const void* src, size_t n) {
  if (FFd < 0) throw TIoError("cannot write " + ShownPath(FPath) + ": file not open");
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
  if (FFd < 0) throw TIoError("cannot close " + ShownPath(FPath) + ": file not open");
  try {
    Flush();
  } catch (...) {
    Abort();
    throw;
  }
  // Held until the open group has the file, so a stopping signal finds it
  // either not yet in place or noted for removal.
  const TSignalsHeld held;
  if (FTempPath.empty()) {
    PutUnnamedInPlace();
  } else {
    PutNamedInPlace();
  }
  TOutputGroup::NoteCommitted(FPath);
}

void TOutputFile::PutUnnamedInPlace() {
  const std::string self = "/proc/self/fd/" + std::to_string(FFd);
  if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, FPath.c_str(), AT_SYMLINK_FOLLOW) == 0) {
    CloseOrDrop(FPath);
    return;
  }
  if (errno != EEXIST) {
    const int err = errno;
    Abort();
    ThrowIoError("create", FPath, err);
  }
  // The name is taken (by an earlier output, say): the file takes a
  // temporary name beside it and is renamed over it, so the name is
  // replaced in one step and never names nothing or half a file.
  std::string temp;
  for (int attempt = 1;; ++attempt) {
    temp = FolderPartOf(FPath) + TemporaryName();
    if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW) == 0) break;
    if (errno != EEXIST || attempt == kNameAttempts) {
      const int err = errno;
      Abort();
      ThrowIoError("create", FPath, err);
    }
  }
  CloseOrDrop(temp);
  if (rename(temp.c_str(), FPath.c_str()) != 0) {
    const int err = errno;
    unlink(temp.c_str());
    ThrowIoError("create", FPath, err);
  }
}

void TOutputFile::PutNamedInPlace() {
  CloseOrDrop(FTempPath);
  if (rename(FTempPath.c_str(), FPath.c_str()) != 0) {
    const int err = errno;
    Abort();
    ThrowIoError("create", FPath, err);
  }
  ForgetOnSignal(FTempPath.c_str());
  FTempPath.clear();
}

// Closing reports a write the system could not complete (on a network file
// system, say): the file already linked under `linked` is then removed.
void TOutputFile::CloseOrDrop(const std::string& linked) {
  const int fd = FFd;
  FFd = -1;
  if (close(fd) == 0) return;
  const int err = errno;
  unlink(linked.c_str());
  Abort();
  ThrowIoError("close", FPath, err);
}

void TOutputFile::Abort() noexcept {
  FPending.clear();
  if (FFd >= 0) {
    close(FFd);
    FFd = -1;
  }
  if (!FTempPath.empty()) {
    unlink(FTempPath.c_str());
    ForgetOnSignal(FTempPath.c_str());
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

namespace {

// The device and inode of an existing file (its name left empty), or nothing.
std::optional<TFileKey> FileIdentity(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return std::nullopt;
  return TFileKey{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), {}};
}

}  // namespace

void TOutputClaims::AddInput(const std::string& input) {
  if (const auto identity = FileIdentity(input)) FInputs.try_emplace(*identity, input);
}

void TOutputClaims::Claim(const std::string& output, const std::string& input) {
  if (SameFile(output, input)) {
    throw TRefusedError(input, "its output " + ShownPath(output) + " would replace the file itself");
  }
  if (const auto identity = FInputs.empty() ? std::nullopt : FileIdentity(output)) {
    if (const auto other = FInputs.find(*identity); other != FInputs.end()) {
      throw TRefusedError(input, "its output " + ShownPath(output) + " would replace " + ShownPath(other->second) +
                          ", an input of this run");
    }
  }
  // The inputs are compared when they meet, not by what they were at the
  // first claim: an input replaced since (rewritten under its name) is still
  // the same input.
  const auto [claim, first] = FClaimed.try_emplace(PlaceKey(output), input);
  if (!first && !SameFile(claim->second, input)) {
    throw TRefusedError(input, "its output " + ShownPath(output) + " is already written from " + ShownPath(claim->second) +
                        " in this run");
  }
}

void WriteWholeFile(const std::string& path, const void* data, size_t n) {
  TOutputFile file;
  TOutputScope scope(file, path);
  file.Write(data, n);
  scope.Commit();
}

}  // namespace quorvel
