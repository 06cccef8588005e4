#include "platform/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "platform/error.h"

namespace quorvel {

namespace {

std::string FolderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string BareName(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

TOutputFile::~TOutputFile() { Abort(); }

void TOutputFile::Create(const std::string& path) {
  Abort();
  FPath = path;
  std::string temp = FolderOf(path) + "/." + BareName(path) + ".part-XXXXXX";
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
}

void TOutputFile::Write(const void* src, size_t n) {
  if (FFd < 0) throw TIoError("cannot write " + FPath + ": file not open");
  const auto* in = static_cast<const uint8_t*>(src);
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
  const int fd = FFd;
  FFd = -1;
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
  if (FFd >= 0) {
    close(FFd);
    FFd = -1;
  }
  if (!FTempPath.empty()) {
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

void WriteWholeFile(const std::string& path, const void* data, size_t n) {
  TOutputFile file;
  TOutputScope scope(file, path);
  file.Write(data, n);
  scope.Commit();
}

}  // namespace quorvel
