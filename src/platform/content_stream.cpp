#include "platform/content_stream.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/error.h"

namespace quorvel {

namespace {

// Reads at least this many bytes of a mapped file through its descriptor.
constexpr size_t kDirectReadMin = 64 * 1024;

// Reads n bytes at pos; bytes beyond the file's current end read as zeros
// (the file shrank under us).
void ReadAt(int fd, const std::string& path, int64_t pos, uint8_t* dst, size_t n) {
  while (n > 0) {
    const ssize_t got = pread(fd, dst, n, pos);
    if (got < 0) {
      if (errno == EINTR) continue;
      ThrowIoError("read", path, errno);
    }
    if (got == 0) {
      std::memset(dst, 0, n);
      return;
    }
    dst += got;
    pos += got;
    n -= static_cast<size_t>(got);
  }
}

}  // namespace

void TContentStream::Read(void* dst, size_t n) {
  auto* out = static_cast<uint8_t*>(dst);
  const int64_t pos = FPosition;
  const int64_t size = Size();
  FPosition = pos + static_cast<int64_t>(n);
  const int64_t begin = std::clamp<int64_t>(pos, 0, size);
  const int64_t end = std::clamp<int64_t>(pos + static_cast<int64_t>(n), 0, size);
  if (begin > pos) std::memset(out, 0, static_cast<size_t>(begin - pos));
  if (end > begin) ReadInside(begin, out + (begin - pos), static_cast<size_t>(end - begin));
  const int64_t tail_start = std::max(end, pos);
  const int64_t tail = pos + static_cast<int64_t>(n) - tail_start;
  if (tail > 0) std::memset(out + (tail_start - pos), 0, static_cast<size_t>(tail));
}

uint8_t TContentStream::ReadByte() {
  uint8_t b;
  Read(&b, 1);
  return b;
}

// ---------------------------------------------------------------------------

TMemoryStream::~TMemoryStream() { Clear(); }

void TMemoryStream::Clear() {
  if (FMapping != nullptr) munmap(FMapping, static_cast<size_t>(FSize));
  if (FFd >= 0) close(FFd);
  FFd = -1;
  FPath.clear();
  FMapping = nullptr;
  FData = nullptr;
  FSize = 0;
  FBytes.clear();
  SetPosition(0);
}

void TMemoryStream::LoadFromFile(const std::string& path) {
  Clear();
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) ThrowIoError("open", path, errno);
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    const int err = errno;
    close(fd);
    ThrowIoError("read", path, err);
  }
  if (S_ISDIR(st.st_mode)) {
    close(fd);
    ThrowIoError("read", path, EISDIR);
  }
  if (st.st_size > 0) {
    void* map = mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    if (map == MAP_FAILED) {
      const int err = errno;
      close(fd);
      ThrowIoError("load", path, err);
    }
    madvise(map, static_cast<size_t>(st.st_size), MADV_SEQUENTIAL);
    FMapping = map;
    FData = static_cast<const uint8_t*>(map);
    FSize = st.st_size;
    FFd = fd;
    FPath = path;
    return;
  }
  close(fd);
}

void TMemoryStream::LoadFromBytes(std::vector<uint8_t> bytes) {
  Clear();
  FBytes = std::move(bytes);
  FData = FBytes.data();
  FSize = static_cast<int64_t>(FBytes.size());
}

void TMemoryStream::ReadInside(int64_t pos, uint8_t* dst, size_t n) {
  if (FFd >= 0 && n >= kDirectReadMin) {
    ReadAt(FFd, FPath, pos, dst, n);
  } else {
    std::memcpy(dst, FData + pos, n);
  }
}

// ---------------------------------------------------------------------------

namespace {
// Small enough that the tag walk, which reads 16 bytes per tag, does not copy
// a large block for every tag; large enough for runs of small tags.
constexpr size_t kFileCacheSize = 64 * 1024;
}  // namespace

TFileStream::TFileStream(const std::string& path) : FPath(path) {
  FFd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (FFd < 0) ThrowIoError("open", path, errno);
  struct stat st {};
  if (fstat(FFd, &st) != 0) {
    const int err = errno;
    close(FFd);
    FFd = -1;
    ThrowIoError("read", path, err);
  }
  if (S_ISDIR(st.st_mode)) {
    close(FFd);
    FFd = -1;
    ThrowIoError("read", path, EISDIR);
  }
  FSize = st.st_size;
}

TFileStream::~TFileStream() {
  if (FFd >= 0) close(FFd);
}

void TFileStream::ReadDirect(int64_t pos, uint8_t* dst, size_t n) { ReadAt(FFd, FPath, pos, dst, n); }

void TFileStream::ReadInside(int64_t pos, uint8_t* dst, size_t n) {
  if (n >= kFileCacheSize / 2) {
    ReadDirect(pos, dst, n);
    return;
  }
  const bool cached = pos >= FCacheStart &&
                      pos + static_cast<int64_t>(n) <= FCacheStart + static_cast<int64_t>(FCacheLength);
  if (!cached) {
    FCache.resize(kFileCacheSize);
    FCacheStart = pos;
    FCacheLength = static_cast<size_t>(std::min<int64_t>(kFileCacheSize, FSize - pos));
    ReadDirect(FCacheStart, FCache.data(), FCacheLength);
  }
  std::memcpy(dst, FCache.data() + (pos - FCacheStart), n);
}

}  // namespace quorvel
