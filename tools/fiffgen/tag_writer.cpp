/*
 * Turns values into big-endian FIFF bytes and gets them into a file. TData gathers one tag's data.
 * TTagWriter puts a 16-byte header (kind, type, data size, next pointer) in front of each TData
 * and collects the tags in memory until Take hands them to TOutputFile::Write. TOutputFile writes
 * to a temporary name, plain or through zlib, and only Commit moves the result to its final name.
 * The destructor and Fail delete an unfinished temporary file.
 */
#include "tag_writer.h"

#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace fiffgen {

namespace {

constexpr int32_t kNextSequential = 0;  // the next tag follows this one
constexpr int32_t kMatrixDimensions = 2;

// Most significant byte first: shifts of 24, 16, 8 and 0 turn 0x01020304 into 01 02 03 04.
void AppendBe32(std::vector<uint8_t>& out, uint32_t u) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(u >> s));
}

}  // namespace

// The unsigned cast keeps the two's-complement bits, so -2 is written as FF FE.
TData& TData::AddShort(int16_t v) {
  const auto u = static_cast<uint16_t>(v);
  FBytes.push_back(static_cast<uint8_t>(u >> 8));
  FBytes.push_back(static_cast<uint8_t>(u));
  return *this;
}

TData& TData::AddInt(int32_t v) {
  AppendBe32(FBytes, static_cast<uint32_t>(v));
  return *this;
}

// memcpy copies the IEEE bit pattern unchanged into an integer, which AppendBe32 can then split
// into bytes.
TData& TData::AddFloat(float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  AppendBe32(FBytes, bits);
  return *this;
}

// High word first, so the eight bytes are big-endian as a whole.
TData& TData::AddDouble(double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  AppendBe32(FBytes, static_cast<uint32_t>(bits >> 32));
  AppendBe32(FBytes, static_cast<uint32_t>(bits));
  return *this;
}

// No terminator is added, and a width smaller than the text neither cuts nor pads it.
TData& TData::AddText(std::string_view text, size_t width) {
  FBytes.insert(FBytes.end(), text.begin(), text.end());
  if (width > text.size()) FBytes.insert(FBytes.end(), width - text.size(), 0);
  return *this;
}

TData& TData::AddInts(const std::vector<int32_t>& values) {
  for (int32_t v : values) AddInt(v);
  return *this;
}

TData& TData::AddFloats(const std::vector<float>& values) {
  for (float v : values) AddFloat(v);
  return *this;
}

// The size field counts only the data bytes, not the 16 header bytes. The raw writer's
// kTagHeaderBytes relies on this header size.
void TTagWriter::WriteTag(int32_t kind, int32_t type, const TData& data) {
  const std::vector<uint8_t>& bytes = data.Bytes();
  AppendBe32(FBytes, static_cast<uint32_t>(kind));
  AppendBe32(FBytes, static_cast<uint32_t>(type));
  AppendBe32(FBytes, static_cast<uint32_t>(bytes.size()));
  AppendBe32(FBytes, static_cast<uint32_t>(kNextSequential));
  FBytes.insert(FBytes.end(), bytes.begin(), bytes.end());
}

void TTagWriter::WriteInt(int32_t kind, int32_t value) { WriteTag(kind, type::Int, TData().AddInt(value)); }

void TTagWriter::WriteInts(int32_t kind, const std::vector<int32_t>& values) {
  WriteTag(kind, type::Int, TData().AddInts(values));
}

void TTagWriter::WriteFloat(int32_t kind, float value) { WriteTag(kind, type::Float, TData().AddFloat(value)); }

void TTagWriter::WriteFloats(int32_t kind, const std::vector<float>& values) {
  WriteTag(kind, type::Float, TData().AddFloats(values));
}

void TTagWriter::WriteDoubles(int32_t kind, const std::vector<double>& values) {
  TData data;
  for (double v : values) data.AddDouble(v);
  WriteTag(kind, type::Double, data);
}

void TTagWriter::WriteText(int32_t kind, std::string_view text) { WriteTag(kind, type::String, TData().AddText(text)); }

void TTagWriter::WriteFloatMatrix(int32_t kind, int32_t rows, int32_t columns, const std::vector<float>& values) {
  TData data;
  // Four bytes per float plus the three-int trailer of columns, rows and dimension count.
  data.Reserve(values.size() * 4 + 12);
  data.AddFloats(values).AddInt(columns).AddInt(rows).AddInt(kMatrixDimensions);
  WriteTag(kind, type::FloatMatrix, data);
}

void TTagWriter::WriteIntMatrix(int32_t kind, int32_t rows, int32_t columns, const std::vector<int32_t>& values) {
  TData data;
  data.AddInts(values).AddInt(columns).AddInt(rows).AddInt(kMatrixDimensions);
  WriteTag(kind, type::IntMatrix, data);
}

// The writer is left empty, so later tags start a new sequence and Size drops to 0.
std::vector<uint8_t> TTagWriter::Take() { return std::exchange(FBytes, {}); }

// The temporary name is the final path plus ".fiffgen-" and the process id.
TOutputFile::TOutputFile(std::string path)
    : FPath(std::move(path)), FTemporary(FPath + ".fiffgen-" + std::to_string(getpid())) {
  if (FPath.ends_with(".gz")) {
    // The fastest level: the files are for reading back, not for keeping.
    FGz = gzopen(FTemporary.c_str(), "wb1");
    if (FGz == nullptr) Fail("cannot create");
    return;
  }
  FOut = std::fopen(FTemporary.c_str(), "wb");
  if (FOut == nullptr) Fail("cannot create");
}

// The pointers are still set only when Commit never ran, so the unfinished temporary file is
// removed.
TOutputFile::~TOutputFile() {
  if (FOut != nullptr || FGz != nullptr) {
    Close();
    std::remove(FTemporary.c_str());
  }
}

int TOutputFile::Close() {
  int status = 0;
  // A gzclose result other than Z_OK becomes -1, matching fclose's failure convention.
  if (FGz != nullptr) status = gzclose(static_cast<gzFile>(FGz)) == Z_OK ? 0 : -1;
  if (FOut != nullptr) status = std::fclose(FOut);
  FGz = nullptr;
  FOut = nullptr;
  return status;
}

void TOutputFile::Write(const std::vector<uint8_t>& bytes) {
  if (!bytes.empty()) {
    const bool written =
        FGz != nullptr
            ? gzwrite(static_cast<gzFile>(FGz), bytes.data(), static_cast<unsigned>(bytes.size())) ==
                  static_cast<int>(bytes.size())
            : std::fwrite(bytes.data(), 1, bytes.size(), FOut) == bytes.size();
    if (!written) Fail("cannot write");
  }
  // The count is of uncompressed bytes. The raw writer uses it to decide when to split, even for
  // .gz output.
  FSize += static_cast<int64_t>(bytes.size());
}

void TOutputFile::Commit() {
  // Closing first flushes buffered data, so a late write error is caught before the rename.
  if (Close() != 0) Fail("cannot write");
  if (std::rename(FTemporary.c_str(), FPath.c_str()) != 0) Fail("cannot rename the finished file to");
}

void TOutputFile::Fail(const char* what) {
  // errno is saved first because Close and remove may overwrite it before the message is printed.
  const int error = errno;
  Close();
  std::remove(FTemporary.c_str());
  std::fprintf(stderr, "fiffgen: %s %s: %s\n", what, FPath.c_str(), std::strerror(error));
  std::exit(1);
}

}  // namespace fiffgen
