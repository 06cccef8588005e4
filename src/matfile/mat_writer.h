#pragma once
// TForm2: the MAT-file writer. It lays out the 128-byte header and the fixed
// part of each array element; callers write each element's data themselves
// from MatBuffer. One output file at a time.
#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/output_file.h"

namespace quorvel {

// Memory for large buffers in huge pages where the system offers them: the
// first touch of a few megabytes then costs a fault or two instead of one
// per 4 KB page.
void* AllocateLarge(size_t bytes);
void FreeLarge(void* p, size_t bytes) noexcept;

// Leaves new elements uninitialised, so that a large buffer's pages are not
// all touched (and paid for) when it is created, only as they are used.
template <typename T>
struct TUninitializedAllocator : std::allocator<T> {
  template <typename U>
  struct rebind {
    using other = TUninitializedAllocator<U>;
  };
  TUninitializedAllocator() = default;
  template <typename U>
  TUninitializedAllocator(const TUninitializedAllocator<U>&) noexcept {}
  template <typename U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
  T* allocate(size_t n) { return static_cast<T*>(AllocateLarge(n * sizeof(T))); }
  void deallocate(T* p, size_t n) noexcept { FreeLarge(p, n * sizeof(T)); }
};

class TForm2 {
 public:
  static constexpr size_t kMatBufferSize = 3000000;

  TForm2();

  // The shared assembly buffer: every element writer and every caller builds
  // its bytes from offset 0 and writes them from there. Its content is
  // undefined until written.
  std::vector<uint8_t, TUninitializedAllocator<uint8_t>> MatBuffer;
  // The output file. It appears under its name only after CloseOutput.
  TOutputSink& MatOutput() { return *FOutput; }
  // Replaces where the MAT-files go (tests put in sinks that fail on purpose).
  void SetOutputSink(std::unique_ptr<TOutputSink> sink) { FOutput = std::move(sink); }

  void CreateOutput(const std::string& path) { FOutput->Create(path); }
  void CloseOutput() { FOutput->Commit(); }
  void AbortOutput() noexcept { FOutput->Abort(); }

  void PutInt16(int16_t value, size_t offset);
  void PutInt32(int32_t value, size_t offset);
  void PutDouble(size_t offset, double value);

  // Writes the first n bytes of MatBuffer to MatOutput.
  void WriteBuffer(size_t n);
  // Writes n zero bytes (padding of element data to a multiple of 8).
  void WriteZeros(size_t n);

  void WriteMatHeader();
  // Numeric arguments: name, then columns (second dimension), then rows.
  void BeginDoubleMatrix(const std::string& name, int32_t columns, int32_t rows);
  void BeginInt16Matrix(const std::string& name, int32_t columns, int32_t rows);
  void BeginInt32Matrix(const std::string& name, int32_t columns, int32_t rows);
  void BeginSingleMatrix(const std::string& name, int32_t columns, int32_t rows);
  void BeginUInt8Array3D(const std::string& name, int32_t columns, int32_t rows, int32_t pages);
  void BeginDoubleArray3D(const std::string& name, int32_t columns, int32_t rows, int32_t pages);
  void BeginCellColumn(const std::string& name, int32_t count);
  void WriteCellString(const std::string& text);
  void WriteCharVariable(const std::string& name, const std::string& text);

  // The zero bytes that complete n data bytes to a multiple of 8.
  static size_t PaddingFor(uint64_t dataBytes) { return static_cast<size_t>((8 - dataBytes % 8) % 8); }

  // The local time written into the header; replaceable for tests.
  std::function<std::tm()> Now;

 private:
  void FillElementStart(int32_t dimensionBytes);
  void FillHeader2D(const std::string& name, int32_t columns, int32_t rows);
  void FillHeader3D(const std::string& name, int32_t columns, int32_t rows, int32_t pages);
  void BeginMatrix2D(const std::string& name, int32_t columns, int32_t rows, int32_t mxClass,
                     int32_t miType, unsigned width);
  void BeginArray3D(const std::string& name, int32_t columns, int32_t rows, int32_t pages,
                    int32_t mxClass, int32_t miType, unsigned width);
  void PutName(const std::string& name, size_t offset);
  void FillCharStart(uint64_t total, int32_t length);
  void PutCharData(size_t offset, const std::string& text);
  // The product of the dimensions; a negative one is refused, naming the
  // variable and the output file.
  uint64_t Elements(const std::string& name, int32_t a, int32_t b, int32_t c = 1) const;
  // A byte count that must fit an element's 32-bit size word.
  int32_t CheckedCount(uint64_t bytes, const std::string& name) const;

  std::unique_ptr<TOutputSink> FOutput;
};

// One MAT-file from its creation to its commit: creates the file and writes
// the header; unless Commit is reached, the file is dropped when the scope ends.
class TMatFileScope {
 public:
  TMatFileScope(TForm2& form2, const std::string& path);
  void Commit() { FScope.Commit(); }

 private:
  TOutputScope FScope;
};

}  // namespace quorvel
