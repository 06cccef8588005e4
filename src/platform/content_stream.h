#pragma once
// Read-only byte streams over a whole input file, read at a settable position.
// Reads outside the content yield zero bytes, so a header cut short at the
// end of a file reads as zeros instead of garbage.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/file_handle.h"
#include "platform/warnings.h"

namespace quorvel {

class TContentStream {
 public:
  virtual ~TContentStream() = default;

  virtual int64_t Size() const = 0;
  int64_t Position() const { return FPosition; }
  void SetPosition(int64_t position) { FPosition = position; }

  // Reads n bytes at the position into dst and advances the position by n;
  // bytes outside the content are zeros. Never writes more than n bytes.
  void Read(void* dst, size_t n);
  uint8_t ReadByte();

  // How many of the n bytes from pos lie inside the content.
  int64_t BytesInside(int64_t pos, int64_t n) const;

 protected:
  // Copies the bytes [pos, pos + n) that lie inside the content; the caller
  // guarantees 0 <= pos and pos + n <= Size().
  virtual void ReadInside(int64_t pos, uint8_t* dst, size_t n) = 0;

 private:
  int64_t FPosition = 0;
};

// Positioned reads of a file through its descriptor, with a small read
// cache so that the 16-byte reads of a tag walk do not each cost a system
// call; large reads go straight through.
class TCachedReader {
 public:
  void Read(const TFileHandle& file, int64_t pos, uint8_t* dst, size_t n);

 private:
  std::vector<uint8_t> FCache;
  int64_t FStart = 0;
  size_t FLength = 0;
};

// A whole file held for reading, or bytes given directly (tests, small
// files). A file is read through its descriptor, from the page cache, and
// never mapped: a mapping of a file that shrinks under us faults when the
// lost pages are touched, where a read reports the change (TIoError).
class TMemoryStream : public TContentStream {
 public:
  TMemoryStream() = default;
  TMemoryStream(const TMemoryStream&) = delete;
  TMemoryStream& operator=(const TMemoryStream&) = delete;

  // Replaces the content by the whole file at path; throws TIoError.
  void LoadFromFile(const std::string& path);
  void LoadFromBytes(std::vector<uint8_t> bytes);
  void Clear();

  int64_t Size() const override { return FSize; }
  // All the bytes at once, for readers that scan them themselves: a loaded
  // file is read into memory on the first call (TIoError when it changed
  // since it was loaded).
  const uint8_t* Data() const;

 protected:
  void ReadInside(int64_t pos, uint8_t* dst, size_t n) override;

 private:
  int64_t FSize = 0;
  std::unique_ptr<TFileHandle> FFile;  // the loaded file, read through its descriptor
  TCachedReader FReader;
  mutable std::vector<uint8_t> FBytes;
  mutable bool FHasBytes = false;  // FBytes holds the whole content
};

// Where the bytes of a file stream come from when they are not the file's
// own: the gzip data they were decompressed from.
struct TDecompressedOrigin {
  int64_t CompressedBytes = 0;
  // The decompression stopped at the most bytes its reader can use: the
  // data go on beyond the stream's end.
  bool BeyondLimit = false;
  // What could not be decompressed, naming the byte of the compressed
  // data; empty when the data are sound.
  TWarnings Warnings;
};

// A file read through an open read-only descriptor.
class TFileStream : public TContentStream {
 public:
  // Opens path read-only; throws TIoError.
  explicit TFileStream(const std::string& path);
  // The decompressed content of the gzip-compressed file path, held in the
  // anonymous file fd (which the stream takes over).
  TFileStream(const std::string& path, int fd, TDecompressedOrigin origin);

  int64_t Size() const override { return FFile.Size(); }
  // The file's path as it was given (the compressed file's, for decompressed content).
  const std::string& Path() const { return FFile.Path(); }
  const TFileHandle& Handle() const { return FFile; }
  bool Decompressed() const { return FDecompressed; }
  const TDecompressedOrigin& Origin() const { return FOrigin; }

 protected:
  void ReadInside(int64_t pos, uint8_t* dst, size_t n) override;

 private:
  TFileHandle FFile;
  TCachedReader FReader;
  bool FDecompressed = false;
  TDecompressedOrigin FOrigin;
};

}  // namespace quorvel
