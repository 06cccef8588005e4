#pragma once
// Untyped binary files, every operation checked: a failure throws TIoError
// naming the path and the operating system's reason.
#include <cstddef>
#include <cstdint>
#include <string>

namespace quorvel {

// An existing file opened for reading only.
class TInputFile {
 public:
  explicit TInputFile(const std::string& path);  // throws TIoError
  ~TInputFile();
  TInputFile(const TInputFile&) = delete;
  TInputFile& operator=(const TInputFile&) = delete;

  int64_t Size() const { return FSize; }
  int64_t Position() const { return FPosition; }
  void Seek(int64_t position);
  // Reads exactly n bytes; a read past the end throws TIoError.
  void Read(void* dst, size_t n);
  const std::string& Path() const { return FPath; }

 private:
  std::string FPath;
  int FFd = -1;
  int64_t FSize = 0;
  int64_t FPosition = 0;
};

// An output file that appears under its name only when it is complete.
// Create writes to a temporary file in the target folder; Commit renames it
// over the target; destroying (or Abort) before Commit removes it, so a failed
// conversion never leaves a half-written file behind.
class TOutputFile {
 public:
  TOutputFile() = default;
  ~TOutputFile();
  TOutputFile(const TOutputFile&) = delete;
  TOutputFile& operator=(const TOutputFile&) = delete;

  void Create(const std::string& path);  // throws TIoError
  void Write(const void* src, size_t n);  // throws TIoError
  void Commit();                          // throws TIoError
  void Abort() noexcept;
  bool IsOpen() const { return FFd >= 0; }
  const std::string& Path() const { return FPath; }
  int64_t BytesWritten() const { return FWritten; }

 private:
  std::string FPath;
  std::string FTempPath;
  int FFd = -1;
  int64_t FWritten = 0;
};

// Writes the whole of data to path through TOutputFile.
void WriteWholeFile(const std::string& path, const void* data, size_t n);

}  // namespace quorvel
