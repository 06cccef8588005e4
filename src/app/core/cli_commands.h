#pragma once
// The commands of the command line and what they share. Each command is one
// function taking the words after its name; cli.cpp lists them in its table.
// They name their files and call the running parts (file_commands.h)
// directly: no dialogs.
#include <functional>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "app/core/file_commands.h"

namespace quorvel {

// Exit statuses.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;  // some file could not be used
inline constexpr int kExitUsage = 2;

struct TCommandLine {
  std::vector<std::string> Args;  // the words after the command's name
  std::ostream& Out;
  std::ostream& Err;
  bool ErrIsTerminal = false;
  bool Verbose = false;  // -v: name the files written, on stderr
};

// Tells the user what is wrong with the command line; returns kExitUsage.
int UsageError(TCommandLine& line, const std::string& message);

// Splits Args into options and files: "--" ends the options; any other word
// that starts with "-" (except "-" itself) is an option.
struct TParsedArgs {
  std::vector<std::pair<std::string, std::string>> Options;  // "--max-size=20" -> ("--max-size", "20")
  std::vector<std::string> Files;
};
TParsedArgs SplitArgs(const std::vector<std::string>& args, const std::vector<std::string>& optionsWithValue);

// Takes -v and --verbose out of options and sets line.Verbose; false, with
// the usage error's status in status, when one of them is given a value.
bool TakeVerbose(TCommandLine& line, std::vector<std::pair<std::string, std::string>>& options, int& status);

// Runs one file's work for each file in turn. A refused file is named on
// stderr with what was not done and why ("PATH: not converted (REASON)"), an
// error by its message, and each warning of a file that was done follows
// "warning: "; any of them makes the status kExitFailed, and the other files are
// still handled. Outputs of an earlier run left beside a file's outputs are
// named in a warning too, which changes no status; with Verbose, each file
// written is named ("PATH: wrote OUTPUT"). Returns the status and the outcome
// of each file.
using TFileWork = std::function<TOutcome(const std::string& path)>;
int ForEachFile(TCommandLine& line, const std::vector<std::string>& files, const std::string& notDone,
                const TFileWork& work, std::vector<TOutcome>* outcomes = nullptr);
// The same, with what was not done depending on the file.
using TNotDone = std::function<std::string(const std::string& path)>;
int ForEachFile(TCommandLine& line, const std::vector<std::string>& files, const TNotDone& notDone,
                const TFileWork& work, std::vector<TOutcome>* outcomes = nullptr);

// The commands.
int RunConvertCommand(TCommandLine& line);
int RunSummaryCommand(TCommandLine& line);
int RunDipolesCommand(TCommandLine& line);
int RunMeshCommand(TCommandLine& line);
int RunTagsCommand(TCommandLine& line);
int RunMatCommand(TCommandLine& line);
int RunImagesCommand(TCommandLine& line);

}  // namespace quorvel
