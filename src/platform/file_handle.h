#pragma once
// An input file opened for reading only: the one place that opens, sizes and
// reads the files we are given.
#include <cstddef>
#include <cstdint>
#include <string>

namespace quorvel {

class TFileHandle {
 public:
  // Opens path read-only. Throws TIoError naming the path and the system's
  // reason for a file that is missing, unreadable, a folder, a loop of
  // symbolic links, or not a regular file (a pipe or a device is refused
  // before anything waits on it).
  explicit TFileHandle(const std::string& path);
  // Takes over fd, a regular file already open for reading, shown as path.
  TFileHandle(int fd, const std::string& path);
  ~TFileHandle();
  TFileHandle(const TFileHandle&) = delete;
  TFileHandle& operator=(const TFileHandle&) = delete;

  const std::string& Path() const { return FPath; }
  // The size the file had when it was opened.
  int64_t Size() const { return FSize; }
  int Descriptor() const { return FFd; }

  // Reads up to n bytes at pos into dst and returns how many were read: fewer
  // than n only past the size the file had when it was opened, 0 there or
  // before its start. Throws TIoError when the system fails the read, and
  // when the file no longer holds bytes it held when opened (it was cut or
  // replaced while it was read), so such bytes never read as zeros.
  size_t ReadAt(int64_t pos, void* dst, size_t n) const;
  // Whether the file reports a size of 0 but gives bytes when read: a
  // pseudo-file (as under /proc or /sys), whose content is made as it is
  // read and has no size to believe.
  bool ReportsNoSize() const;
  // Reads exactly n bytes at pos; a file that ends sooner throws TIoError.
  void ReadExactly(int64_t pos, void* dst, size_t n) const;

 private:
  [[noreturn]] void ThrowChanged(int64_t end) const;

  std::string FPath;
  int FFd = -1;
  int64_t FSize = 0;
};

}  // namespace quorvel
