#pragma once
// Encoding tags as FIFF bytes (big-endian), in memory, and the output file
// they go to.
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "fiff_codes.h"

namespace fiffgen {

// The big-endian bytes of one tag's data, appended value by value.
class TData {
 public:
  TData& AddShort(int16_t v);
  TData& AddInt(int32_t v);
  TData& AddFloat(float v);
  TData& AddDouble(double v);
  // The text's bytes, padded with zeros to width when width is larger.
  TData& AddText(std::string_view text, size_t width = 0);
  TData& AddInts(const std::vector<int32_t>& values);
  TData& AddFloats(const std::vector<float>& values);
  void Reserve(size_t bytes) { FBytes.reserve(bytes); }
  const std::vector<uint8_t>& Bytes() const { return FBytes; }

 private:
  std::vector<uint8_t> FBytes;
};

// A sequence of tags encoded in memory; a file takes them with Take().
class TTagWriter {
 public:
  void WriteTag(int32_t kind, int32_t type, const TData& data);
  void WriteInt(int32_t kind, int32_t value);
  void WriteInts(int32_t kind, const std::vector<int32_t>& values);
  void WriteFloat(int32_t kind, float value);
  void WriteFloats(int32_t kind, const std::vector<float>& values);
  void WriteDoubles(int32_t kind, const std::vector<double>& values);
  void WriteText(int32_t kind, std::string_view text);
  // A rows x columns matrix from its values row after row; the trailer gives
  // the dimensions fastest first (columns, rows), then their number.
  void WriteFloatMatrix(int32_t kind, int32_t rows, int32_t columns, const std::vector<float>& values);
  void WriteIntMatrix(int32_t kind, int32_t rows, int32_t columns, const std::vector<int32_t>& values);
  void BeginBlock(int32_t block) { WriteInt(kind::BlockStart, block); }
  void EndBlock(int32_t block) { WriteInt(kind::BlockEnd, block); }

  size_t Size() const { return FBytes.size(); }
  std::vector<uint8_t> Take();

 private:
  std::vector<uint8_t> FBytes;
};

// An output file written under a temporary name beside its final one and
// renamed when complete; a name ending in ".gz" makes it gzip-compressed.
// Any failure ends the program with a message naming the file and removes
// the partial file.
class TOutputFile {
 public:
  explicit TOutputFile(std::string path);
  ~TOutputFile();
  TOutputFile(const TOutputFile&) = delete;
  TOutputFile& operator=(const TOutputFile&) = delete;

  void Write(const std::vector<uint8_t>& bytes);
  // The bytes written (before compression).
  int64_t Size() const { return FSize; }
  void Commit();

 private:
  [[noreturn]] void Fail(const char* what);
  int Close();
  std::string FPath;
  std::string FTemporary;
  std::FILE* FOut = nullptr;
  void* FGz = nullptr;  // the zlib stream of a compressed file
  int64_t FSize = 0;
};

}  // namespace fiffgen
