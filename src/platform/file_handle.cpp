/*
 * Opens input files read-only, notes each file's size when it is opened, and reads with pread at
 * explicit offsets, so no shared file position is moved. ReadAt compares what it got with the size
 * noted at open and throws when bytes the file held are gone. ReadExactly also throws for reads
 * past that size. The destructor closes the owned descriptor.
 */
#include "platform/file_handle.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/error.h"
#include "platform/paths.h"

namespace quorvel {

TFileHandle::TFileHandle(const std::string& path) : FPath(path) {
  // Non-blocking only for the open itself: opening a named pipe for reading
  // would otherwise wait for a writer. It is refused just below.
  FFd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (FFd < 0) ThrowIoError("open", path, errno);
  struct stat st {};
  if (fstat(FFd, &st) != 0) {
    // errno is saved before close, which may overwrite it.
    const int err = errno;
    close(FFd);
    ThrowIoError("open", path, err);
  }
  if (!S_ISREG(st.st_mode)) {
    close(FFd);
    if (S_ISDIR(st.st_mode)) ThrowIoError("open", path, EISDIR);
    throw TIoError("cannot open " + ShownPath(path) + ": not a regular file");
  }
  // Blocking mode is restored for the reads, now that the file is known to be regular.
  fcntl(FFd, F_SETFL, fcntl(FFd, F_GETFL) & ~O_NONBLOCK);
  FSize = st.st_size;
}

TFileHandle::TFileHandle(int fd, const std::string& path) : FPath(path), FFd(fd) {
  struct stat st {};
  if (fstat(FFd, &st) != 0) {
    const int err = errno;
    close(FFd);
    ThrowIoError("open", path, err);
  }
  FSize = st.st_size;
}

TFileHandle::~TFileHandle() { close(FFd); }

size_t TFileHandle::ReadAt(int64_t pos, void* dst, size_t n) const {
  if (pos < 0) return 0;
  auto* out = static_cast<uint8_t*>(dst);
  size_t done = 0;
  while (done < n) {
    const ssize_t got = pread(FFd, out + done, n - done, pos + static_cast<int64_t>(done));
    if (got < 0) {
      if (errno == EINTR) continue;
      ThrowIoError("read", FPath, errno);
    }
    // The end of the file was reached; the check below decides whether stopping short is allowed.
    if (got == 0) break;
    done += static_cast<size_t>(got);
  }
  // held is how much of the request the file had when it was opened. With FSize 100, pos 90 and n
  // 20 it is 10, and reading fewer than 10 throws.
  const int64_t held = std::clamp<int64_t>(FSize - pos, 0, static_cast<int64_t>(n));
  if (static_cast<int64_t>(done) < held) ThrowChanged(pos + static_cast<int64_t>(done));
  return done;
}

void TFileHandle::ThrowChanged(int64_t end) const {
  throw TIoError("cannot read " + ShownPath(FPath) + " at byte " + std::to_string(end) +
                 ": the file changed while it was read (it held " + std::to_string(FSize) +
                 " bytes when it was opened and now ends there)");
}

bool TFileHandle::ReportsNoSize() const {
  // A nonzero size is believed; only a file that looks empty is probed by reading one byte at
  // offset 0.
  if (FSize != 0) return false;
  uint8_t byte = 0;
  ssize_t got = 0;
  do {
    got = pread(FFd, &byte, 1, 0);
  } while (got < 0 && errno == EINTR);
  return got == 1;
}

void TFileHandle::ReadExactly(int64_t pos, void* dst, size_t n) const {
  if (ReadAt(pos, dst, n) != n) {
    throw TIoError("cannot read " + ShownPath(FPath) + ": the file ends before byte " +
                   std::to_string(pos + static_cast<int64_t>(n)));
  }
}

}  // namespace quorvel
