#pragma once
// The commands of the command line and what they share. Each command is one
// function taking the words after its name; cli.cpp lists them in its table.
#include <functional>
#include <iostream>
#include <string>
#include <vector>

namespace quorvel {

// Exit statuses.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;  // some file could not be used, or a command stopped
inline constexpr int kExitUsage = 2;

struct TCommandLine {
  std::vector<std::string> Args;  // the words after the command's name
  std::ostream& Out;
  std::ostream& Err;
  bool ErrIsTerminal = false;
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

// The files that exist as regular files, in order; each other one is named on
// stderr with the reason, and status becomes kExitFailed.
std::vector<std::string> UsableFiles(const std::vector<std::string>& files, std::ostream& err, int& status);

// Runs a command's work; an exception it throws is shown on stderr and gives
// kExitFailed (the files finished before it stay).
int RunGuarded(std::ostream& err, const std::function<int()>& work);

// The commands.
int RunConvertCommand(TCommandLine& line);
int RunSummaryCommand(TCommandLine& line);
int RunDipolesCommand(TCommandLine& line);
int RunMeshCommand(TCommandLine& line);

}  // namespace quorvel
