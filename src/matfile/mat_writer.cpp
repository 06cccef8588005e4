#include "matfile/mat_writer.h"

#include <sys/mman.h>

#include <cmath>
#include <cstdlib>
#include <new>
#include <cstdio>
#include <cstring>

#include "matfile/mat_types.h"
#include "platform/endian.h"
#include "platform/error.h"

namespace quorvel {

namespace {

constexpr size_t kHugePage = size_t{2} << 20;

constexpr const char* kWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

std::tm LocalNow() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  return tm;
}

uint64_t RoundUp8(uint64_t n) { return (n + 7) / 8 * 8; }

}  // namespace

void* AllocateLarge(size_t bytes) {
  if (bytes < kHugePage / 2) return ::operator new(bytes);
  const size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
  void* p = std::aligned_alloc(kHugePage, rounded);
  if (p == nullptr) throw std::bad_alloc();
  madvise(p, rounded, MADV_HUGEPAGE);
  return p;
}

void FreeLarge(void* p, size_t bytes) noexcept {
  if (bytes < kHugePage / 2) {
    ::operator delete(p);
  } else {
    std::free(p);
  }
}

TForm2::TForm2() : MatBuffer(kMatBufferSize), Now(LocalNow), FOutput(std::make_unique<TOutputFile>()) {}

// Element sizes are 32-bit words in the file: refuse anything larger rather
// than write a count that does not match the data.
int32_t TForm2::CheckedCount(uint64_t bytes, const std::string& name) const {
  if (bytes > 0x7FFFFFFFull) {
    throw TFormatError("cannot write variable " + name + " to " + FOutput->Path() + ": " +
                       std::to_string(bytes) + " bytes do not fit a MAT-file element");
  }
  return static_cast<int32_t>(bytes);
}

uint64_t TForm2::Elements(const std::string& name, int32_t a, int32_t b, int32_t c) const {
  if (a < 0 || b < 0 || c < 0) {
    throw TFormatError("cannot write variable " + name + " to " + FOutput->Path() +
                       ": a dimension is negative");
  }
  return uint64_t(a) * uint64_t(b) * uint64_t(c);
}

TMatFileScope::TMatFileScope(TForm2& form2, const std::string& path) : FScope(form2.MatOutput(), path) {
  form2.WriteMatHeader();
}

void TForm2::PutInt16(int16_t value, size_t offset) {
  StoreLE16(&MatBuffer[offset], static_cast<uint16_t>(value));
}

void TForm2::PutInt32(int32_t value, size_t offset) {
  StoreLE32(&MatBuffer[offset], static_cast<uint32_t>(value));
}

void TForm2::PutDouble(size_t offset, double value) { StoreLEDouble(&MatBuffer[offset], value); }

void TForm2::WriteBuffer(size_t n) { FOutput->Write(MatBuffer.data(), n); }

void TForm2::WriteZeros(size_t n) {
  static const uint8_t zeros[8] = {};
  if (n > sizeof zeros) throw TError("cannot write " + FOutput->Path() + ": padding of more than 8 bytes");
  if (n > 0) FOutput->Write(zeros, n);
}

void TForm2::WriteMatHeader() {
  std::memset(MatBuffer.data(), ' ', 128);
  const std::tm tm = Now();
  char text[128];
  std::snprintf(text, sizeof text,
                "MATLAB 5.0 MAT-file, Platform: PCWIN, Created on: %s %s %02d %02d:%02d:%02d %04d",
                kWeekdays[tm.tm_wday % 7], kMonths[tm.tm_mon % 12], tm.tm_mday, tm.tm_hour, tm.tm_min,
                tm.tm_sec, tm.tm_year + 1900);
  std::memcpy(MatBuffer.data(), text, std::strlen(text));
  MatBuffer[124] = 0x00;
  MatBuffer[125] = 0x01;
  MatBuffer[126] = 'I';
  MatBuffer[127] = 'M';
  WriteBuffer(128);
}

// Names take exactly 8 bytes: padded with "_" or cut.
void TForm2::PutName(const std::string& name, size_t offset) {
  const std::string padded = (name + "________").substr(0, 8);
  std::memcpy(&MatBuffer[offset], padded.data(), 8);
}

// The bytes every array element starts with: its tag (the byte count is
// completed by the caller), the array flags and the dimensions tag.
void TForm2::FillElementStart(int32_t dimensionBytes) {
  PutInt32(mi::Matrix, 0);
  PutInt32(0, 4);
  PutInt32(mi::UInt32, 8);
  PutInt32(8, 12);
  PutInt32(0, 16);
  PutInt32(0, 20);
  PutInt32(mi::Int32, 24);
  PutInt32(dimensionBytes, 28);
}

void TForm2::FillHeader2D(const std::string& name, int32_t columns, int32_t rows) {
  FillElementStart(8);
  PutInt32(rows, 32);
  PutInt32(columns, 36);
  PutInt32(mi::Int8, 40);
  PutInt32(8, 44);
  PutName(name, 48);
}

