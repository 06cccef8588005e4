#pragma once
// An output sink that writes real files but fails on purpose: on a chosen
// write of a chosen file, when it closes that file, or when it renames it into
// place. It cleans up as the real one does, so a test sees exactly what the
// caller leaves behind.
#include <cstdint>
#include <string>

#include "platform/output_file.h"

namespace quorvel::test {

class TFailingOutput : public TOutputSink {
 public:
  enum class TFault { Write, Close, Rename };

  // Fails file number failingFile (counted from 1 by Create); for a write
  // fault, at its write number failingWrite (counted from 1).
  TFailingOutput(TFault fault, int failingFile = 1, int64_t failingWrite = 1)
      : FFault(fault), FFailingFile(failingFile), FFailingWrite(failingWrite) {}

  void Create(const std::string& path) override;
  void Write(const void* src, size_t n) override;
  void Commit() override;
  void Abort() noexcept override { FFile.Abort(); }
  bool IsOpen() const override { return FFile.IsOpen(); }
  const std::string& Path() const override { return FFile.Path(); }

 private:
  bool Failing() const { return FFiles == FFailingFile; }
  [[noreturn]] void Fail(const std::string& action);

  TOutputFile FFile;
  TFault FFault;
  int FFailingFile;
  int64_t FFailingWrite;
  int FFiles = 0;
  int64_t FWrites = 0;
};

}  // namespace quorvel::test
