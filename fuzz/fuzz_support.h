#pragma once
// What every fuzz target shares: the input written to a file of a chosen
// name in a folder of its own, a command run on it as the command line runs
// it (what it says counted, not kept), the checks made after each run (what
// it says and writes within four times the input and 1 MiB, every MAT-file
// structurally sound, no temporary file left, the progress ended), and a
// command output that keeps nothing.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

#include "app/core/command_output.h"
#include "app/core/console_output.h"
#include "app/core/file_commands.h"
#include "platform/warnings.h"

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

// After a run: all outputs together and the bytes said have at most four
// times the input's bytes and 1 MiB. Only the outputs' sizes are looked at.
void CheckOutputBound(const TFuzzFolder& folder, const std::string& inputName, size_t inputSize, int64_t said = 0);

// After a run: the outputs and what was said keep the bound above (checked
// first, so an output beyond it is never read), each output that is a
// MAT-file is sound, and no temporary file of an output is left.
void CheckOutputs(const TFuzzFolder& folder, const std::string& inputName, size_t inputSize, int64_t said = 0);

// The bytes the command line says of warnings and notes on standard error
// (and on standard output, where a command shows them in its log too).
int64_t SaidOf(const TWarnings& warnings, const std::vector<std::string>& notes = {});

// A stream that counts the bytes written to it and keeps none.
class TCountingStream : public std::ostream {
 public:
  TCountingStream() : std::ostream(&FBuffer) {}
  int64_t Count() const { return FBuffer.Count; }

 private:
  struct TCounter : std::streambuf {
    int64_t Count = 0;
    int overflow(int c) override {
      ++Count;
      return c;
    }
    std::streamsize xsputn(const char*, std::streamsize n) override {
      Count += n;
      return n;
    }
  } FBuffer;
};

// The command line's output into counting streams, following the progress
// so that a target can check that it was ended.
class TCountedConsole : public TConsoleOutput {
 public:
  TCountedConsole() : TConsoleOutput(Out, Err, false) {}
  void ShowSeconds(double seconds) override {
    Showing = true;
    TConsoleOutput::ShowSeconds(seconds);
  }
  void EndSeconds() override {
    Showing = false;
    TConsoleOutput::EndSeconds();
  }
  TCountingStream Out, Err;
  bool Showing = false;
};

// Runs a running part on the file at path as the command line runs it: its
// log on standard output, what is said of the file on standard error, both
// counted. Gives the bytes said.
int64_t RunAsCommandLine(const std::string& path, const std::function<TOutcome(TFileCommands&)>& work,
                         TSettings settings, TCountedConsole& console);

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