void TForm2::FillHeader3D(const std::string& name, int32_t columns, int32_t rows, int32_t pages) {
  FillElementStart(12);
  PutInt32(rows, 32);
  PutInt32(columns, 36);
  PutInt32(pages, 40);
  PutInt32(0, 44);
  PutInt32(mi::Int8, 48);
  PutInt32(8, 52);
  PutName(name, 56);
}

void TForm2::BeginMatrix2D(const std::string& name, int32_t columns, int32_t rows, int32_t mxClass,
                           int32_t miType, unsigned width) {
  const uint64_t data = Elements(name, rows, columns) * width;
  const int32_t total = CheckedCount(56 + RoundUp8(data), name);
  FillHeader2D(name, columns, rows);
  PutInt32(total, 4);
  PutInt32(mxClass, 16);
  PutInt32(miType, 56);
  PutInt32(CheckedCount(data, name), 60);
  WriteBuffer(64);
}

void TForm2::BeginArray3D(const std::string& name, int32_t columns, int32_t rows, int32_t pages,
                          int32_t mxClass, int32_t miType, unsigned width) {
  const uint64_t data = Elements(name, rows, columns, pages) * width;
  const int32_t total = CheckedCount(64 + RoundUp8(data), name);
  FillHeader3D(name, columns, rows, pages);
  PutInt32(total, 4);
  PutInt32(mxClass, 16);
  PutInt32(miType, 64);
  PutInt32(CheckedCount(data, name), 68);
  WriteBuffer(72);
}

void TForm2::BeginDoubleMatrix(const std::string& name, int32_t columns, int32_t rows) {
  BeginMatrix2D(name, columns, rows, mx::Double, mi::Double, 8);
}

void TForm2::BeginInt16Matrix(const std::string& name, int32_t columns, int32_t rows) {
  BeginMatrix2D(name, columns, rows, mx::Int16, mi::Int16, 2);
}

void TForm2::BeginInt32Matrix(const std::string& name, int32_t columns, int32_t rows) {
  BeginMatrix2D(name, columns, rows, mx::Int32, mi::Int32, 4);
}

void TForm2::BeginSingleMatrix(const std::string& name, int32_t columns, int32_t rows) {
  BeginMatrix2D(name, columns, rows, mx::Single, mi::Single, 4);
}

void TForm2::BeginUInt8Array3D(const std::string& name, int32_t columns, int32_t rows, int32_t pages) {
  BeginArray3D(name, columns, rows, pages, mx::UInt8, mi::UInt8, 1);
}

void TForm2::BeginDoubleArray3D(const std::string& name, int32_t columns, int32_t rows,
                                int32_t pages) {
  BeginArray3D(name, columns, rows, pages, mx::Double, mi::Double, 8);
}

void TForm2::BeginCellColumn(const std::string& name, int32_t count) {
  const int32_t total = CheckedCount(48 + 72 * Elements(name, count, 1), name);
  FillHeader2D(name, count, 1);
  PutInt32(total, 4);
  PutInt32(mx::Cell, 16);
  WriteBuffer(56);
}

// The start of a 1 x length character array element of total bytes: its
// tag, array flags and dimensions.
void TForm2::FillCharStart(uint64_t total, int32_t length) {
  FillElementStart(8);
  PutInt32(static_cast<int32_t>(total - 8), 4);
  PutInt32(mx::Char, 16);
  PutInt32(1, 32);
  PutInt32(length, 36);
}

// The characters as 16-bit code units behind their data tag at offset: low
// byte the character's byte value, high byte 0.
void TForm2::PutCharData(size_t offset, const std::string& text) {
  PutInt32(mi::UInt16, offset);
  PutInt32(static_cast<int32_t>(2 * text.size()), offset + 4);
  for (size_t i = 0; i < text.size(); ++i) PutInt16(static_cast<uint8_t>(text[i]), offset + 8 + 2 * i);
}

void TForm2::WriteCellString(const std::string& text) {
  std::memset(MatBuffer.data(), 0, 72);
  FillCharStart(72, 8);
  PutInt32(mi::Int8, 40);
  PutInt32(0, 44);  // an empty name: no name bytes follow
  PutCharData(48, (text + "        ").substr(0, 8));
  WriteBuffer(72);
}

void TForm2::WriteCharVariable(const std::string& name, const std::string& text) {
  const uint64_t length = text.size();
  const uint64_t total = RoundUp8(2 * length + 64);
  if (total > kMatBufferSize) {
    throw TFormatError("cannot write variable " + name + " to " + FOutput->Path() + ": text of " +
                       std::to_string(length) + " characters is too long");
  }
  std::memset(MatBuffer.data(), 0, static_cast<size_t>(total));
  FillCharStart(total, static_cast<int32_t>(length));
  PutInt32(mi::Int8, 40);
  PutInt32(8, 44);
  // The name as given, neither padded nor cut beyond its 8 bytes.
  const std::string eight = (name + std::string(8, '\0')).substr(0, 8);
  std::memcpy(&MatBuffer[48], eight.data(), 8);
  PutCharData(56, text);
  WriteBuffer(static_cast<size_t>(total));
}

}  // namespace quorvel
