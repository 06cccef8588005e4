#pragma once
// Output files that appear under their names only when complete, so a
// failure never leaves a half-written file behind. Where the file system
// allows, an output is written into an unnamed file of its target folder and
// given its name at the end: even a process killed outright (SIGKILL, a
// power cut) leaves nothing of it. Elsewhere it is written under a hidden
// temporary name of bounded length (".quorvel-XXXXXX.part") in the target
// folder and renamed at the end.
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/output_group.h"
#include "platform/paths.h"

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
// through. A committed file replaces an existing one of its name in one step
// and has the permissions an ordinary new file gets (0666 less the umask); it
// joins the open output group of the committing thread, if any.
class TOutputFile : public TOutputSink {
 public:
  // How a file is held until its commit: Unnamed where the folder's file
  // system gives unnamed files (else Named), or Named always.
  enum class TTemporary { Unnamed, Named };

  explicit TOutputFile(TTemporary preferred = TTemporary::Unnamed) : FPreferred(preferred) {}
  ~TOutputFile() override;
  TOutputFile(const TOutputFile&) = delete;
  TOutputFile& operator=(const TOutputFile&) = delete;

  void Create(const std::string& path) override;
  void Write(const void* src, size_t n) override;
  void Commit() override;
  void Abort() noexcept override;
  bool IsOpen() const override { return FFd >= 0; }
  const std::string& Path() const override { return FPath; }
  // Whether the open file has no name in its folder yet.
  bool IsUnnamed() const { return FFd >= 0 && FTempPath.empty(); }

 private:
  bool CreateUnnamed(const std::string& folder);
  void CreateNamed(const std::string& folder);
  void PutUnnamedInPlace();
  void PutNamedInPlace();
  void CloseOrDrop(const std::string& linked);
  void WriteThrough(const uint8_t* src, size_t n);
  void Flush();

  TTemporary FPreferred;
  std::string FPath;
  std::string FTempPath;  // the named temporary file; empty for an unnamed one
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
// created. Outputs are told apart by their folder's device and inode and
// their name, computed once per claim and looked up in a hash map, so a run
// of thousands of outputs costs no more per output than a run of a few.
// The inputs a run was given can be named before its first output, so that
// no output replaces an input handled later in the run either.
class TOutputClaims {
 public:
  void AddInput(const std::string& input);
  void Claim(const std::string& output, const std::string& input);

 private:
  std::unordered_map<TFileKey, std::string, TFileKeyHash> FClaimed;  // the claiming input by the output's place
  std::unordered_map<TFileKey, std::string, TFileKeyHash> FInputs;   // the inputs by their device and inode
};

// The most bytes any command writes for an input of inputBytes: four times
// the input and 1 MiB. Counts a damaged file declares can ask for far more
// (a time column for samples it does not hold, filler for values it lacks);
// what would exceed this is refused before anything is written.
inline int64_t OutputBound(int64_t inputBytes) { return 4 * inputBytes + (int64_t{1} << 20); }

// Writes the whole of data to path as one complete file.
void WriteWholeFile(const std::string& path, const void* data, size_t n);

}  // namespace quorvel
