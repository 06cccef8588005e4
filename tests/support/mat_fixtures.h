#pragma once
// Helpers for the tests of the MAT writer: arrays written from plain values,
// a sink that records every write, and a file's bytes.
#include <cstdint>
#include <string>
#include <vector>

#include "matfile/mat_element.h"
#include "matfile/mat_writer.h"
#include "platform/output_file.h"

namespace quorvel::test {

using TBytes = std::vector<uint8_t>;

// A whole numeric array of class cls, each value put as that class.
void WriteArray(TMatWriter& writer, TMatClass cls, const std::string& name, const TMatDims& dims,
                const std::vector<double>& values);

// The bytes of a file.
TBytes ReadFileBytes(const std::string& path);

// A real output file that also records the size of every write, so a test
// sees how the writer hands its bytes over.
class TRecordingOutput : public TOutputSink {
 public:
  explicit TRecordingOutput(std::vector<size_t>& writes) : FWrites(writes) {}
  void Create(const std::string& path) override { FFile.Create(path); }
  void Write(const void* src, size_t n) override {
    FWrites.push_back(n);
    FFile.Write(src, n);
  }
  void Commit() override { FFile.Commit(); }
  void Abort() noexcept override { FFile.Abort(); }
  bool IsOpen() const override { return FFile.IsOpen(); }
  const std::string& Path() const override { return FFile.Path(); }

 private:
  TOutputFile FFile;
  std::vector<size_t>& FWrites;
};

// The sizes of the writes that follow the first bytes of a file (its header
// and an element's start, say); empty when the writes do not meet that
// boundary exactly.
std::vector<size_t> WritesAfter(const std::vector<size_t>& writes, size_t bytes);

}  // namespace quorvel::test
