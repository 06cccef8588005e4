#pragma once
// Read-only byte streams over a whole input file, read at a settable position.
// Reads outside the content yield zero bytes, so a header cut short at the
// end of a file reads as zeros instead of garbage.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/file_handle.h"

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

// The whole file in memory: a read-only private mapping of it, or bytes given
// directly (tests, small files). The stream's own reads of a mapped file copy
// from the page cache through the file's descriptor instead of touching the
// mapping page by page, which costs a page-table fill per page on virtual
// machines and made both the tag walk and the raw-data copy slower; the
// mapping serves those who scan the bytes themselves (Data()).
class TMemoryStream : public TContentStream {
 public:
  TMemoryStream() = default;
  ~TMemoryStream() override;
  TMemoryStream(const TMemoryStream&) = delete;
  TMemoryStream& operator=(const TMemoryStream&) = delete;

  // Replaces the content by the whole file at path; throws TIoError.
  void LoadFromFile(const std::string& path);
  void LoadFromBytes(std::vector<uint8_t> bytes);
  void Clear();

  int64_t Size() const override { return FSize; }
  const uint8_t* Data() const { return FData; }

 protected:
  void ReadInside(int64_t pos, uint8_t* dst, size_t n) override;

 private:
  const uint8_t* FData = nullptr;
  int64_t FSize = 0;
  void* FMapping = nullptr;              // set when FData is a mapping
  std::unique_ptr<TFileHandle> FFile;    // the mapped file, read through its descriptor
  TCachedReader FReader;
  std::vector<uint8_t> FBytes;
};

// A file read through an open read-only descriptor.
class TFileStream : public TContentStream {
 public:
  // Opens path read-only; throws TIoError.
  explicit TFileStream(const std::string& path);

  int64_t Size() const override { return FFile.Size(); }
  const std::string& Path() const { return FFile.Path(); }

 protected:
  void ReadInside(int64_t pos, uint8_t* dst, size_t n) override;

 private:
  TFileHandle FFile;
  TCachedReader FReader;
};

}  // namespace quorvel
