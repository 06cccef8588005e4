#include "app/core/cli.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "app/core/cli_commands.h"
#include "app/core/main_window_rules.h"
#include "platform/paths.h"

namespace quorvel {

namespace {

// Whether the words ask for help: --help or -h before any "--".
bool AsksForHelp(const std::vector<std::string>& words) {
  for (const std::string& word : words) {
    if (word == "--") return false;
    if (word == "--help" || word == "-h") return true;
  }
  return false;
}

// A word as the shell would need it typed: quoted when it holds anything but
// plain path characters.
std::string ShellWord(const std::string& word) {
  const bool plain = !word.empty() && std::all_of(word.begin(), word.end(), [](unsigned char c) {
    return std::isalnum(c) != 0 || std::string_view("/._-+,:@%=").find(static_cast<char>(c)) != std::string::npos;
  });
  if (plain) return word;
  std::string quoted = "'";
  for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// A file name as a command line takes it: one that begins with "-" would be
// an option, so it is given as "./-name".
std::string FileWord(const std::string& name) { return ShellWord(name.starts_with("-") ? "./" + name : name); }

// An unknown command; when it names an existing file, the convert command
// was most likely meant.
int UnknownCommand(TCommandLine& line, const std::string& name) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(name, ec)) return UsageError(line, "unknown command " + ShownPath(name));
  std::string suggestion = "quorvel convert " + FileWord(name);
  for (const std::string& word : line.Args) suggestion += " " + FileWord(word);
  line.Err << "quorvel: unknown command " << ShownPath(name) << "\n"
           << "did you mean: " << suggestion << "?\n";
  return kExitUsage;
}

void PrintUsage(std::ostream& out) {
  out << "usage: quorvel                open the window\n";
  for (const TCommandSpec& command : Commands()) {
    out << "       quorvel " << UsageLine(command) << "\n";
    for (const std::string& purpose : command.Purpose) out << "        " << purpose << "\n";
  }
  out << "       quorvel COMMAND --help        the usage and options of one command\n"
         "       quorvel --help | --version\n"
         "\n"
         "The log goes to standard output, progress to standard error on a terminal.\n"
         "Exit status:";
  const std::vector<TExitStatus>& statuses = ExitStatuses();
  for (size_t k = 0; k < statuses.size(); ++k) {
    out << (k == 0 ? " " : ", ") << statuses[k].Code << " " << statuses[k].Meaning;
  }
  out << ".\n";
}

}  // namespace

int RunCommandLine(int argc, char** argv, std::ostream& out, std::ostream& err, bool errIsTerminal) {
  TCommandLine line{std::vector<std::string>(argv + 1, argv + argc), out, err, errIsTerminal};
  if (line.Args.empty()) return UsageError(line, "no command given");
  const std::string name = line.Args.front();
  line.Args.erase(line.Args.begin());
  if (name == "--help" || name == "-h") {
    PrintUsage(out);
    return kExitOk;
  }
  if (name == "--version") {
    out << kMainWindowCaption << "\n";
    return kExitOk;
  }
  for (const TCommandSpec& command : Commands()) {
    if (name != command.Name) continue;
    if (AsksForHelp(line.Args)) {
      out << CommandHelp(command);
      return kExitOk;
    }
    TGivenOptions options;
    std::vector<std::string> files;
    if (const int status = ParseArgs(line, command, options, files); status != kExitOk) return status;
    return command.Run(line, options, files);
  }
  return UnknownCommand(line, name);
}

}  // namespace quorvel
