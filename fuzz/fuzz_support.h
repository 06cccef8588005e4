#pragma once
// What every fuzz target shares: the input written to a file of a chosen
// name in a folder of its own, the checks made after each run (the outputs
// within four times the input and 1 MiB, every MAT-file structurally sound,
// no temporary file left, the progress ended), and a command output that
// keeps nothing.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/core/command_output.h"

namespace quorvel::fuzz {

// A folder for this process, emptied before each input.
class TFuzzFolder {
 public:
  TFuzzFolder();
  // Empties the folder and writes the input under name; returns its path.
  std::string Put(const std::string& name, const uint8_t* data, size_t size);
  const std::string& Path() const { return FPath; }
  // Every file in the folder other than the input.
  std::vector<std::string> Outputs(const std::string& inputName) const;

 private:
  std::string FPath;
};

// Stops the run (a crash libFuzzer keeps) with the reason.
[[noreturn]] void Fail(const std::string& reason);

// The structure of a MAT-file, checked without our reader or writer: the
// header, and every element's declared sizes against the bytes that follow,
// down to each array's data. Only the elements' tags, flags, dimensions and
// names are read, through a window of 64 KiB, so the check holds little
// whatever the file's size. Empty when sound, else what is wrong.
std::string CheckMatFile(const std::string& path);

// After a run: all outputs together have at most four times the input's
// bytes and 1 MiB. Only their sizes are looked at.
void CheckOutputBound(const TFuzzFolder& folder, const std::string& inputName, size_t inputSize);

// After a run: the outputs keep the bound above (checked first, so an output
// beyond it is never read), each output that is a MAT-file is sound, and no
// temporary file of an output is left.
void CheckOutputs(const TFuzzFolder& folder, const std::string& inputName, size_t inputSize);

// A file refused leaves nothing behind.
void CheckNothingLeft(const TFuzzFolder& folder, const std::string& inputName);

// The log goes nowhere; the progress is followed so the target can check
// that it was ended.
class TQuietOutput : public TCommandOutput {
 public:
  void AddLogLine(const std::string&) override {}
  void ClearLog() override {}
  void ShowMessage(const std::string&) override {}
  void ShowSeconds(double) override { Showing = true; }
  void EndSeconds() override { Showing = false; }
  bool Showing = false;
};

}  // namespace quorvel::fuzz
