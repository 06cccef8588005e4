#pragma once
// The commands of the command line and what they share. Each command is
// declared once (its name, its options and what it does); the parser and the
// help text both come from that declaration. The commands name their files
// and call the running parts (file_commands.h) directly: no dialogs.
#include <functional>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "app/core/file_commands.h"

namespace quorvel {

// Exit statuses.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;  // some file could not be used or gave a warning
inline constexpr int kExitUsage = 2;

struct TExitStatus {
  int Code;
  const char* Meaning;
};
// Each exit status with what it means, as the help and the manual say it.
const std::vector<TExitStatus>& ExitStatuses();

struct TCommandLine {
  std::vector<std::string> Args;  // the words after the command's name
  std::ostream& Out;
  std::ostream& Err;
  bool ErrIsTerminal = false;
  bool Verbose = false;  // -v: name the files written, on stderr
};

// One option of a command.
struct TOptionSpec {
  std::string Long;                  // "--max-size"
  std::string Short;                 // "-v"; empty when there is none
  std::string Value;                 // the value's name ("MB"); empty for a flag
  std::vector<std::string> Choices;  // the values allowed; empty for any
  std::string Help;                  // what it does, one line
};

// The options a command line gave, by their long names.
class TGivenOptions {
 public:
  void Set(const std::string& longName, std::string value) { FValues.emplace_back(longName, std::move(value)); }
  bool Has(const std::string& longName) const;
  // The value given last, or fallback.
  std::string Value(const std::string& longName, const std::string& fallback) const;

 private:
  std::vector<std::pair<std::string, std::string>> FValues;
};

// One command: what the help shows and what runs it.
struct TCommandSpec {
  std::string Name;
  std::string Operands;               // "FILE..."
  std::vector<std::string> FileKinds;  // the endings of the files it takes ("fif", "fif.gz"), for completion
  std::vector<std::string> Purpose;   // the help's lines after the usage line
  std::vector<TOptionSpec> Options;
  std::function<int(TCommandLine& line, const TGivenOptions& options, const std::vector<std::string>& files)> Run;
};

// Every command, in the order the help lists them.
const std::vector<TCommandSpec>& Commands();

// "20, 50, 100, 200, 300 or 400".
std::string ChoicesText(const std::vector<std::string>& choices);
// What the help and the manual say of an option: its help and, where it
// takes one of a few values, which.
std::string OptionHelp(const TOptionSpec& option);

// The usage line of a command after "quorvel ": "convert [-v] [--max-size MB] FILE...".
std::string UsageLine(const TCommandSpec& command);
// The help of one command: its usage line, its purpose and its options.
std::string CommandHelp(const TCommandSpec& command);

// Tells the user what is wrong with the command line; returns kExitUsage.
int UsageError(TCommandLine& line, const std::string& message);

// Splits the words after a command's name into options and files by the
// command's declaration: "--" ends the options; any other word that starts
// with "-" (except "-" itself) is an option, its value after "=" or in the
// next word. Returns kExitOk, or the status of the usage error it reported.
int ParseArgs(TCommandLine& line, const TCommandSpec& command, TGivenOptions& options,
              std::vector<std::string>& files);

// Runs one file's work for each file in turn. A refused file is named on
// stderr with what was not done and why ("PATH: not converted (REASON)"), an
// error by its message, and each warning of a file that was done follows
// "warning: ", and so are outputs of an earlier run left beside a file's
// outputs; any of them makes the status kExitFailed, and the other files are
// still handled. With Verbose, each file written is named ("PATH: wrote
// OUTPUT"). Returns the status and the outcome of each file.
using TFileWork = std::function<TOutcome(const std::string& path)>;
using TNotDone = std::function<std::string(const std::string& path)>;
int ForEachFile(TCommandLine& line, const std::vector<std::string>& files, const TNotDone& notDone,
                const TFileWork& work, std::vector<TOutcome>* outcomes = nullptr);

}  // namespace quorvel
