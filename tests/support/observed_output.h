#pragma once
// A real output file that tells the test about every file it creates and
// every write it is handed, before doing it: to count files, record how the
// writer hands its bytes over, or stop the process at a chosen write.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/output_file.h"

namespace quorvel::test {

class TObservedOutput : public TOutputSink {
 public:
  TObservedOutput(std::function<void(const std::string&)> onCreate, std::function<void(size_t)> onWrite)
      : FOnCreate(std::move(onCreate)), FOnWrite(std::move(onWrite)) {}

  void Create(const std::string& path) override {
    if (FOnCreate) FOnCreate(path);
    FFile.Create(path);
  }
  void Write(const void* src, size_t n) override {
    if (FOnWrite) FOnWrite(n);
    FFile.Write(src, n);
  }
  void Commit() override { FFile.Commit(); }
  void Abort() noexcept override { FFile.Abort(); }
  bool IsOpen() const override { return FFile.IsOpen(); }
  const std::string& Path() const override { return FFile.Path(); }

 private:
  TOutputFile FFile;
  std::function<void(const std::string&)> FOnCreate;
  std::function<void(size_t)> FOnWrite;
};

// An output that records the size of every write in writes.
class TRecordingOutput : public TObservedOutput {
 public:
  explicit TRecordingOutput(std::vector<size_t>& writes)
      : TObservedOutput(nullptr, [&writes](size_t n) { writes.push_back(n); }) {}
};

}  // namespace quorvel::test
