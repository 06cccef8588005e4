#pragma once
// Output files that appear under their names only when complete: written
// under a temporary name in the target folder and renamed at the end, so a
// failure never leaves a half-written file behind.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace quorvel {

// Where an output file's bytes go. TOutputFile is the real one; tests put in
// sinks that fail on purpose, to prove every failure path cleans up.
class TOutputSink {
 public:
  virtual ~TOutputSink() = default;
  // Starts the file at path (nothing appears under that name yet).
  virtual void Create(const std::string& path) = 0;
  virtual void Write(const void* src, size_t n) = 0;
  // Completes the file: it appears under its name.
  virtual void Commit() = 0;
  // Drops the file started by Create; nothing of it stays.
  virtual void Abort() noexcept = 0;
  virtual bool IsOpen() const = 0;
  virtual const std::string& Path() const = 0;
};

// Every operation throws TIoError naming the path and the reason. Small
// writes are gathered and go out together, so a file of many small variables
// costs a few system calls, not one per element; large writes go straight
// through.
class TOutputFile : public TOutputSink {
 public:
  TOutputFile() = default;
  ~TOutputFile() override;
  TOutputFile(const TOutputFile&) = delete;
  TOutputFile& operator=(const TOutputFile&) = delete;

  void Create(const std::string& path) override;
  void Write(const void* src, size_t n) override;
  void Commit() override;
  void Abort() noexcept override;
  bool IsOpen() const override { return FFd >= 0; }
  const std::string& Path() const override { return FPath; }

 private:
  void WriteThrough(const uint8_t* src, size_t n);
  void Flush();

  std::string FPath;
  std::string FTempPath;
  int FFd = -1;
  std::vector<uint8_t> FPending;
};

// One output file from its creation to its commit: the constructor creates
// it, and unless Commit is reached, the destructor drops it.
class TOutputScope {
 public:
  TOutputScope(TOutputSink& sink, const std::string& path);
  ~TOutputScope();
  TOutputScope(const TOutputScope&) = delete;
  TOutputScope& operator=(const TOutputScope&) = delete;

  void Commit();

 private:
  TOutputSink& FSink;
  bool FOpen = true;
};

// The outputs of one run, each claimed by the input it is made from. An
// output that would replace an input, or that another input of the same run
// has already claimed, is refused (TRefusedError naming both) before it is
// created.
class TOutputClaims {
 public:
  void Claim(const std::string& output, const std::string& input);

 private:
  std::vector<std::pair<std::string, std::string>> FClaimed;  // (output, input)
};

// On SIGINT, SIGTERM and SIGHUP, removes the temporary files of the outputs
// being written, then ends the process as the signal would have.
void RemoveOutputsOnSignals();

// The most bytes any command writes for an input of inputBytes: four times
// the input and 1 MiB. Counts a damaged file declares can ask for far more
// (a time column for samples it does not hold, filler for values it lacks);
// what would exceed this is refused before anything is written.
inline int64_t OutputBound(int64_t inputBytes) { return 4 * inputBytes + (int64_t{1} << 20); }

// Writes the whole of data to path as one complete file.
void WriteWholeFile(const std::string& path, const void* data, size_t n);

}  // namespace quorvel
